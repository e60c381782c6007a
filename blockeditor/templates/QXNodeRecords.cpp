/*
 * Turns the raw bytes of HFS and HFS Plus B-tree nodes into record positions, and writes the
 * offset table back. The table grows backwards from the node's end, two bytes a record, while the
 * records grow forwards from byte 14, so reads of record bytes are kept below the table entries.
 * The walk and the single lookup follow the stored offsets; the rebuild ignores them and works out
 * each start from the size of the record before. All three read record bytes through the bounded
 * Reader.
 */
#include "blockeditor/templates/QXNodeRecords.h"

#include "platform/toolbox/BigEndian.h"

namespace {

constexpr UInt32 kDescriptorSize = 14;
constexpr UInt32 kMaxNameUnits = 255;

UInt32 Even(UInt64 n) { return UInt32((n + 1) & ~UInt64(1)); }

// Reads inside [0, limit) only; false when the bytes are not all there.
struct Reader {
  const UInt8* node;
  UInt64 limit;
  // The offset is 64 bits wide, so adding a key length of up to 65535 to it cannot wrap past the
  // check.
  bool U8(UInt64 at, UInt32* out) const {
    if (at + 1 > limit) return false;
    *out = node[at];
    return true;
  }
  bool U16(UInt64 at, UInt32* out) const {
    if (at + 2 > limit) return false;
    *out = GetBE16(node + at);
    return true;
  }
};

// Size of an HFS catalog leaf record's data by record type; 0 unknown.
UInt32 HFSLeafDataSize(SInt32 type) {
  switch (type) {
    case 1: return 70;
    case 2: return 102;
    case 3:
    case 4: return 46;
    default: return 0;
  }
}

SInt16 HFSLeafTemplate(SInt32 type) {
  return type == 1 ? kQXHFSFolderRecord : type == 2 ? kQXHFSFileRecord : kQXHFSThreadRecord;
}

SInt16 PlusLeafTemplate(SInt32 type) {
  return type == 1 ? kQXPlusFolderRecord : type == 2 ? kQXPlusFileRecord : kQXPlusThreadRecord;
}

// The record at `g` read inside `limit`: its key, data start, end and
// template, and how much the node's expected end grows by it. False when
// it does not fit or its type is unknown.
bool ReadRecord(const Reader& r, UInt64 g, QXNodeState state, Boolean hfsPlus, QXNodeRecord* rec, UInt64* grow) {
  UInt32 k = 0;
  if (!(hfsPlus ? r.U16(g, &k) : r.U8(g, &k))) return false;
  rec->start = UInt32(g);
  rec->keyLength = k;
  // The length field does not count itself: one byte in HFS, two in HFS Plus. A Plus key of length
  // 10 at 14 puts the data at 14 + 2 + 10 = 26.
  UInt64 c = g + k + (hfsPlus ? 2 : 1);
  UInt64 end = 0;
  switch (state) {
    case kQXExtentsIndexState:
      rec->recordTemplate = hfsPlus ? kQXPlusExtentsIndexRecord : kQXHFSExtentsIndexRecord;
      // The data of an index record is a 4-byte node number. `grow` is the record plus its 2-byte
      // table entry: an HFS key of 7 makes 1 + 7 + 4 + 2 = 14.
      end = c + 4;
      *grow = hfsPlus ? k + 8 : 14;
      break;
    case kQXExtentsLeafState:
      rec->recordTemplate = hfsPlus ? kQXPlusExtentsRecord : kQXHFSExtentsRecord;
      end = c + (hfsPlus ? 64 : 12);
      *grow = hfsPlus ? k + 68 : 22;
      break;
    case kQXCatalogIndexState:
      rec->recordTemplate = hfsPlus ? kQXPlusCatalogIndexRecord : kQXHFSCatalogIndexRecord;
      rec->indexKind = 5;
      // HFS index keys take their full 38 bytes whatever the length says.
      if (!hfsPlus) c = g + 38;
      end = c + 4;
      *grow = hfsPlus ? k + 8 : 44;
      break;
    default: {
      SInt32 type = 0;
      UInt32 raw = 0;
      if (hfsPlus) {
        if (!r.U16(c, &raw)) return false;
        type = SInt16(raw);
      } else {
        // HFS pads the key so that the data starts at an even offset: a key of length 6 at 14 ends
        // at 21, and its data starts at 22.
        c = Even(c);
        if (!r.U8(c, &raw)) return false;
        type = SInt8(raw);
      }
      if (type < 1 || type > 4) return false;
      rec->indexKind = UInt8(type);
      if (!hfsPlus) {
        rec->recordTemplate = HFSLeafTemplate(type);
        end = c + HFSLeafDataSize(type);
        *grow = k + HFSLeafDataSize(type) + 3;
        break;
      }
      rec->recordTemplate = PlusLeafTemplate(type);
      if (type == 1 || type == 2) {
        end = c + (type == 1 ? 88 : 248);
        *grow = k + (type == 1 ? 92 : 252);
        break;
      }
      UInt32 units = 0;
      if (!r.U16(c + 8, &units) || units > kMaxNameUnits) return false;
      end = c + 10 + 2 * units;
      *grow = k + 2 * units + 14;
      break;
    }
  }
  if (end > r.limit) return false;
  rec->dataStart = UInt32(c);
  rec->end = UInt32(end);
  return true;
}

}  // namespace

