// The preview image file and its sector server: the file's bytes as xxd
// shows them, private folder and file modes with the socket inside, sectors
// served to socat (store bytes, zeros when unmapped) while another client
// stays connected, runs of sectors in one reply each, connections that end
// badly end alone, StopServer joining a server with clients attached,
// errors of Create and AddExtent returned, the device size of sparse files,
// and the preview read end to end through the disk-image loader and the
// plug-in over an attached disk, a round trip a run.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "formats/HFSFormat.h"
#include "platform/diskimage/DiskImageLoader.h"
#include "platform/diskimage/tests/support/DiskImageInstall.h"
#include "formats/PreviewImageFormat.h"
#include "platform/toolbox/PlatformRoot.h"
#include "recovery/engine/JMDiskImage.h"
#include "recovery/engine/JMVirtualRebuild.h"
#include "tests/fixtures/ImageDiskTest.h"
#include "tests/fixtures/TestSupport.h"

namespace {


std::vector<UInt8> Pattern(UInt32 sectors, UInt8 tag) {
  std::vector<UInt8> bytes(size_t(sectors) * 512);
  for (size_t i = 0; i < bytes.size(); i++) bytes[i] = UInt8(tag + i / 512 * 13 + i % 241);
  return bytes;
}

std::string Request(UInt64 sector) {
  UInt8 bytes[kSectorRequestSize];
  PutSectorRequest(sector, bytes);
  return std::string(reinterpret_cast<char*>(bytes), sizeof(bytes));
}

std::string RunRequest(UInt64 first, UInt32 count) {
  UInt8 bytes[kSectorRunRequestSize];
  PutSectorRunRequest(first, count, bytes);
  return std::string(reinterpret_cast<char*>(bytes), sizeof(bytes));
}

std::string AsString(const std::vector<UInt8>& bytes, size_t at, size_t length) {
  return std::string(reinterpret_cast<const char*>(bytes.data()) + at, length);
}

// A client of our own on the host path of the image's socket.
int Connect(const JMDiskImage& image) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = PlatformPath(image.GetSocketPath());
  std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    close(fd);
    fd = -1;
  }
  return fd;
}

std::string Ask(int fd, UInt64 sector) {
  std::string request = Request(sector);
  if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size())) return "";
  std::string reply(512, '\0');
  if (recv(fd, reply.data(), reply.size(), MSG_WAITALL) != 512) return "";
  return reply;
}

// A store with its primary header at sector 2 and a catalog run at 100..103.
class JMDiskImageServer : public ::testing::Test {
 protected:
  void SetUp() override {
    header = Pattern(1, 0x40);
    catalog = Pattern(4, 0x90);
    ASSERT_EQ(store.MapPrimaryHeader(2), noErr);
    ASSERT_EQ(store.WritePrimaryHeader(header.data()), noErr);
    ASSERT_EQ(store.MapFileRange(kHFSCatalogFileID, 100, 4), noErr);
    ASSERT_EQ(store.WriteFileData(kHFSCatalogFileID, catalog.data(), catalog.size()), noErr);
  }

  std::string Socat(const std::string& input) {
    auto r = testsupport::Run({"socat", "-t", "5", "STDIO", "UNIX-CONNECT:" + PlatformPath(image.GetSocketPath())}, input);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
  }

  testsupport::ScopedPlatformRoot root;
  JMVirtualRebuild store{nullptr};
  std::vector<UInt8> header, catalog;
  JMDiskImage image;
};

TEST_F(JMDiskImageServer, FileLayoutModesAndExtents) {
  ASSERT_EQ(image.Create("rdisk7s3", 4096, &store), noErr);
  std::string folder = PlatformPath(image.GetFolderPath());
  std::string file = PlatformPath(image.GetImagePath());
  struct stat st;
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_size, 76);
  ASSERT_EQ(lstat(PlatformPath(image.GetSocketPath()).c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(image.GetSocketPath().rfind(std::string(image.GetFolderPath()) + "/", 0), 0u);
  EXPECT_LT(image.GetSocketPath().size(), kPreviewSocketPathSize);

  ASSERT_EQ(image.AddExtent(2, 1), noErr);
  ASSERT_EQ(image.AddExtent(100, 4), noErr);
  ASSERT_EQ(image.AddExtent(0x123456789ull, 0x10000ull), noErr);

  // The bytes as xxd shows them, against the layout written out by hand.
  std::string expected = "4a4d7076";  // 'JMpv'
  std::string dev = "/dev/rdisk7s3";
  auto hex = [](const std::string& s, size_t width) {
    std::string out;
    char b[3];
    for (size_t i = 0; i < width; i++) {
      std::snprintf(b, sizeof(b), "%02x", i < s.size() ? UInt8(s[i]) : 0);
      out += b;
    }
    return out;
  };
  expected += hex(dev, 20) + "00001000" + hex(image.GetSocketPath(), 32);
  expected += "0000000000000000" "00000003";  // no device behind the name: size 0
  expected += "0000000000000002" "0000000000000001";
  expected += "0000000000000064" "0000000000000004";
  expected += "0000000123456789" "0000000000010000";
  auto r = testsupport::Run({"xxd", "-p", "-c", "256", file});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, expected + "\n");
  EXPECT_EQ(testsupport::ReadFile(file).size(), 72u + 48u);
  EXPECT_EQ(image.GetHeader().extentCount, 3u);
}

