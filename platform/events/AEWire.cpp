/*
 * Turns descriptor trees into big-endian bytes and back, and cuts a byte stream into frames.
 * Outgoing data goes from a descriptor to a node, through the recursive flattener, and into a
 * frame as its body; incoming data takes the same path backwards. The two recursions mirror each
 * other and share the layout table and the nesting limit, so a change to one side needs the same
 * change in the other. The frame reader is the one part that keeps state between calls: bytes are
 * fed in, then frames are taken out until it wants more, and once it turns bad it stays bad.
 */
#include "platform/events/AEWire.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/events/AEStore.h"

namespace aewire {

namespace {

// These values are the form byte on the wire, so renumbering them breaks exchange with any peer
// that uses the old numbers.
enum Form : UInt8 { kFormData = 0, kFormList = 1, kFormRecord = 2, kFormEvent = 3 };

// The smallest flattened descriptor: type, form and an empty data length.
constexpr size_t kMinDescLength = 4 + 1 + 4;
constexpr size_t kMaxRefusalText = 1024;

void Put32(std::vector<UInt8>* out, UInt32 v) {
  UInt8 b[4] = {UInt8(v >> 24), UInt8(v >> 16), UInt8(v >> 8), UInt8(v)};
  out->insert(out->end(), b, b + 4);
}

UInt32 Get32(const UInt8* p) { return (UInt32(p[0]) << 24) | (UInt32(p[1]) << 16) | (UInt32(p[2]) << 8) | p[3]; }

// The widths of the fields of a fixed-layout type, or null when its data
// goes byte for byte. Each field is an integer in the host's order in
// memory and big-endian on the wire; a width 0 field is bytes as they are.
struct Layout {
  const int* fields;
  size_t count;
  size_t total;
};

constexpr int k2[] = {2};
constexpr int k4[] = {4};
constexpr int k8[] = {8};
constexpr int kPSN[] = {4, 4};
constexpr int kFSS[] = {2, 4, 0};  // the name's 64 bytes last

// On false `*layout` is left unset, so a caller must test the result before reading it. Moving a
// type in or out of this table changes its wire bytes.
bool LayoutOf(DescType type, Layout* layout) {
  switch (type) {
    case typeSInt16:
    case typeFSVolumeRefNum:
      *layout = {k2, 1, 2};
      return true;
    case typeSInt32:
    case typeUInt32:
    case typeKernelProcessID:
    case typeEnumerated:
    case typeType:
    case typeKeyword:
    case typeProperty:
    case typeApplSignature:
    case typeAbsoluteOrdinal:
      *layout = {k4, 1, 4};
      return true;
    case typeSInt64:
      *layout = {k8, 1, 8};
      return true;
    case typeProcessSerialNumber:
      *layout = {kPSN, 2, 8};
      return true;
    case typeFSS:
      *layout = {kFSS, 3, 70};
      return true;
    default:
      return false;
  }
}

// Host order <-> big-endian for the fixed-layout types (the same swap both
// ways on a little-endian host; a no-op on a big-endian one).
void SwapData(DescType type, const std::vector<UInt8>& in, std::vector<UInt8>* out) {
  *out = in;
  Layout layout;
  // Data whose length does not match its type stays a plain copy. Both directions make the same
  // test on the same length, so such data still survives a round trip.
  if (!LayoutOf(type, &layout) || in.size() != layout.total) return;
  if constexpr (std::endian::native == std::endian::big) return;
  size_t at = 0;
  for (size_t i = 0; i < layout.count; ++i) {
    int width = layout.fields[i];
    if (width == 0) break;  // the rest goes as it is
    // Reverses one field in place. For 'fss ' the widths 2, 4, 0 reverse bytes 0-1 and 2-5, then
    // the loop stops and bytes 6-69 keep their order.
    for (int j = 0; j < width / 2; ++j) std::swap((*out)[at + size_t(j)], (*out)[at + size_t(width - 1 - j)]);
    at += size_t(width);
  }
}

OSErr Flatten(const AENode& node, int depth, std::vector<UInt8>* out);

OSErr FlattenItems(const std::vector<AEItem>& items, bool keyed, int depth, std::vector<UInt8>* out) {
  Put32(out, UInt32(items.size()));
  for (const AEItem& item : items) {
    // A list item's key is not written; reading a list back leaves each key at its default of 0.
    if (keyed) Put32(out, item.key);
    OSErr err = Flatten(item.node, depth + 1, out);
    if (err != noErr) return err;
  }
  return noErr;
}

// Appends to `out`, which holds partial output after an error. A 'shor' of 5 becomes 11 bytes: 73
// 68 6F 72, form 00, length 00 00 00 02, data 00 05.
OSErr Flatten(const AENode& node, int depth, std::vector<UInt8>* out) {
  // The root is depth 0, so a node at depth 32 passes and one at 33 is refused, which also bounds
  // the recursion.
  if (depth > kMaxNesting) return errAENotAEDesc;
  Put32(out, node.type);
  OSErr err = noErr;
  switch (node.kind) {
    case AENode::kData: {
      out->push_back(kFormData);
      std::vector<UInt8> wire;
      SwapData(node.type, node.bytes, &wire);
      Put32(out, UInt32(wire.size()));
      out->insert(out->end(), wire.begin(), wire.end());
      break;
    }
    case AENode::kList:
      out->push_back(kFormList);
      err = FlattenItems(node.items, false, depth, out);
      break;
    case AENode::kRecord:
      out->push_back(kFormRecord);
      err = FlattenItems(node.items, true, depth, out);
      break;
    case AENode::kEvent:
      out->push_back(kFormEvent);
      err = FlattenItems(node.attributes, true, depth, out);
      // Attributes go before parameters. Nothing on the wire marks which is which, so the reader
      // depends on this order.
      if (err == noErr) err = FlattenItems(node.items, true, depth, out);
      break;
  }
  // Tested after every node, so a large tree stops at the first node that crosses the limit. It
  // also catches data too long for its 32-bit length field.
  if (err == noErr && out->size() > kMaxFrameLength) err = errAENotAEDesc;
  return err;
}

// A bounded reader over the flattened bytes.
class Reader {
 public:
  Reader(const UInt8* data, size_t count) : fData(data), fCount(count) {}
  // Cannot wrap below zero, because each read checks the bytes left before it moves fAt.
  size_t Left() const { return fCount - fAt; }
  bool U8(UInt8* v) {
    if (Left() < 1) return false;
    *v = fData[fAt++];
    return true;
  }
  bool U32(UInt32* v) {
    if (Left() < 4) return false;
    *v = Get32(fData + fAt);
    fAt += 4;
    return true;
  }
  bool Bytes(size_t n, std::vector<UInt8>* out) {
    if (Left() < n) return false;
    out->assign(fData + fAt, fData + fAt + n);
    fAt += n;
    return true;
  }

