// The plug-in's reader: reads split between device and server in order and
// in place, a run of an extent's sectors a round trip, device block sizes,
// zero and past-the-end reads, header checks, and the sector client against
// a scripted server (a late reply, replies in two parts, a server gone and
// not waited for).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/toolbox/PlatformRoot.h"
#include "platform/toolbox/tests/support/DrivenClock.h"
#include "previewplugin/PreviewImageReader.h"
#include "previewplugin/tests/PreviewTestSupport.h"
#include "tests/fixtures/TestSupport.h"

namespace {

using previewtest::Description;
using previewtest::SectorBytes;

constexpr UInt64 kDeviceSectors = 64;
const char* kSocket = "/s";  // under the test's platform root

class PreviewReader : public ::testing::Test {
 protected:
  // 0 or Open's error, with the reader over the description's bytes.
  int Load(const std::vector<UInt8>& bytes, std::string* message = nullptr) {
    std::string ignored;
    std::string* m = message != nullptr ? message : &ignored;
    int result = reader.SetHeader(bytes.data(), bytes.size(), m);
    if (result != 0) return result;
    reader.SetExtents(bytes.data() + kPreviewImageHeaderSize, bytes.size() - kPreviewImageHeaderSize);
    return reader.OpenDevice(m);
  }
  int Load(UInt32 blockSize, const std::vector<PreviewImageExtent>& extents) {
    return Load(Description(device.path(), blockSize, kSocket, kDeviceSectors * 512, extents));
  }
  std::string SocketHostPath() { return PlatformPath(kSocket); }

  testsupport::ScopedPlatformRoot root;
  previewtest::DeviceFile device{kDeviceSectors};
  PreviewImageReader reader;
};

TEST_F(PreviewReader, ReadsLandInOrderAndInPlace) {
  previewtest::FakeSectorServer server(SocketHostPath(), {});
  const std::vector<PreviewImageExtent> extents = {{10, 3}, {20, 1}, {(1ull << 32) + 5, 2}, {40, 0}, {1000, 600}};
  struct Case {
    const char* what;
    UInt32 blockSize;
    UInt64 first, count;
    std::string sources;  // one letter a sector: D device, S server
    int result;
    int requests;  // round trips to the server: one a run of an extent
  } cases[] = {
      {"inside one extent", 512, 10, 3, "SSS", 0, 1},
      {"outside every extent", 512, 0, 5, "DDDDD", 0, 0},
      {"device, extent, device", 512, 8, 8, "DDSSSDDD", 0, 1},
      {"two extents and the gaps", 4096, 11, 11, "SSDDDDDDDSD", 0, 2},
      {"4096-byte blocks, three sectors from 9", 4096, 9, 3, "DSS", 0, 1},
      {"4096-byte blocks, device only, unaligned", 4096, 9, 1, "D", 0, 0},
      {"4096-byte blocks, unaligned run across blocks", 4096, 3, 7, "DDDDDDD", 0, 0},
      {"an empty extent serves nothing", 512, 39, 3, "DDD", 0, 0},
      {"sectors past 2^32 from the server", 512, (1ull << 32) + 5, 2, "SS", 0, 1},
      {"an extent longer than a request holds", 512, 1000, 600, std::string(600, 'S'), 0, 3},
      {"no sectors", 512, 3, 0, "", 5, 0},
      {"past the device's end: the short block read counts nothing", 512, 62, 4, "", 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PreviewImageReader fresh;
    std::string message;
    auto bytes = Description(device.path(), c.blockSize, kSocket, kDeviceSectors * 512, extents);
    ASSERT_EQ(fresh.SetHeader(bytes.data(), bytes.size(), &message), 0) << message;
    fresh.SetExtents(bytes.data() + kPreviewImageHeaderSize, bytes.size() - kPreviewImageHeaderSize);
    ASSERT_EQ(fresh.OpenDevice(&message), 0) << message;
    std::vector<UInt8> buffer(c.count * 512 + 512, 0xEE);
    UInt64 read = 99;
    const int requestsBefore = server.Requests();
    EXPECT_EQ(fresh.Read64(c.first, c.count, &read, buffer.data()), c.result);
    EXPECT_EQ(read, c.sources.size());
    EXPECT_EQ(server.Requests() - requestsBefore, c.requests);
    std::vector<UInt8> expected;
    for (size_t i = 0; i < c.sources.size(); i++) {
      auto s = SectorBytes(c.first + i, c.sources[i]);
      expected.insert(expected.end(), s.begin(), s.end());
    }
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buffer.begin()));
  }
}

TEST_F(PreviewReader, LongRunsCountBytesIn64Bits) {
  // A run of 2^23 sectors is 4 GiB: its byte count must not wrap. The device
  // is far shorter, so the run ends in a short read after the real sectors.
  ASSERT_EQ(Load(512, {}), 0);
  std::vector<UInt8> buffer(kDeviceSectors * 512);
  UInt64 read = 0;
  EXPECT_EQ(reader.ReadDeviceRun(0, 1ull << 23, &read, buffer.data()), 5);
  EXPECT_EQ(read, 0u);  // the first 128 KiB read already came up short
  EXPECT_EQ(reader.ReadDeviceRun(0, kDeviceSectors, &read, buffer.data()), 0);
  EXPECT_EQ(read, kDeviceSectors);
}

