/*
 * Turns the bytes of a resource fork into records and records back into bytes. Parse works inward
 * from the header to the map, the type list, the reference lists and then each resource's data and
 * name, and it checks the range of an offset before following it. Build makes two passes: the
 * first adds up sizes and refuses what the format's fields cannot hold, the second fills one
 * buffer of exactly that size through running offsets. Both passes must count the same bytes, or
 * the second would write outside the buffer. Neither function keeps state between calls.
 */
#include "platform/resources/ResourceForkFormat.h"

#include <cstring>
#include <new>

#include "platform/toolbox/BigEndian.h"

namespace rsrcfork {

namespace {

// [offset, offset + length) lies within [0, limit).
bool Within(uint64_t offset, uint64_t length, uint64_t limit) {
  // Subtracting from the limit cannot wrap, because the first test has already shown offset <=
  // limit; offset + length could. With limit 286 and offset 256, a length of 30 passes and 31
  // fails. An empty range right at the limit passes.
  return offset <= limit && length <= limit - offset;
}

}  // namespace

// The caller's fork is reset first and filled only at the end, so after an error it holds no
// half-read types.
OSErr Parse(const uint8_t* bytes, size_t size, Fork* fork) {
  *fork = Fork();
  if (size == 0) return eofErr;
  if (size < kHeaderSize) return mapReadErr;

  const uint64_t dataOffset = GetBE32(bytes);
  const uint64_t mapOffset = GetBE32(bytes + 4);
  const uint64_t dataLength = GetBE32(bytes + 8);
  const uint64_t mapLength = GetBE32(bytes + 12);
  if (dataOffset < kHeaderSize || mapOffset < kHeaderSize) return mapReadErr;
  if (!Within(dataOffset, dataLength, size) || !Within(mapOffset, mapLength, size)) return mapReadErr;
  // Data and map must not share bytes.
  if (dataOffset < mapOffset + mapLength && mapOffset < dataOffset + dataLength) return mapReadErr;
  // The smallest map is its 28-byte header and the 2-byte type count, 30 bytes.
  if (mapLength < kMapHeaderSize + 2) return mapReadErr;

  const uint8_t* map = bytes + mapOffset;
  const uint64_t typeListOffset = GetBE16(map + 24);
  const uint64_t nameListOffset = GetBE16(map + 26);
  if (typeListOffset < kMapHeaderSize || !Within(typeListOffset, 2, mapLength)) return mapReadErr;
  if (nameListOffset < kMapHeaderSize || nameListOffset > mapLength) return mapReadErr;

  const uint8_t* typeList = map + typeListOffset;
  const uint64_t typeCount = uint16_t(GetBE16(typeList) + 1);  // 0xFFFF means none
  if (!Within(typeListOffset + 2, typeCount * kTypeEntrySize, mapLength)) return mapReadErr;

  Fork result;
  // When the data or the map starts before byte 256, bytes 16 to 255 belong to it at least in
  // part, so the reserved area is left zero.
  if (dataOffset >= kDataStart && mapOffset >= kDataStart) std::memcpy(result.reserved, bytes + kHeaderSize, kReservedSize);
  result.attributes = GetBE16(map + 22);
  try {
    result.types.reserve(size_t(typeCount));
    for (uint64_t t = 0; t < typeCount; ++t) {
      const uint8_t* entry = typeList + 2 + t * kTypeEntrySize;
      Type type;
      type.type = GetBE32(entry);
      // Widened before adding 1, so a stored 0xFFFF means 65536 resources here, unlike in the type
      // count.
      const uint64_t refCount = uint64_t(GetBE16(entry + 4)) + 1;
      const uint64_t refListOffset = typeListOffset + GetBE16(entry + 6);
      if (!Within(refListOffset, refCount * kRefEntrySize, mapLength)) return mapReadErr;
      type.resources.reserve(size_t(refCount));
      for (uint64_t r = 0; r < refCount; ++r) {
        const uint8_t* ref = map + refListOffset + r * kRefEntrySize;
        Resource res;
        res.id = GetBES16(ref);
        const uint16_t nameOffset = GetBE16(ref + 2);
        res.attributes = ref[4];
        const uint64_t offset = (uint64_t(ref[5]) << 16) | (uint64_t(ref[6]) << 8) | ref[7];
        if (!Within(offset, 4, dataLength)) return mapReadErr;
        // The offset points at the length field, not at the bytes. With data at 256 and an offset
        // of 0, the length is read at 256 and the bytes start at 260.
        const uint64_t length = GetBE32(bytes + dataOffset + offset);
        if (!Within(offset + 4, length, dataLength)) return mapReadErr;
        res.dataOffset = dataOffset + offset + 4;
        res.dataLength = uint32_t(length);
        if (nameOffset != kNoName) {
          const uint64_t at = nameListOffset + nameOffset;
          if (!Within(at, 1, mapLength)) return mapReadErr;
          const uint64_t nameLength = map[at];
          if (!Within(at + 1, nameLength, mapLength)) return mapReadErr;
          res.hasName = true;
          res.name.assign(reinterpret_cast<const char*>(map + at + 1), size_t(nameLength));
        }
        type.resources.push_back(std::move(res));
      }
      result.types.push_back(std::move(type));
    }
  } catch (const std::bad_alloc&) {
    return memFullErr;
  }
  *fork = std::move(result);
  return noErr;
}

OSErr Build(const uint8_t reserved[kReservedSize], UInt16 attributes, const std::vector<TypeData>& types,
            std::vector<uint8_t>* out, std::vector<uint64_t>* dataOffsets) {
  if (types.size() > 0x10000) return fsDataTooBigErr;
  size_t resourceCount = 0;
  uint64_t dataLength = 0;
  uint64_t namesLength = 0;
  for (const TypeData& type : types) {
    // A type without resources is left out, since the stored count minus 1 has no way to say zero.
    if (type.resources.empty()) continue;
    if (type.resources.size() > 0x10000) return fsDataTooBigErr;
    for (const ResourceData& res : type.resources) {
      if (res.name.size() > 255) return paramErr;
      // Only the start of a resource must fit 24 bits. The last one may begin at 0xFFFFFF or
      // before and run on past it.
      if (dataLength > kMaxDataOffset) return fsDataTooBigErr;  // this resource's offset would not fit
      if (res.length > 0xFFFFFFFFu) return fsDataTooBigErr;
      dataLength += 4 + uint64_t(res.length);
      if (res.hasName) namesLength += 1 + res.name.size();
      ++resourceCount;
    }
  }
  size_t typeCount = 0;
  for (const TypeData& type : types) typeCount += type.resources.empty() ? 0 : 1;
  const uint64_t typeListLength = 2 + uint64_t(typeCount) * kTypeEntrySize;
  // Two types with three resources in all give 28 + 18 + 36 = 82. For a single type the 16-bit
  // limit is reached at 5458 resources, where the names start at 65534; one more would put them at
  // 65546.
  const uint64_t nameListOffset = kMapHeaderSize + typeListLength + uint64_t(resourceCount) * kRefEntrySize;
  // Offsets of reference lists and names are 16-bit.
  if (nameListOffset > 0xFFFF || namesLength > 0xFFFF) return fsDataTooBigErr;
  // A names length of at most 0xFFFF also keeps offsets apart from kNoName: a name takes at least
  // its length byte, so the last one starts at 0xFFFE or earlier.
  const uint64_t mapLength = nameListOffset + namesLength;
  const uint64_t mapOffset = kDataStart + dataLength;
  if (mapOffset + mapLength > 0xFFFFFFFFu) return fsDataTooBigErr;

  try {
    // The zero fill is part of the format: the map's next-map handle and file reference, and the
    // last four bytes of each reference, are not written below.
    std::vector<uint8_t> bytes(size_t(mapOffset + mapLength), 0);
    std::vector<uint64_t> offsets;
    offsets.reserve(resourceCount);
    uint8_t* p = bytes.data();
    PutBE32(p, uint32_t(kDataStart));
    PutBE32(p + 4, uint32_t(mapOffset));
    PutBE32(p + 8, uint32_t(dataLength));
    PutBE32(p + 12, uint32_t(mapLength));
    std::memcpy(p + kHeaderSize, reserved, kReservedSize);

    uint8_t* map = p + mapOffset;
    std::memcpy(map, p, kHeaderSize);  // the map starts with a copy of the header
    PutBE16(map + 22, attributes);
    PutBE16(map + 24, uint16_t(kMapHeaderSize));
    PutBE16(map + 26, uint16_t(nameListOffset));
    uint8_t* typeList = map + kMapHeaderSize;
    PutBE16(typeList, uint16_t(typeCount - 1));  // 0xFFFF for no types

    uint64_t dataAt = 0;  // from the data's start
    uint64_t nameAt = 0;  // from the name list's start
    // The first reference list follows the type entries directly, so with one type it starts at 2
    // + 8 = 10.
    uint64_t refAt = typeListLength;  // from the type list's start
    size_t t = 0;
    for (const TypeData& type : types) {
      if (type.resources.empty()) continue;
      uint8_t* entry = typeList + 2 + t++ * kTypeEntrySize;
      PutBE32(entry, type.type);
      PutBE16(entry + 4, uint16_t(type.resources.size() - 1));
      PutBE16(entry + 6, uint16_t(refAt));
      for (const ResourceData& res : type.resources) {
        uint8_t* ref = typeList + refAt;
        PutBE16(ref, uint16_t(res.id));
        if (res.hasName) {
          PutBE16(ref + 2, uint16_t(nameAt));
          uint8_t* name = map + nameListOffset + nameAt;
          name[0] = uint8_t(res.name.size());
          std::memcpy(name + 1, res.name.data(), res.name.size());
          nameAt += 1 + res.name.size();
        } else {
          PutBE16(ref + 2, kNoName);
        }
        ref[4] = res.attributes;
        // The 24-bit offset is split by hand, high byte first: 0x010203 is stored as 01 02 03.
        ref[5] = uint8_t(dataAt >> 16);
        ref[6] = uint8_t(dataAt >> 8);
        ref[7] = uint8_t(dataAt);
        uint8_t* data = p + kDataStart + dataAt;
        PutBE32(data, uint32_t(res.length));
        if (res.length) std::memcpy(data + 4, res.data, res.length);
        offsets.push_back(kDataStart + dataAt + 4);
        dataAt += 4 + res.length;
        refAt += kRefEntrySize;
      }
    }
    *out = std::move(bytes);
    if (dataOffsets) *dataOffsets = std::move(offsets);
  } catch (const std::bad_alloc&) {
    return memFullErr;
  }
  return noErr;
}

std::vector<uint8_t> EmptyFork() {
  // The size is 16 header, 240 reserved and 30 map bytes.
  std::vector<uint8_t> bytes;
  uint8_t reserved[kReservedSize] = {};
  Build(reserved, 0, {}, &bytes);
  return bytes;
}

}  // namespace rsrcfork