 private:
  const UInt8* fData;
  size_t fCount;
  size_t fAt = 0;
};

OSErr Unflatten(Reader& in, int depth, AENode* node);

OSErr UnflattenItems(Reader& in, bool keyed, int depth, std::vector<AEItem>* items) {
  UInt32 count;
  if (!in.U32(&count)) return errAENotAEDesc;
  // Every item takes at least its smallest form: a count the bytes left
  // cannot hold is refused before anything is reserved for it.
  size_t least = kMinDescLength + (keyed ? 4 : 0);
  // Dividing avoids the overflow that multiplying count could bring. With 100 bytes left, keyed
  // items need at least 13 each, so a count of 7 passes and 8 is refused.
  if (count > in.Left() / least) return errAENotAEDesc;
  items->reserve(count);
  for (UInt32 i = 0; i < count; ++i) {
    AEItem item;
    if (keyed && !in.U32(&item.key)) return errAENotAEDesc;
    OSErr err = Unflatten(in, depth + 1, &item.node);
    if (err != noErr) return err;
    items->push_back(std::move(item));
  }
  return noErr;
}

OSErr Unflatten(Reader& in, int depth, AENode* node) {
  if (depth > kMaxNesting) return errAENotAEDesc;
  UInt8 form = 0;
  if (!in.U32(&node->type) || !in.U8(&form)) return errAENotAEDesc;
  // The composite types have one form each; a record form can carry any
  // other type (coerced records such as 'obj ').
  DescType t = node->type;
  bool composite = t == typeAEList || t == typeAppleEvent || t == typeAERecord;
  // Only pairings of known forms are judged here; a form byte above 3 falls through to the
  // switch's default.
  if ((form == kFormData && composite) || (form == kFormList && t != typeAEList) ||
      (form == kFormRecord && (t == typeAEList || t == typeAppleEvent)) ||
      (form == kFormEvent && t != typeAppleEvent))
    return errAENotAEDesc;
  switch (form) {
    case kFormData: {
      UInt32 length;
      std::vector<UInt8> wire;
      // Bytes compares the length with what is left before it copies, so a false length allocates
      // nothing.
      if (!in.U32(&length) || !in.Bytes(length, &wire)) return errAENotAEDesc;
      node->kind = AENode::kData;
      SwapData(node->type, wire, &node->bytes);
      return noErr;
    }
    case kFormList:
      node->kind = AENode::kList;
      return UnflattenItems(in, false, depth, &node->items);
    case kFormRecord:
      node->kind = AENode::kRecord;
      return UnflattenItems(in, true, depth, &node->items);
    case kFormEvent: {
      node->kind = AENode::kEvent;
      OSErr err = UnflattenItems(in, true, depth, &node->attributes);
      if (err == noErr) err = UnflattenItems(in, true, depth, &node->items);
      return err;
    }
    default:
      return errAENotAEDesc;
  }
}

}  // namespace

// The length field counts kind and flags too: a 10-byte body gives length 12 and 16 bytes in all.
// `body` must not be the same vector as `out`, which is cleared first.
OSErr EncodeFrame(UInt8 kind, UInt8 flags, const std::vector<UInt8>& body, std::vector<UInt8>* out) {
  if (body.size() > kMaxFrameLength - 2) return errAENotAEDesc;
  out->clear();
  out->reserve(kFrameHeaderLength + body.size());
  Put32(out, UInt32(body.size() + 2));
  out->push_back(kind);
  out->push_back(flags);
  out->insert(out->end(), body.begin(), body.end());
  return noErr;
}

std::vector<UInt8> RefusalBody(OSErr code, const std::string& text) {
  size_t n = std::min(text.size(), kMaxRefusalText);
  std::vector<UInt8> body(2 + n);
  // Going through UInt16 keeps the bits of a negative code: -1708 is sent as F9 54 and ReadRefusal
  // casts it back.
  body[0] = UInt8(UInt16(code) >> 8);
  body[1] = UInt8(UInt16(code));
  if (n > 0) std::memcpy(body.data() + 2, text.data(), n);
  return body;
}

bool ReadRefusal(const std::vector<UInt8>& body, OSErr* code, std::string* text) {
  if (body.size() < 2) return false;
  *code = OSErr(UInt16((body[0] << 8) | body[1]));
  // The cut is repeated on reading because the peer may have sent a longer text. The limit counts
  // bytes, not characters.
  size_t n = std::min(body.size() - 2, kMaxRefusalText);
  text->assign(body.begin() + 2, body.begin() + 2 + std::ptrdiff_t(n));
  return true;
}

FrameReader::FrameReader(UInt32 maxLength) : fMaxLength(std::min(maxLength, kMaxFrameLength)) {}

void FrameReader::Feed(const UInt8* data, size_t count) {
  if (fBad || count == 0) return;
  // Drop what earlier frames used before the buffer grows.
  if (fStart > 0 && fStart == fBuffer.size()) {
    fBuffer.clear();
    fStart = 0;
  } else if (fStart > 0 && fStart >= fBuffer.size() / 2) {
    // Waiting until at least half the buffer is used up means an erase never moves more bytes than
    // it frees.
    fBuffer.erase(fBuffer.begin(), fBuffer.begin() + std::ptrdiff_t(fStart));
    fStart = 0;
  }
  size_t need = fBuffer.size() + count;
  if (need > fBuffer.capacity()) {
    // Growing by doubling, but never past the end of the frame begun: a
    // frame that came whole is held once, not up to twice.
    size_t room = std::max(need, fBuffer.capacity() * 2);
    if (fBuffer.size() - fStart >= 4) {
      size_t frameEnd = fStart + 4 + size_t(Get32(fBuffer.data() + fStart));
      // With 4096 bytes held and full, a frame ending at 5004 and 500 more arriving, room is 5004
      // rather than 8192. When the new bytes run past the frame's end, the doubled size stands.
      if (frameEnd >= need) room = std::min(room, frameEnd);
    }
    fBuffer.reserve(room);
  }
  fBuffer.insert(fBuffer.end(), data, data + count);
}

void FrameReader::Drop() {
  // Swapping with an empty vector releases the memory, where clear() would keep the capacity. The
  // bad flags are not reset.
  std::vector<UInt8>().swap(fBuffer);
  fStart = 0;
}

FrameReader::Status FrameReader::Next(Frame* frame) {
  if (fBad) return kBad;
  size_t have = fBuffer.size() - fStart;
  if (have < 4) return kNeedMore;
  const UInt8* p = fBuffer.data() + fStart;
  UInt32 length = Get32(p);
  // A length below 2 could not cover kind and flags. Only the upper limit sets fTooLong, so
  // callers can tell an oversized frame from a damaged one.
  if (length < 2 || length > fMaxLength) {
    fBad = true;
    fTooLong = length > fMaxLength;
    return kBad;
  }
  // Kind and flags are judged as soon as they arrive, not after 16 MiB.
  if (have >= 6) {
    UInt8 kind = p[4], flags = p[5];
    // The range test relies on the frame kinds being consecutive; a new kind has to extend it.
    bool known = kind >= kFrameEvent && kind <= kFrameRefusal;
    bool flagsOk = kind == kFrameEvent ? (flags & ~kFrameWantsReply) == 0 : flags == 0;
    if (!known || !flagsOk || (kind == kFrameKeepAlive && length != 2)) {
      fBad = true;
      return kBad;
    }
  }
  if (have - 4 < length) return kNeedMore;
  frame->kind = p[4];
  frame->flags = p[5];
  frame->body.assign(p + 6, p + 4 + length);
  // The frame's bytes stay in the buffer, no longer counted as pending, until a later Feed or Drop
  // removes them.
  fStart += 4 + size_t(length);
  return kFrameReady;
}

OSErr FlattenNode(const AENode& node, std::vector<UInt8>* out) {
  out->clear();
  return Flatten(node, 0, out);
}

OSErr UnflattenNode(const UInt8* data, size_t count, AENode* out) {
  if (data == nullptr || count > kMaxFrameLength) return errAENotAEDesc;
  Reader in(data, count);
  AENode node;
  OSErr err = Unflatten(in, 0, &node);
  // Bytes left after the root descriptor make the whole input invalid.
  if (err == noErr && in.Left() != 0) err = errAENotAEDesc;
  // The tree is built in a local node, so a failure leaves the caller's `out` untouched.
  if (err == noErr) *out = std::move(node);
  return err;
}

OSErr FlattenDesc(const AEDesc* desc, std::vector<UInt8>* out) {
  if (desc == nullptr || out == nullptr) return paramErr;
  AENode node;
  OSErr err = AENodeFromDesc(desc, &node);
  if (err != noErr) return err;
  return FlattenNode(node, out);
}

OSErr UnflattenDesc(const UInt8* data, size_t count, AEDesc* out) {
  if (out == nullptr) return paramErr;
  AENode node;
  OSErr err = UnflattenNode(data, count, &node);
  if (err != noErr) return err;
  return AEDescFromNode(std::move(node), out);
}

OSErr ReadFlattenedEvent(const UInt8* data, size_t count, AppleEvent* out) {
  if (out == nullptr) return paramErr;
  AENode node;
  OSErr err = UnflattenNode(data, count, &node);
  if (err != noErr) return err;
  // A well-formed list, record or plain value gets through UnflattenNode and is turned away here,
  // before any descriptor is made.
  if (node.kind != AENode::kEvent || node.type != typeAppleEvent) return errAENotAEDesc;
  return AEDescFromNode(std::move(node), out);
}

}  // namespace aewire