TEST_F(PreviewReader, HeadersAreCheckedBeforeUse) {
  auto good = Description(device.path(), 512, kSocket, kDeviceSectors * 512, {{10, 3}, {20, 1}});
  auto setByte = [](size_t at, UInt8 value) { return [=](std::vector<UInt8>& b) { b[at] = value; }; };
  auto fill = [](size_t at, size_t size) {
    return [=](std::vector<UInt8>& b) { std::fill(b.begin() + at, b.begin() + at + size, 'x'); };
  };
  auto blockSize = [](UInt32 size) { return [=](std::vector<UInt8>& b) { PutBE32(b.data() + kPIHBlockSize, size); }; };
  struct Case {
    const char* what;
    std::function<void(std::vector<UInt8>&)> change;
    size_t length;  // bytes the file is known to hold (0: all)
    const char* message;
  } cases[] = {
      {"bad magic", setByte(0, 'X'), 0, "JMCFPlugIn: image header signature not valid (XMpv)."},
      {"device path fills its field", fill(kPIHDevicePath, 20), 0, "device path not terminated"},
      {"socket path fills its field", fill(kPIHSocketPath, 32), 0, "socket path not terminated"},
      {"more extents than the file", setByte(kPIHExtentCount + 3, 3), 0, "extent count larger than the file"},
      {"count whose 16-fold wraps 32 bits", setByte(kPIHExtentCount, 0x10), 0, "extent count larger than the file"},
      {"table cut short", setByte(0, 'J'), kPreviewImageHeaderSize + 20, "extent count larger than the file"},
      {"block size 768", blockSize(768), 0, "device block size not valid"},
      {"block size 128 KiB", blockSize(131072), 0, "device block size not valid"},
      {"block size 0", blockSize(0), 0, "device block size not valid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto bytes = good;
    c.change(bytes);
    PreviewImageReader fresh;
    std::string message;
    EXPECT_EQ(fresh.SetHeader(bytes.data(), c.length != 0 ? c.length : bytes.size(), &message), 90);
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
  }
  std::string message;
  auto missing = Description("/tmp/qd-none", 512, kSocket, 512, {});
  PreviewImageReader fresh;
  ASSERT_EQ(fresh.SetHeader(missing.data(), missing.size(), &message), 0);
  EXPECT_EQ(fresh.OpenDevice(&message), 2);  // ENOENT
  EXPECT_EQ(message, "JMCFPlugIn: cannot open /tmp/qd-none (No such file or directory).");
}

TEST_F(PreviewReader, SectorClientRecoversAndNeverDesynchronises) {
  struct Case {
    const char* what;
    previewtest::ServerScript script;
    int minConnections;
  } cases[] = {
      {"a reply in two parts", {.splitReplies = true}, 1},
      // The late reply arrives after the client gave up on it: the client
      // must ask again on a new connection, not take it for the next one.
      {"a reply later than 30 ticks", {.delaySector = 11, .delayMs = 900}, 2},
  };
  ASSERT_EQ(Load(512, {{10, 3}}), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PreviewImageReader fresh;
    std::string message;
    auto bytes = Description(device.path(), 512, kSocket, kDeviceSectors * 512, {{10, 3}});
    ASSERT_EQ(fresh.SetHeader(bytes.data(), bytes.size(), &message), 0);
    fresh.SetExtents(bytes.data() + kPreviewImageHeaderSize, 16);
    ASSERT_EQ(fresh.OpenDevice(&message), 0);
    previewtest::FakeSectorServer server(SocketHostPath(), c.script);
    for (UInt64 s : {10, 11, 12, 10}) {
      std::vector<UInt8> sector(512);
      ASSERT_EQ(fresh.RequestSectorFromServer(s, sector.data()), 0) << s;
      EXPECT_EQ(sector, SectorBytes(s, 'S')) << s;
    }
    EXPECT_GE(server.Connections(), c.minConnections);
  }
}

// A server gone (its socket file stays and refuses) fails the extents at
// once, never waited for: no tick passes on a driven clock.
TEST_F(PreviewReader, ServerGoneFailsExtentsOnlyWithMinus50AtOnce) {
  ASSERT_EQ(Load(512, {{10, 3}}), 0);
  {
    previewtest::FakeSectorServer server(SocketHostPath(), {});
    std::vector<UInt8> sector(512);
    ASSERT_EQ(reader.RequestSectorFromServer(10, sector.data()), 0);
  }
  testsupport::DrivenClock clock;
  const UInt32 before = TickCount();
  std::vector<UInt8> buffer(16 * 512);
  UInt64 read = 0;
  EXPECT_EQ(reader.Read64(0, 16, &read, buffer.data()), -50);
  EXPECT_EQ(read, 10u);  // the device sectors before the extent
  EXPECT_EQ(reader.Read64(10, 1, &read, buffer.data()), -50);
  EXPECT_EQ(TickCount(), before) << "a refused connect was waited on";
  EXPECT_EQ(reader.Read64(13, 3, &read, buffer.data()), 0);
  EXPECT_EQ(read, 3u);
}

}  // namespace
