// The loader: description files checked before any plug-in sees them (a
// raw node of the disk namespace only, never a plain file), the installed
// preview plug-in found by its registration and probe and read through
// SectorCount64/Read64 over an attached disk and a sector server, and the
// refusals when there is no framework or no plug-in takes the file.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/diskimage/DiskImageLoader.h"
#include "platform/diskimage/tests/support/DiskImageInstall.h"
#include "platform/toolbox/PlatformRoot.h"
#include "previewplugin/tests/PreviewTestSupport.h"
#include "tests/fixtures/ImageDiskTest.h"

namespace {

using previewtest::Description;
using previewtest::SectorBytes;

// Adds file writing to the base fixture, which supplies the directory, the platform root and the
// attached disks used below.
class DiskImageLoader : public testsupport::ImageDiskTest {
 protected:
  // Returns the host path, ready to pass to the loader.
  std::string Write(const std::string& name, const std::vector<UInt8>& bytes) {
    std::string path = dir / name;
    testsupport::WriteFile(path, bytes);
    return path;
  }
};

TEST_F(DiskImageLoader, PreviewDescriptionsAreChecked) {
  // The sound description has a raw partition node, a 4096-byte block size and one extent. The
  // damaged cases below start from it.
  auto good = Description("/dev/rdisk3s2", 4096, "/var/tmp/qelAAAAAA/s", 1 << 20, {{10, 3}});
  // Works on a copy, so each case carries only its own change and the sound bytes stay intact for
  // the next.
  auto with = [&](std::function<void(std::vector<UInt8>&)> change) {
    auto b = good;
    change(b);
    return b;
  };
  // The first group varies the device path, the second damages single header fields. An extent
  // count of 2 is one more than the file holds. 256 is a power of two but below the 512 minimum,
  // while 3000 lies in range but is not a power of two. Cutting at 50 bytes ends the file inside
  // the socket path, which runs up to byte 60.
  struct Case {
    const char* what;
    std::vector<UInt8> bytes;
    std::string problem;  // "" for none
  } cases[] = {
      {"sound", good, ""},
      {"whole-disk raw node", Description("/dev/rdisk3", 512, "/s", 512, {}), ""},
      {"block node", Description("/dev/disk3s2", 512, "/s", 512, {}), "device /dev/disk3s2 is not a raw disk node"},
      {"plain file", Description("/tmp/qdAAAAAA", 512, "/s", 512, {}), "device /tmp/qdAAAAAA is not a raw disk node"},
      {"other device", Description("/dev/sda", 512, "/s", 512, {}), "device /dev/sda is not a raw disk node"},
      {"bad magic", with([](auto& b) { b[3] = 'V'; }), "image header signature not valid"},
      {"unterminated device", with([](auto& b) { std::fill(b.begin() + 4, b.begin() + 24, 'r'); }),
       "device path not terminated"},
      {"unterminated socket", with([](auto& b) { std::fill(b.begin() + 28, b.begin() + 60, 's'); }),
       "socket path not terminated"},
      {"extent count past the file", with([](auto& b) { PutBE32(b.data() + kPIHExtentCount, 2); }),
       "extent count larger than the file"},
      {"extent count wrapping", with([](auto& b) { PutBE32(b.data() + kPIHExtentCount, 0x10000001); }),
       "extent count larger than the file"},
      {"block size 256", with([](auto& b) { PutBE32(b.data() + kPIHBlockSize, 256); }), "device block size not valid"},
      {"block size 3000", with([](auto& b) { PutBE32(b.data() + kPIHBlockSize, 3000); }),
       "device block size not valid"},
      {"shorter than a header", std::vector<UInt8>(good.begin(), good.begin() + 50), "not a description file"},
  };
  // The expected text is compared whole, so rewording a message in the checker breaks these cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PreviewDescriptionProblem(Write("d.qelplugin", c.bytes)), c.problem);
  }
  EXPECT_EQ(PreviewDescriptionProblem(dir / "missing.qelplugin"), "cannot be opened");
}

