// Any bytes as a B-tree node of any size and kind: the node view's walk,
// the record window's location of every record it would open and the
// offset-table rebuild stay inside the node, and what they answer lies
// inside it; the sanitizers catch any bad access.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "blockeditor/templates/QXNodeRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const UInt8 state = UInt8(2 + data[0] % 4);
  const bool hfsPlus = (data[0] & 0x80) != 0;
  // The node is exactly the bytes left, so that any read past it is caught.
  const std::vector<UInt8> node(data + 2, data + size);
  const UInt32 nodeSize = UInt32(std::min<size_t>(node.size(), 65535));
  const UInt8* bytes = node.empty() ? nullptr : node.data();
  const auto records = QXWalkNodeRecords(bytes, nodeSize, QXNodeState(state), hfsPlus);
  for (size_t i = 0; i < records.size(); ++i) {
    const QXNodeRecord& r = records[i];
    if (r.start < 14 || r.end > nodeSize || r.dataStart > r.end) std::abort();
    QXRecordPlace place;
    if (QXLocateRecord(bytes, nodeSize, UInt32(i), r.recordTemplate, &place) == QXRecordFault::kNone &&
        (place.offset < 14 || UInt64(place.offset) + place.length > nodeSize || place.dataOffset > place.offset + place.length))
      std::abort();
  }
  for (SInt16 recordTemplate : {200, 201, 202, 203, 300, 301, 302, 303}) {
    QXRecordPlace place;
    if (QXLocateRecord(bytes, nodeSize, data[1], recordTemplate, &place) == QXRecordFault::kNone &&
        UInt64(place.offset) + place.length > nodeSize)
      std::abort();
  }
  std::vector<UInt8> copy = node;
  QXRebuildRecordOffsets(copy.empty() ? nullptr : copy.data(), nodeSize, QXNodeState(state), hfsPlus);
  return 0;
}
