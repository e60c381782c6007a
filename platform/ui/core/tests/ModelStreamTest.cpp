// Streams: big-endian fields written and read back in both forms; reads
// past the end refused whole.
#include <gtest/gtest.h>

#include "platform/toolbox/MemoryManager.h"
#include "platform/ui/core/LStream.h"

namespace {

// Writes fields of every width into a growing handle stream, reads them back through a stream over
// plain memory, and then tries reads and writes that don't fit. Fields carry no tags, so they must
// be read in the order and with the types they were written. A refused read throws eofErr and
// leaves the marker where it was.
TEST(ModelStream, FieldsRoundTripBigEndianInBothForms) {
  LHandleStream out;
  const Str255 name = {5, 'H', 'e', 'l', 'l', 'o'};
  out << SInt8(-2) << UInt8(200) << true << SInt16(-300) << UInt16(60000) << SInt32(-70000) << UInt32(0xDEADBEEF)
      << SInt64(-5) << Point{3, 4} << Rect{1, 2, 3, 4} << RGBColor{1, 2, 0xFFFF};
  out.WritePString(name);
  // Adds up to 47 bytes without padding. The string takes 6, its length byte and five characters,
  // not the full size of a Str255.
  ASSERT_EQ(out.GetLength(), 1 + 1 + 1 + 2 + 2 + 4 + 4 + 8 + 4 + 8 + 6 + 6);
  const UInt8* raw = reinterpret_cast<const UInt8*>(*out.GetDataHandle());
  // Offset 5 follows three single bytes and one 16-bit field. 60000 is 0xEA60.
  EXPECT_EQ(raw[5], 0xEA);  // 60000 high byte first
  EXPECT_EQ(raw[6], 0x60);

  LDataStream in(static_cast<const void*>(*out.GetDataHandle()), out.GetLength());
  SInt8 a; UInt8 b; bool c; SInt16 d; UInt16 e; SInt32 f; UInt32 g; SInt64 h; Point p; Rect r; RGBColor rgb;
  Str255 text;
  in >> a >> b >> c >> d >> e >> f >> g >> h >> p >> r >> rgb;
  in.ReadPString(text);
  EXPECT_EQ(a, -2); EXPECT_EQ(b, 200); EXPECT_TRUE(c); EXPECT_EQ(d, -300); EXPECT_EQ(e, 60000);
  EXPECT_EQ(f, -70000); EXPECT_EQ(g, 0xDEADBEEFu); EXPECT_EQ(h, -5);
  EXPECT_EQ(p.v, 3); EXPECT_EQ(p.h, 4);
  EXPECT_EQ(r.bottom, 3); EXPECT_EQ(rgb.blue, 0xFFFF);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "Hello");
  EXPECT_TRUE(in.AtEnd());
}

TEST(ModelStream, ReadsPastTheEndAreRefusedWhole) {
  const UInt8 data[] = {0, 1, 2, 5, 'a', 'b'};
  struct Case {
    const char* what;
    void (*read)(LStream& s);
    // Sets how much is left: at 4 two bytes remain for a four-byte long, and at 3 the length byte
    // says 5 with only two characters behind it.
    SInt32 markerBefore;
  } cases[] = {
      {"a long past the end", [](LStream& s) { SInt32 n; s >> n; }, 4},
      {"a string longer than what is left", [](LStream& s) { Str255 t; s.ReadPString(t); }, 3},
      {"a block of negative size", [](LStream& s) { UInt8 b; s.ReadBlock(&b, -1); }, 0},
      {"skipping past the end", [](LStream& s) { s.Skip(100); }, 2},
  };
  for (const Case& c : cases) {
    LDataStream s(static_cast<const void*>(data), sizeof data);
    s.SetMarker(c.markerBefore);
    try {
      c.read(s);
      ADD_FAILURE() << c.what;
    } catch (const ToolboxException& e) {
      EXPECT_EQ(e.GetErrorCode(), eofErr) << c.what;
    }
    // For the string this means that the length byte, already looked at, isn't consumed either.
    EXPECT_EQ(s.GetMarker(), c.markerBefore) << c.what;
  }
  // Read-only memory refuses writes; fixed memory refuses growing.
  LDataStream readOnly(static_cast<const void*>(data), sizeof data);
  EXPECT_THROW(readOnly << SInt16(1), ToolboxException);
  UInt8 buffer[2];
  LDataStream fixed(static_cast<void*>(buffer), sizeof buffer);
  fixed << SInt16(0x0102);
  EXPECT_THROW(fixed << UInt8(3), ToolboxException);
  // The two bytes were full after the SInt16, and the refused third write hasn't changed them.
  EXPECT_EQ(buffer[1], 2);
}

}  // namespace