TEST_F(DiskImageLoader, PreviewPlugInServesAnAttachedDisk) {
  ASSERT_TRUE(InstallDiskImageFramework(root.path()));
  std::string image = dir / "disk.img";
  std::vector<UInt8> bytes;
  // Each sector's content depends on its number and on a source letter, so a sector from the wrong
  // place or the wrong source shows up in the comparison.
  for (UInt64 s = 0; s < 256; s++) {
    auto sector = SectorBytes(s, 'D');
    bytes.insert(bytes.end(), sector.begin(), sector.end());
  }
  testsupport::WriteFile(image, bytes);
  int number = Attach(image, 512, true);
  ASSERT_NE(number, 0);
  // The description names the socket as "/s", while the server listens at that path under the
  // platform root.
  previewtest::FakeSectorServer server(PlatformPath("/s"), {});
  std::string raw = "/dev/rdisk" + std::to_string(number);
  std::string path = Write("p.qelplugin", Description(raw, 512, "/s", 256 * 512, {{16, 4}, {100, 1}}));

  std::unique_ptr<DiskImagePlugInDisk> disk;
  std::string message;
  ASSERT_EQ(DiskImagePlugInDisk::Open(path, &disk, &message), 0) << message;
  EXPECT_EQ(disk->KeyName(), "QELPlugin");
  // The size given in the description, 256 * 512 bytes, comes back as 256 sectors.
  EXPECT_EQ(disk->SectorCount64(), 256u);
  // Sectors 10 to 105 take in both extents and disk sectors on either side of them, so a single
  // read has to switch sources several times.
  std::vector<UInt8> buffer(96 * 512);
  UInt64 read = 0;
  ASSERT_EQ(disk->Read64(10, 96, buffer.data(), &read), 0);
  EXPECT_EQ(read, 96u);
  for (UInt64 s = 10; s < 106; s++) {
    // The extents {16, 4} and {100, 1} cover sectors 16 to 19 and sector 100, which must come from
    // the server; the others come from the disk. Sector 16 sits at byte (16 - 10) * 512, or 3072,
    // of the buffer.
    char source = (s >= 16 && s < 20) || s == 100 ? 'S' : 'D';
    auto expected = SectorBytes(s, source);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buffer.begin() + (s - 10) * 512)) << s;
  }
  disk.reset();

  // The same file as a plain-file device: refused before any plug-in reads it.
  std::string plain = Write("f.qelplugin", Description("/tmp/qdAAAAAA", 512, "/s", 512, {}));
  // 22 is EINVAL, returned by the description check before the backing store is made.
  EXPECT_EQ(DiskImagePlugInDisk::Open(plain, &disk, &message), 22);
  EXPECT_EQ(message, "preview description refused: device /tmp/qdAAAAAA is not a raw disk node");
  EXPECT_EQ(disk, nullptr);

  // A file no plug-in takes.
  std::string other = Write("x.img", std::vector<UInt8>(4096, 0x11));
  // Neither the name nor the first bytes mark this file as a preview description, so it passes by
  // that check and reaches the probes, where no score rises above 0.
  EXPECT_EQ(DiskImagePlugInDisk::Open(other, &disk, &message), 79);  // EFTYPE
  EXPECT_EQ(disk, nullptr);
}

// The description itself is sound, as the whole-disk case above shows, so Open gets past the check
// and fails on the framework. Bundles are cached by folder for the whole process, so this test
// needs a platform root from which no framework has been loaded.
TEST_F(DiskImageLoader, NoFrameworkInstalled) {
  std::string path = Write("p.qelplugin", Description("/dev/rdisk3", 512, "/s", 512, {}));
  std::unique_ptr<DiskImagePlugInDisk> disk;
  std::string message;
  // 2 is ENOENT.
  EXPECT_EQ(DiskImagePlugInDisk::Open(path, &disk, &message), 2);
  EXPECT_NE(message.find("no disk image framework"), std::string::npos) << message;
}

}  // namespace