TEST_F(JMDiskImageServer, SocatGetsStoreBytesAndZerosWhileAnotherClientStays) {
  if (!testsupport::HaveProgram("socat")) GTEST_SKIP() << "socat missing";
  ASSERT_EQ(image.Create("rdisk7s3", 512, &store), noErr);
  int first = Connect(image);
  ASSERT_GE(first, 0);
  EXPECT_EQ(Ask(first, 101), AsString(catalog, 512, 512));

  // Mapped, unmapped, the run's last sector, the one after it, the header,
  // a sector past 2^32 (high word on the wire).
  std::string out = Socat(Request(100) + Request(7) + Request(103) + Request(104) + Request(2) +
                          Request((1ull << 32) + 100));
  ASSERT_EQ(out.size(), 6u * 512);
  std::string zeros(512, '\0');
  EXPECT_EQ(out.substr(0, 512), AsString(catalog, 0, 512));
  EXPECT_EQ(out.substr(512, 512), zeros);
  EXPECT_EQ(out.substr(1024, 512), AsString(catalog, 1536, 512));
  EXPECT_EQ(out.substr(1536, 512), zeros);
  EXPECT_EQ(out.substr(2048, 512), AsString(header, 0, 512));
  EXPECT_EQ(out.substr(2560, 512), zeros);

  // Runs in one reply each, beside single requests: a whole run, one
  // reaching past the store's, and the largest a request may ask.
  out = Socat(RunRequest(100, 4) + Request(2) + RunRequest(102, 3) + RunRequest(0, kSectorRunMaxSectors));
  ASSERT_EQ(out.size(), (4u + 1u + 3u + kSectorRunMaxSectors) * 512);
  EXPECT_EQ(out.substr(0, 2048), AsString(catalog, 0, 2048));
  EXPECT_EQ(out.substr(2048, 512), AsString(header, 0, 512));
  EXPECT_EQ(out.substr(2560, 1024), AsString(catalog, 1024, 1024));
  EXPECT_EQ(out.substr(3584, 512), zeros);
  EXPECT_EQ(out.substr(4096 + 2 * 512, 512), AsString(header, 0, 512));
  EXPECT_EQ(out.substr(4096 + 100 * 512, 2048), AsString(catalog, 0, 2048));

  // The first client is still served, and a second socat after it.
  EXPECT_EQ(Ask(first, 2), AsString(header, 0, 512));
  EXPECT_EQ(Socat(Request(102)), AsString(catalog, 1024, 512));
  close(first);
}