QXNodeState QXNodeStateOfTemplate(SInt16 nodeTemplate) {
  switch (nodeTemplate) {
    case 9:
    case 13: return kQXExtentsIndexState;
    case 10:
    case 14: return kQXExtentsLeafState;
    case 11:
    case 15: return kQXCatalogIndexState;
    default: return kQXCatalogLeafState;
  }
}

std::vector<QXNodeRecord> QXWalkNodeRecords(const UInt8* node, UInt32 nodeSize, QXNodeState state, Boolean hfsPlus) {
  std::vector<QXNodeRecord> records;
  if (node == nullptr || nodeSize < kDescriptorSize + 2) return records;
  const UInt32 count = GetBE16(node + 10);
  UInt64 expectedEnd = kDescriptorSize;
  for (UInt32 i = 1; i <= count; ++i) {
    // The table entry itself must lie after the descriptor.
    if (UInt64(nodeSize) < kDescriptorSize + 2ull * i) break;
    const UInt64 slot = nodeSize - 2ull * i;
    // Taken as signed: a stored offset of 0x8000 or more becomes negative and fails the lower
    // bound.
    const SInt64 g = SInt16(GetBE16(node + slot));
    // expectedEnd also counts a table entry for each earlier record, so 2 * i is taken off before
    // starts are compared. After one HFS extents leaf record with a key of 7 it is 14 + 22 = 36;
    // the second record, normally at 34, must start at 32 or later.
    if (g < SInt64(kDescriptorSize) || g >= SInt64(nodeSize) || g < SInt64(expectedEnd) - SInt64(2 * i)) break;
    QXNodeRecord rec;
    UInt64 grow = 0;
    // A record ends before the table entries read so far.
    if (!ReadRecord(Reader{node, slot}, UInt64(g), state, hfsPlus, &rec, &grow)) break;
    expectedEnd += grow;
    if (expectedEnd > nodeSize) break;
    records.push_back(rec);
  }
  return records;
}

