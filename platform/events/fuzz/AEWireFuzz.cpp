// The wire reader, both ways: bytes cut into frames as they would arrive in
// pieces; each event or reply read, flattened again and compared (the
// flattened form is canonical, so a descriptor read back gives the same
// bytes).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/events/AEWire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte picks the size of the pieces the reader gets.
  size_t piece = size_t(data[0] % 16) + 1;
  ++data;
  --size;
  aewire::FrameReader reader;
  for (size_t at = 0; at < size; at += piece) {
    reader.Feed(data + at, std::min(piece, size - at));
    aewire::Frame frame;
    aewire::FrameReader::Status s;
    while ((s = reader.Next(&frame)) == aewire::FrameReader::kFrameReady) {
      if (frame.kind == aewire::kFrameRefusal) {
        OSErr code;
        std::string text;
        aewire::ReadRefusal(frame.body, &code, &text);
        continue;
      }
      AppleEvent event;
      if (aewire::ReadFlattenedEvent(frame.body.data(), frame.body.size(), &event) != noErr) continue;
      std::vector<UInt8> again;
      if (aewire::FlattenDesc(&event, &again) != noErr || again != frame.body) std::abort();
      AEDisposeDesc(&event);
    }
    if (s == aewire::FrameReader::kBad) break;
  }
  // The same bytes as one descriptor.
  AEDesc desc;
  if (aewire::UnflattenDesc(data, size, &desc) == noErr) {
    std::vector<UInt8> again;
    if (aewire::FlattenDesc(&desc, &again) != noErr || again != std::vector<UInt8>(data, data + size)) std::abort();
    AEDisposeDesc(&desc);
  }
  return 0;
}