TEST_F(JMDiskImageServer, BadConnectionsEndAloneAndStopJoins) {
  ASSERT_EQ(image.Create("rdisk7s3", 512, &store), noErr);
  int steady = Connect(image);
  ASSERT_GE(steady, 0);
  struct Case {
    const char* what;
    std::string sent;
    bool endedByServer;
  } cases[] = {
      {"connect and close", "", false},
      {"short request then close", Request(100).substr(0, 5), false},
      {"request then close before reading", Request(100), false},
      {"request split in two sends", Request(103).substr(0, 3) + Request(103).substr(3), false},
      {"run request cut after its sector", RunRequest(100, 2).substr(0, 9), false},
      {"run of no sectors", RunRequest(100, 0), true},
      {"run past the largest", RunRequest(100, kSectorRunMaxSectors + 1), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int fd = Connect(image);
    ASSERT_GE(fd, 0);
    if (!c.sent.empty()) {
      ASSERT_EQ(send(fd, c.sent.data(), c.sent.size(), MSG_NOSIGNAL), ssize_t(c.sent.size()));
    }
    if (c.endedByServer) {
      char byte;
      EXPECT_LE(recv(fd, &byte, 1, 0), 0) << "no reply, the connection ends";
    }
    close(fd);
    EXPECT_EQ(Ask(steady, 100), AsString(catalog, 0, 512));
  }
  // One client holds half a request, another has never asked: StopServer
  // still returns, and both then see the connection end.
  int waiting = Connect(image);
  ASSERT_GE(waiting, 0);
  ASSERT_EQ(send(waiting, "\0\0\0", 3, MSG_NOSIGNAL), 3);
  EXPECT_TRUE(image.IsServing());
  EXPECT_EQ(image.StopServer(), noErr);
  EXPECT_FALSE(image.IsServing());
  char byte;
  EXPECT_LE(recv(waiting, &byte, 1, 0), 0);  // end of stream, or reset with its bytes unread
  EXPECT_LE(recv(steady, &byte, 1, 0), 0);
  EXPECT_EQ(image.StopServer(), noErr);  // twice is harmless
  close(waiting);
  close(steady);
}

// With no descriptor left for the server, a new connection waits in the
// listening socket while the others are still served; it is taken as soon
// as a descriptor is free again.
TEST_F(JMDiskImageServer, ConnectionsWaitOutARunOutOfDescriptors) {
  ASSERT_EQ(image.Create("rdisk7s3", 512, &store), noErr);
  int steady = Connect(image);
  ASSERT_GE(steady, 0);
  ASSERT_EQ(Ask(steady, 103), AsString(catalog, 1536, 512));  // taken before the run-out
  int late = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(late, 0);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit low = saved;
  low.rlim_cur = 256;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> filler;
  for (int fd; (fd = dup(steady)) >= 0;) filler.push_back(fd);
  ASSERT_EQ(errno, EMFILE);

  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", PlatformPath(image.GetSocketPath()).c_str());
  ASSERT_EQ(connect(late, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  EXPECT_EQ(Ask(steady, 100), AsString(catalog, 0, 512));
  EXPECT_EQ(Ask(steady, 101), AsString(catalog, 512, 512));

  for (int fd : filler) close(fd);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_EQ(Ask(late, 102), AsString(catalog, 1024, 512));
  EXPECT_EQ(image.StopServer(), noErr);
  close(late);
  close(steady);
}

// The server keeps 32 clients at once; one more is closed at once, and
// served once one of the others has gone.
TEST_F(JMDiskImageServer, ClientsPastTheCapAreClosed) {
  ASSERT_EQ(image.Create("rdisk7s3", 512, &store), noErr);
  std::vector<int> clients;
  for (int i = 0; i < 32; ++i) {
    clients.push_back(Connect(image));
    ASSERT_GE(clients.back(), 0);
    ASSERT_EQ(Ask(clients.back(), 100), AsString(catalog, 0, 512)) << i;
  }
  int extra = Connect(image);
  ASSERT_GE(extra, 0);
  EXPECT_EQ(Ask(extra, 100), "");
  close(extra);
  close(clients.back());
  clients.pop_back();
  EXPECT_EQ(Ask(clients.front(), 101), AsString(catalog, 512, 512));  // the server has seen it go
  extra = Connect(image);
  EXPECT_EQ(Ask(extra, 102), AsString(catalog, 1024, 512));
  close(extra);
  EXPECT_EQ(image.StopServer(), noErr);
  for (int fd : clients) close(fd);
}

TEST_F(JMDiskImageServer, ErrorsAreReturned) {
  // A raw name that does not fit the 20-byte field.
  EXPECT_EQ(image.Create("rdisk123456789012", 512, &store), bdNamErr);
  EXPECT_FALSE(image.IsServing());

  // A platform root so long that the socket's address cannot hold it.
  std::string deep = root.path() + "/" + std::string(100, 'd');
  testsupport::MakeDirs(deep);
  setenv("HALVIK_ROOT", deep.c_str(), 1);
  JMDiskImage unbound;
  EXPECT_EQ(unbound.Create("rdisk7s3", 512, &store), bdNamErr);
  EXPECT_FALSE(unbound.IsServing());
  setenv("HALVIK_ROOT", root.path().c_str(), 1);

  // The image file gone: AddExtent says so and the count stays.
  ASSERT_EQ(image.Create("rdisk7s3", 512, &store), noErr);
  ASSERT_EQ(image.AddExtent(2, 1), noErr);
  ASSERT_EQ(unlink(PlatformPath(image.GetImagePath()).c_str()), 0);
  EXPECT_EQ(image.AddExtent(100, 4), fnfErr);
  EXPECT_EQ(image.GetHeader().extentCount, 1u);
}

TEST(JMDiskImageDeviceSize, SparseFiles) {
  testsupport::TempDir dir;
  struct Case {
    const char* size;  // as truncate takes it
    UInt64 bytes;
  } cases[] = {
      {"4G", 4294967296ull},
      {"1536M", 1610612736ull},
      {"1610613436", 1610613436ull},  // not a whole sector
      {"6G", 6442450944ull},
      {"700", 700},
      {"0", 0},
  };
  for (const Case& c : cases) {
    for (UInt32 blockSize : {512u, 4096u}) {
      SCOPED_TRACE(std::string(c.size) + " in blocks of " + std::to_string(blockSize));
      std::string path = dir / "device";
      ASSERT_EQ(testsupport::Run({"truncate", "-s", "0", path}).exitCode, 0);
      ASSERT_EQ(testsupport::Run({"truncate", "-s", c.size, path}).exitCode, 0);
      EXPECT_EQ(JMDiskImage::GetDeviceSize(path.c_str(), blockSize), c.bytes);
    }
  }
  EXPECT_EQ(JMDiskImage::GetDeviceSize((dir / "missing").c_str(), 512), 0u);
}

class JMDiskImagePreview : public testsupport::ImageDiskTest {};

// A raw node moves whole device blocks only: the size comes out exact
// whatever block size the node has and the caller asks in.
TEST_F(JMDiskImagePreview, DeviceSizeOfARawNodeWhateverItsBlockSize) {
  constexpr UInt64 kBytes = (3 << 20) + 4096;
  std::string path = dir / "volume.img";
  testsupport::WriteFile(path, std::vector<UInt8>(kBytes, 0x5A));
  for (UInt32 nodeBlock : {512u, 4096u}) {
    int number = Attach(path, nodeBlock, true);
    ASSERT_NE(number, 0);
    for (UInt32 asked : {512u, 2048u, 4096u}) {
      SCOPED_TRACE(std::to_string(nodeBlock) + "-byte node blocks, asked in " + std::to_string(asked));
      EXPECT_EQ(JMDiskImage::GetDeviceSize(("/dev/rdisk" + std::to_string(number)).c_str(), asked), kBytes);
    }
  }
}

TEST_F(JMDiskImagePreview, LoaderReadsStoreSectorsAndTheDisk) {
  ASSERT_TRUE(InstallDiskImageFramework(root.path()));
  constexpr UInt32 kSectors = 600;
  std::string path = dir / "volume.img";
  testsupport::WriteFile(path, Pattern(kSectors, 0x11));
  int number = Attach(path, 512, true);
  ASSERT_NE(number, 0);
  std::string before = testsupport::Sha256(path);

  JMVirtualRebuild store(nullptr);
  auto header = Pattern(1, 0x40), catalog = Pattern(8, 0x90);
  ASSERT_EQ(store.MapPrimaryHeader(2), noErr);
  ASSERT_EQ(store.WritePrimaryHeader(header.data()), noErr);
  ASSERT_EQ(store.MapFileRange(kHFSCatalogFileID, 300, 8), noErr);
  ASSERT_EQ(store.WriteFileData(kHFSCatalogFileID, catalog.data(), catalog.size()), noErr);
  ASSERT_EQ(store.MapAlternateHeader(kSectors - 2), noErr);

  JMDiskImage image;
  ASSERT_EQ(image.Create(("rdisk" + std::to_string(number)).c_str(), 512, &store), noErr);
  EXPECT_EQ(image.GetHeader().deviceSize, UInt64(kSectors) * 512);  // measured through the raw node
  for (UInt32 i = 0; i < store.CountMapEntries(); i++) {
    UInt64 first = 0, count = 0;
    ASSERT_EQ(store.GetMapEntry(i, &first, &count), noErr);
    ASSERT_EQ(image.AddExtent(first, count), noErr);
  }

  std::unique_ptr<DiskImagePlugInDisk> disk;
  std::string message;
  ASSERT_EQ(DiskImagePlugInDisk::Open(PlatformPath(image.GetImagePath()), &disk, &message), 0) << message;
  ASSERT_EQ(disk->SectorCount64(), kSectors);
  std::vector<UInt8> preview(kSectors * 512);
  UInt64 read = 0;
  const UInt64 requestsBefore = image.RequestsAnswered();
  ASSERT_EQ(disk->Read64(0, kSectors, preview.data(), &read), 0);
  EXPECT_EQ(read, kSectors);
  // The catalog's eight sectors come in one round trip, as each header does.
  EXPECT_EQ(image.RequestsAnswered() - requestsBefore, store.CountMapEntries());
  std::vector<UInt8> expected = Pattern(kSectors, 0x11);
  std::copy(header.begin(), header.end(), expected.begin() + 2 * 512);
  std::copy(catalog.begin(), catalog.end(), expected.begin() + 300 * 512);
  std::fill(expected.begin() + (kSectors - 2) * 512, expected.begin() + (kSectors - 1) * 512, 0);
  EXPECT_TRUE(preview == expected);
  disk.reset();
  EXPECT_EQ(image.StopServer(), noErr);
  EXPECT_EQ(testsupport::Sha256(path), before);
}

}  // namespace