QXRecordFault QXLocateRecord(const UInt8* node, UInt32 nodeSize, UInt32 index, SInt16 recordTemplate,
                             QXRecordPlace* out) {
  // The index templates 204, 205, 304 and 305 fall outside both ranges and are refused.
  const bool hfs = recordTemplate >= kQXHFSFolderRecord && recordTemplate <= kQXHFSExtentsRecord;
  const bool plus = recordTemplate >= kQXPlusFolderRecord && recordTemplate <= kQXPlusExtentsRecord;
  if (!hfs && !plus) return QXRecordFault::kUnknownTemplate;
  if (node == nullptr || nodeSize < kDescriptorSize + 2) return QXRecordFault::kBadNodeSize;
  const UInt64 count = GetBE16(node + 10);
  if (index >= count || UInt64(nodeSize) < kDescriptorSize + 2 * count) return QXRecordFault::kNoSuchRecord;
  // The records lie between the descriptor and the table.
  const UInt64 limit = nodeSize - 2 * count;
  // `index` counts from 0, so record 0 has its entry in the node's last two bytes.
  const SInt64 g = SInt16(GetBE16(node + nodeSize - 2ull * (index + 1)));
  if (g < SInt64(kDescriptorSize)) return QXRecordFault::kBadOffset;
  const Reader r{node, limit};
  UInt32 k = 0;
  if (!(plus ? r.U16(UInt64(g), &k) : r.U8(UInt64(g), &k))) return QXRecordFault::kPastTable;
  // Distance from the record's start to its data, length field included: an HFS catalog key of 6
  // gives Even(7) = 8, an HFS extents key of 7 gives 8 with no padding step.
  UInt64 key = 0;
  if (plus) key = 2 + UInt64(k);
  else if (recordTemplate == kQXHFSExtentsRecord) key = 1 + UInt64(k);
  else key = Even(1 + UInt64(k));
  const UInt64 data = UInt64(g) + key;
  UInt64 length = 0;
  switch (recordTemplate) {
    case kQXHFSFolderRecord: length = key + 70; break;
    case kQXHFSFileRecord: length = key + 102; break;
    case kQXHFSThreadRecord: length = key + 46; break;
    case kQXHFSExtentsRecord: length = key + 12; break;
    case kQXPlusFolderRecord: length = key + 88; break;
    case kQXPlusFileRecord: length = key + 248; break;
    case kQXPlusExtentsRecord: length = key + 64; break;
    // Only the Plus thread template is left here. Its unit count has no cap of its own; the end
    // test below bounds it.
    default: {
      UInt32 units = 0;
      if (!r.U16(data + 8, &units)) return QXRecordFault::kPastTable;
      length = key + 10 + 2 * UInt64(units);
      break;
    }
  }
  if (UInt64(g) + length > limit) return QXRecordFault::kPastTable;
  out->offset = UInt32(g);
  out->dataOffset = UInt32(data);
  out->length = UInt32(length);
  return QXRecordFault::kNone;
}

UInt32 QXRebuildRecordOffsets(UInt8* node, UInt32 nodeSize, QXNodeState state, Boolean hfsPlus) {
  if (node == nullptr || nodeSize < kDescriptorSize + 2) return 0;
  const UInt32 count = GetBE16(node + 10);
  UInt64 start = kDescriptorSize;
  UInt32 written = 0;
  // One pass more than there are records, for the free space entry. A node with no records gets
  // just that one: 14, in its last two bytes.
  for (UInt32 i = 1; i <= count + 1; ++i) {
    if (UInt64(nodeSize) < kDescriptorSize + 2ull * i) break;
    const UInt64 slot = nodeSize - 2ull * i;
    if (start > slot) break;
    PutBE16(node + slot, UInt16(start));
    ++written;
    if (i == count + 1) break;
    // The next record starts after this one; the bytes read to size it must
    // lie before this slot.
    const Reader r{node, slot};
    UInt32 k = 0;
    if (!(hfsPlus ? r.U16(start, &k) : r.U8(start, &k))) break;
    const UInt64 keyEnd = hfsPlus ? start + 2 + k : Even(start + 1 + k);
    UInt64 next = 0;
    if (state == kQXExtentsIndexState || state == kQXCatalogIndexState) {
      next = hfsPlus ? start + k + 6 : Even(start + k + 5);
    } else if (state == kQXExtentsLeafState) {
      next = hfsPlus ? keyEnd + 64 : start + 1 + k + 12;
    } else {
      UInt32 raw = 0;
      SInt32 type = 0;
      if (hfsPlus) {
        if (!r.U16(keyEnd, &raw)) break;
        type = SInt16(raw);
      } else {
        if (!r.U8(keyEnd, &raw)) break;
        type = SInt8(raw);
      }
      if (type < 1 || type > 4) break;
      if (!hfsPlus) {
        next = keyEnd + HFSLeafDataSize(type);
      } else if (type == 1 || type == 2) {
        next = keyEnd + (type == 1 ? 88 : 248);
      } else {
        UInt32 units = 0;
        if (!r.U16(keyEnd + 8, &units)) break;
        next = keyEnd + 10 + 2ull * units;
      }
    }
    // The new start is tested against its slot on the next pass, so a record that runs into the
    // table keeps its own entry but gets none after it.
    start = next;
  }
  // count + 1 here means that the whole table was written.
  return written;
}
