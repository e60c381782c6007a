// The wire form of Apple events between the suite's programs: frames on an
// AF_UNIX stream socket and the flattened descriptor they carry. Launch
// parameters ('appa') carry the same flattened event.
//
// Frame (every number big-endian):
//   offset 0  UInt32 length  bytes after this field: 2 ... kMaxFrameLength
//   offset 4  UInt8  kind    1 event, 2 reply, 3 keep-alive, 4 refusal
//   offset 5  UInt8  flags   event: bit 0 set when the sender waits for the
//                            reply; 0 in every other kind
//   offset 6  body           event, reply: one flattened Apple event
//                            keep-alive: empty
//                            refusal: SInt16 error code, then a UTF-8 text
//                            (what the receiver would say; may be empty)
//
// A connection carries one event: the sender connects, writes the event
// frame, and (when it waits) reads keep-alives until the reply or a refusal
// comes; the receiver closes the connection after its answer.
//
// Flattened descriptor (big-endian, depth-first):
//   UInt32 type, UInt8 form, then by form:
//     0 data    UInt32 length, that many bytes
//     1 list    UInt32 count, that many descriptors
//     2 record  UInt32 count, that many (UInt32 keyword, descriptor)
//     3 event   UInt32 attribute count, (keyword, descriptor)...,
//               UInt32 parameter count, (keyword, descriptor)...
// Data of the fixed-layout types travels big-endian: 'shor' and 'voln' (2
// bytes); 'long', 'magn', 'kpid', 'enum', 'type', 'keyw', 'prop', 'sign' and
// 'abso' (4); 'comp' (8); 'psn ' (two 4-byte halves); 'fss ' (volume 2 and
// parent 4, then the 64 name bytes). Data of such a type but of another
// length, and data of every other type ('TEXT', 'alis', 'bool', ...), is
// carried byte for byte.
//
// Limits: a frame (and a flattened descriptor) is at most kMaxFrameLength
// bytes, and an event frame kMaxEventLength (a receiver holds no more for
// one sender); composites nest at most kMaxNesting deep; a count can never
// be larger than the bytes left could hold. Anything else is
// errAENotAEDesc.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/events/AppleEvents.h"

struct AENode;

namespace aewire {

constexpr UInt32 kMaxFrameLength = 16u << 20;
// The suite's largest events (a launch's or an 'odoc' with the aliases of
// many files, a script's text) stay far below this.
constexpr UInt32 kMaxEventLength = 4u << 20;
constexpr int kMaxNesting = 32;
constexpr size_t kFrameHeaderLength = 6;  // length, kind, flags

enum FrameKind : UInt8 {
  kFrameEvent = 1,
  kFrameReply = 2,
  kFrameKeepAlive = 3,
  kFrameRefusal = 4,
};
enum : UInt8 { kFrameWantsReply = 0x01 };

struct Frame {
  UInt8 kind = 0;
  UInt8 flags = 0;
  std::vector<UInt8> body;
};

// A whole frame ready to write (errAENotAEDesc when the body is too long).
OSErr EncodeFrame(UInt8 kind, UInt8 flags, const std::vector<UInt8>& body, std::vector<UInt8>* out);
// A refusal's body and back (the text is cut at a sane length).
std::vector<UInt8> RefusalBody(OSErr code, const std::string& text);
bool ReadRefusal(const std::vector<UInt8>& body, OSErr* code, std::string* text);

// Collects the bytes of one connection, as they come, into frames. Memory
// grows with the bytes received, never with a length a peer announced.
class FrameReader {
 public:
  enum Status { kNeedMore, kFrameReady, kBad };
  // Frames longer than `maxLength` (at most kMaxFrameLength) are bad.
  explicit FrameReader(UInt32 maxLength = kMaxFrameLength);
  // Takes bytes that arrived; then call Next until it answers kNeedMore.
  void Feed(const UInt8* data, size_t count);
  // The next whole frame; kBad (for good) on a length beyond the limit or
  // too short, or an unknown kind or flags.
  Status Next(Frame* frame);
  // Bytes of a frame begun but not finished.
  size_t Pending() const { return fBuffer.size() - fStart; }
  // Bytes of memory the reader holds.
  size_t Held() const { return fBuffer.capacity(); }
  bool IsBad() const { return fBad; }
  // Bad for a length beyond the limit (not for damage).
  bool IsTooLong() const { return fTooLong; }
  // Lets go of every byte held.
  void Drop();

 private:
  std::vector<UInt8> fBuffer;
  size_t fStart = 0;
  UInt32 fMaxLength;
  bool fBad = false;
  bool fTooLong = false;
};

// The flattened form of a descriptor tree and back. Reading checks every
// count, length, nesting level and form: errAENotAEDesc on anything wrong or
// on bytes left over.
OSErr FlattenNode(const AENode& node, std::vector<UInt8>* out);
OSErr UnflattenNode(const UInt8* data, size_t count, AENode* out);

// The same for descriptors. ReadFlattenedEvent wants an Apple event ('aevt',
// form event) and answers errAENotAEDesc for anything else.
OSErr FlattenDesc(const AEDesc* desc, std::vector<UInt8>* out);
OSErr UnflattenDesc(const UInt8* data, size_t count, AEDesc* out);
OSErr ReadFlattenedEvent(const UInt8* data, size_t count, AppleEvent* out);

}  // namespace aewire
