/*
 * Plots icons and draws pictures from a temporary resource file, then checks the pixels, the draw
 * log and the character cells that result. IconFile writes the resources and leaves the file open
 * in the resource chain, so the tests can ask for them by ID alone; it has to outlive those calls.
 * Each test also makes a ScratchPort if it draws, and reads the pixels back from it. Icons
 * registered by a test are dropped before it ends, because the registry outlasts the test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/resources/IconResources.h"
#include "platform/resources/PictureResource.h"
#include "platform/resources/ResourceManager.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/ui/canvas/CellSampler.h"
#include "platform/ui/canvas/DrawLog.h"
#include "platform/ui/canvas/IconServices.h"
#include "platform/ui/canvas/Pictures.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/canvas/tests/CanvasTestSupport.h"
#include "tests/fixtures/TestSupport.h"

namespace {

// A resource file with a 32 x 32 icon (a framed square, mask all of it but
// the top-left quarter), a 16 x 16 one, and a picture.
class IconFile {
 public:
  // `path_` is built from `dir_`, so `dir_` has to be declared first. That order also keeps the
  // directory until after the destructor's body has closed the file.
  IconFile() : path_(dir_.path() + "/icons.rsrc") {
    EXPECT_EQ(noErr, CreateResFileAtPath(path_.c_str(), kResFileDataFork, 0, 0));
    ref_ = OpenResFileAtPath(path_.c_str(), kResFileDataFork, fsRdWrPerm);
    EXPECT_NE(-1, ref_);
    MonoIcon large{BitImage::Blank(32, 32), BitImage::Blank(32, 32)};
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        large.mask.SetPixel(x, y, x >= 16 || y >= 16);
        // Black is just the right column and the bottom row, both inside the mask; the rest of the
        // masked area plots as white.
        large.image.SetPixel(x, y, x == 31 || y == 31);
      }
    }
    Add(kLargeMonoIconType, 128, [&](std::vector<uint8_t>* out) { WriteMonoIcon(large, out); });
    // The image stays blank under a full mask, so this icon plots as plain white. A grey pixel can
    // then come only from a transform.
    MonoIcon small{BitImage::Blank(16, 16), BitImage::Blank(16, 16)};
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) small.mask.SetPixel(x, y, true);
    }
    Add(kSmallMonoIconType, 128, [&](std::vector<uint8_t>* out) { WriteMonoIcon(small, out); });
    Picture pic;
    // The order is top, left, bottom, right: 36 - 20 is 16 wide and 18 - 10 is 8 high. The frame
    // is as large as the bitmap, so drawing into it does not scale.
    pic.frame = Rect{10, 20, 18, 36};  // 16 x 8
    pic.hasBitmap = true;
    pic.bitmapBounds = Rect{0, 0, 8, 16};
    pic.sourceRect = pic.bitmapBounds;
    pic.destRect = pic.frame;
    pic.bitmap = BitImage::Blank(16, 8);
    for (int x = 0; x < 16; ++x) pic.bitmap.SetPixel(x, 0, true);  // a black top row
    // One pixel in the far corner makes the picture lopsided, so a flipped or shifted drawing is
    // noticed.
    pic.bitmap.SetPixel(15, 7, true);
    Add(kPictureType, 200, [&](std::vector<uint8_t>* out) { WritePicture(pic, out); });
  }
  ~IconFile() { CloseResFile(ref_); }

 private:
  // `write` fills a byte vector, which is copied to a handle and added to the current resource
  // file. That is the file the constructor has just opened, so this must not be called before it.
  template <typename F>
  void Add(ResType type, ResID id, F write) {
    std::vector<uint8_t> bytes;
    write(&bytes);
    Handle h = NewHandle(Size(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    AddResource(h, type, id, nullptr);
    EXPECT_EQ(noErr, ResError());
  }
  testsupport::TempDir dir_;
  std::string path_;
  SInt16 ref_ = -1;
};

TEST(IconServices, RegistryCountsReturnToZero) {
  IconFile file;
  size_t before = LiveIconRefCount();
  IconRef disk = nullptr;
  ASSERT_EQ(noErr, GetIconRef(kOnSystemDisk, kSystemIconsCreator, FourCC("hdsk"), &disk));
  IconRef again = nullptr;
  ASSERT_EQ(noErr, GetIconRef(kOnSystemDisk, kSystemIconsCreator, FourCC("hdsk"), &again));
  EXPECT_EQ(disk, again);
  UInt16 owners = 0;
  GetIconRefOwners(disk, &owners);
  EXPECT_EQ(2, owners);
  IconRef mine = nullptr;
  ASSERT_EQ(noErr, RegisterIconRefFromResource(FourCC("Hlvk"), FourCC("test"), nullptr, 128, &mine));
  EXPECT_EQ(noErr, AcquireIconRef(mine));
  // Two more icons and not four: the count is of live icons, however many owners they have.
  EXPECT_EQ(before + 2, LiveIconRefCount());
  EXPECT_EQ(noIconDataAvailableErr, GetIconRef(0, FourCC("none"), FourCC("none"), &again));

  // `again` was the same icon, so both of its owners are released through `disk`. A third release
  // has to be refused with an error.
  ReleaseIconRef(disk);
  ReleaseIconRef(disk);
  EXPECT_FALSE(IsValidIconRef(disk));
  EXPECT_EQ(invalidIconRefErr, ReleaseIconRef(disk));
  // This gives back the acquired reference. The registration still holds its own, so the icon
  // lives until it is unregistered.
  ReleaseIconRef(mine);
  EXPECT_TRUE(IsValidIconRef(mine));
  UnregisterIconRef(FourCC("Hlvk"), FourCC("test"));
  EXPECT_FALSE(IsValidIconRef(mine));
  EXPECT_EQ(before, LiveIconRefCount());
}

TEST(IconServices, PlottingThroughTheMaskWithAlignmentAndTransforms) {
  IconFile file;
  ScratchPort port(80, 48);
  IconRef icon = nullptr;
  ASSERT_EQ(noErr, RegisterIconRefFromResource(FourCC("Hlvk"), FourCC("test"), nullptr, 128, &icon));
  StartDrawLog();
  Rect r{0, 0, 40, 40};
  PlotIconRef(&r, kAlignAbsoluteCenter, kTransformNone, kIconServicesNormalUsageFlag, icon);
  // Centred: the icon's (0, 0) at (4, 4); its masked-out quarter stays white.
  EXPECT_EQ(0xFFFFFFu, port.Pixel(10, 10));
  // Port (25, 25) is (21, 21) in the icon: inside the mask but clear in the image, so white is
  // drawn.
  EXPECT_EQ(0xFFFFFFu, port.Pixel(25, 25));
  // 4 + 31 = 35 is the icon's last column; 36 is already outside it.
  EXPECT_EQ(0x000000u, port.Pixel(35, 25));  // the image's right column
  EXPECT_EQ(0xFFFFFFu, port.Pixel(36, 25));
  Rect small{0, 48, 16, 64};
  PlotIconRef(&small, kAlignNone, kTransformSelected, kIconServicesNormalUsageFlag, icon);
  // Selecting halves each colour component, so the white of the small icon, 0xFF, becomes 0x7F.
  EXPECT_EQ(0x7F7F7Fu, port.Pixel(50, 5));  // the 16-pixel member, darkened
  Rect disabled{24, 48, 40, 64};
  PlotIconRef(&disabled, kAlignNone, kTransformDisabled, kIconServicesNormalUsageFlag, icon);
  EXPECT_EQ(0xFFFFFFu, port.Pixel(50, 30));
  StopDrawLog();
  // The entries come in plotting order, one per plot. They carry the icon's type as text, the
  // alignment as `extra` and the transform as `value`.
  auto log = DrawLogEntriesOf(DrawLogKind::kIcon);
  ASSERT_EQ(3u, log.size());
  EXPECT_EQ("test", log[0].text);
  EXPECT_EQ(kAlignAbsoluteCenter, log[0].extra);
  EXPECT_EQ(kTransformSelected, log[1].value);
  UnregisterIconRef(FourCC("Hlvk"), FourCC("test"));

  // Suites and plotting by ID.
  Handle suite = nullptr;
  ASSERT_EQ(noErr, GetIconSuite(&suite, 128, kSelectorAllAvailableData));
  // Clears the earlier plots, so that the black pixel checked below comes from the suite.
  EraseRect(&port.get()->portRect);
  Rect at{8, 8, 40, 40};
  EXPECT_EQ(noErr, PlotIconSuite(&at, kAlignNone, kTransformNone, suite));
  // The rectangle is exactly 32 x 32 from (8, 8), which puts the icon's black corner (31, 31) at
  // (39, 39).
  EXPECT_EQ(0x000000u, port.Pixel(39, 39));
  EXPECT_EQ(noErr, DisposeIconSuite(suite, true));
  EXPECT_EQ(resNotFound, GetIconSuite(&suite, 999, kSelectorAllAvailableData));
  // Still works after the suite and its data were disposed of, since the icon is fetched by its
  // ID.
  EXPECT_EQ(noErr, PlotIconID(&at, kAlignNone, kTransformNone, 128));
  // Far off the buffer: nothing written, nothing fails.
  Rect far{32000, 32000, 32767, 32767};
  EXPECT_EQ(noErr, PlotIconID(&far, kAlignBottomRight, kTransformNone, 128));
}

// In character cells an icon is one marker glyph in its first cell and
// blanks over the rest: none of its outline comes out as box drawing. The
// alert icons have markers of their own.
TEST(IconServices, CellsShowAMarkerNotTheOutline) {
  IconFile file;
  ScratchPort port(80, 48);
  // A cell is 8 pixels wide and 16 high, so 16 to 47 across is cells 2 to 5 and 16 to 47 down is
  // rows 1 and 2.
  Rect at{16, 16, 48, 48};  // cells 2..5 of rows 1..2
  ASSERT_EQ(noErr, PlotIconID(&at, kAlignNone, kTransformNone, 128));
  EXPECT_EQ(0x000000u, port.Pixel(47, 47)) << "the pixels are the icon's";
  for (SInt32 row = 1; row <= 2; ++row)
    for (SInt32 col = 2; col <= 5; ++col) {
      const SampledCell cell = cellsampler::Sample(port.get(), col, row);
      // A cell's glyph is shown in place of its edges' box character.
      EXPECT_EQ(cell.glyph, row == 1 && col == 2 ? U"\u25A3" : U" ") << col << "," << row;
    }
  IconRef icon = nullptr;
  // The same resource under another type: the marker follows from the type and not from the
  // picture.
  ASSERT_EQ(noErr, RegisterIconRefFromResource(FourCC("Hlvk"), FourCC("caut"), nullptr, 128, &icon));
  EraseRect(&port.get()->portRect);
  ASSERT_EQ(noErr, PlotIconRef(&at, kAlignNone, kTransformNone, kIconServicesNormalUsageFlag, icon));
  EXPECT_EQ(cellsampler::Sample(port.get(), 2, 1).glyph, U"\u26A0");
  EXPECT_EQ(cellsampler::Sample(port.get(), 1, 1).glyph, U"") << "nothing outside the icon";
  UnregisterIconRef(FourCC("Hlvk"), FourCC("caut"));
}

TEST(Pictures, DrawnAtItsFrameAndScaled) {
  IconFile file;
  ScratchPort port(64, 32);
  PicHandle pic = GetPicture(200);
  ASSERT_NE(nullptr, pic);
  Rect frame;
  QDGetPictureBounds(pic, &frame);
  EXPECT_EQ(20, frame.left);
  EXPECT_EQ(18, frame.bottom);
  StartDrawLog();
  DrawPicture(pic, &frame);
  // The four corners of interest: the black top row runs from 20 to 35, its neighbours at 19 and
  // 36 are untouched, and the lone pixel (15, 7) lands on (35, 17).
  EXPECT_EQ(0x000000u, port.Pixel(20, 10));
  EXPECT_EQ(0x000000u, port.Pixel(35, 10));
  EXPECT_EQ(0xFFFFFFu, port.Pixel(36, 10));
  EXPECT_EQ(0xFFFFFFu, port.Pixel(20, 11));
  EXPECT_EQ(0x000000u, port.Pixel(35, 17));
  EXPECT_EQ(0xFFFFFFu, port.Pixel(19, 10));
  // Twice the size at the origin.
  Rect big{0, 0, 16, 32};
  DrawPicture(pic, &big);
  EXPECT_EQ(0x000000u, port.Pixel(31, 1));
  EXPECT_EQ(0xFFFFFFu, port.Pixel(31, 2));
  EXPECT_EQ(0x000000u, port.Pixel(30, 15));
  StopDrawLog();
  auto log = DrawLogEntriesOf(DrawLogKind::kPicture);
  ASSERT_EQ(2u, log.size());
  EXPECT_EQ(1, log[0].value);
  KillPicture(pic);
  EXPECT_EQ(nullptr, GetPicture(201));
  const UInt8 junk[] = {0, 10, 0, 0, 0, 0, 0, 8, 0, 8};  // a frame and no version opcode
  PicHandle bad = NewPictureFromData(junk, sizeof junk);
  // Either answer is accepted: no picture at all, or one that can be drawn and disposed of without
  // harm.
  if (bad) {
    DrawPicture(bad, &big);  // other content: logged, nothing drawn
    KillPicture(bad);
  }
}

}  // namespace
