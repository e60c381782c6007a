// The file store's system calls: one positioned call per transfer, the
// length asked only where the rules need it, and the descriptor's own offset
// kept for code that uses the descriptor directly.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/posix/PosixRoute.h"
#include "platform/posix/PosixSeam.h"
#include "storage/io/ZBSDFileIO.h"
#include "storage/io/ZChunkedIO.h"
#include "storage/io/ZChunkedWithOffsetIO.h"
#include "storage/io/ZHandleIO.h"
#include "storage/io/ZMultiRangeIO.h"
#include "storage/io/ZUsesProxyIO.h"
#include "tests/fixtures/TestSupport.h"

namespace {

// Serves "/counted/NAME" from a real folder and counts the calls that reach
// each descriptor.
class CountingRoute : public seam::Route {
 public:
  explicit CountingRoute(std::string folder) : fFolder(std::move(folder)) { seam::AddRoute(this); }
  ~CountingRoute() override { seam::RemoveRoute(this); }

  bool Serves(const char* path) const override { return std::strncmp(path, "/counted/", 9) == 0; }
  int Open(const char* path, int flags, mode_t mode) override {
    return ::open((fFolder + "/" + (path + 9)).c_str(), flags, mode);
  }
  ssize_t Read(int fd, void* b, size_t n) override { return reads++, ::read(fd, b, n); }
  ssize_t Write(int fd, const void* b, size_t n) override { return writes++, ::write(fd, b, n); }
  ssize_t Pread(int fd, void* b, size_t n, off_t at) override {
    return preads++, ::pread(fd, b, n, at);
  }
  ssize_t Pwrite(int fd, const void* b, size_t n, off_t at) override {
    return pwrites++, ::pwrite(fd, b, n, at);
  }
  off_t Lseek(int fd, off_t at, int whence) override { return lseeks++, ::lseek(fd, at, whence); }
  int Fstat(int fd, struct stat* st) override { return fstats++, ::fstat(fd, st); }
  int Fsync(int fd) override { return syncs++, ::fdatasync(fd); }
  int Ftruncate(int fd, off_t n) override { return truncates++, ::ftruncate(fd, n); }
  int Fadvise(int, off_t at, off_t n, int advice) override {
    advised.push_back({long(at), long(n), advice});
    return 0;
  }

  void Reset() { reads = writes = preads = pwrites = lseeks = fstats = syncs = truncates = 0; }
  int Total() const { return reads + writes + preads + pwrites + lseeks + fstats + syncs + truncates; }

  int reads = 0, writes = 0, preads = 0, pwrites = 0, lseeks = 0, fstats = 0, syncs = 0,
      truncates = 0;
  std::vector<std::vector<long>> advised;  // offset, length, advice

 private:
  std::string fFolder;
};

class FileStoreCalls : public ::testing::Test {
 protected:
  // A counted file of `size` bytes, byte i = i & 0xFF, opened with `flags`.
  int OpenCounted(const std::string& name, size_t size, int flags = O_RDWR) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; i++) bytes[i] = uint8_t(i);
    testsupport::WriteFile(fDir / name, bytes);
    int fd = seam::open(("/counted/" + name).c_str(), flags);
    EXPECT_GE(fd, 0);
    return fd;
  }
  off_t Offset(int fd) { return ::lseek(fd, 0, SEEK_CUR); }

  testsupport::TempDir fDir;
  CountingRoute fRoute{fDir.path()};
};

TEST_F(FileStoreCalls, EachTransferIsOnePositionedCall) {
  ZIORef file(new ZBSDFileIO(OpenCounted("a", 64 * 1024), true), false);
  ZChunkedIORef chunked(file, 4096);
  std::vector<uint8_t> buf(8192);
  UInt32 moved = 0;

  fRoute.Reset();
  for (UInt64 chunk = 0; chunk < 16; chunk += 2) {
    ASSERT_EQ(noErr, chunked->ReadChunks(buf.data(), chunk, 2, &moved, 0));
    ASSERT_EQ(2u, moved);
    ASSERT_EQ(uint8_t(chunk * 4096 + 5), buf[5]);
  }
  EXPECT_EQ(8, fRoute.preads);
  EXPECT_EQ(8, fRoute.Total());

  fRoute.Reset();
  ASSERT_EQ(noErr, file->ReadAt(buf.data(), 100, 50, &moved));
  ASSERT_EQ(noErr, file->Read(buf.data(), 50, &moved));
  EXPECT_EQ(uint8_t(150), buf[0]);
  EXPECT_EQ(200u, file->GetPosition());
  ASSERT_EQ(noErr, file->WriteAt("xyz", 1000, 3, &moved));
  ASSERT_EQ(noErr, file->Write("!", 1, &moved));
  EXPECT_EQ(1004u, file->GetPosition());
  EXPECT_EQ(4, fRoute.Total());
  EXPECT_EQ(2, fRoute.preads);
  EXPECT_EQ(2, fRoute.pwrites);
}

TEST_F(FileStoreCalls, EndOfFileRulesAskTheLengthOnlyWhenNothingMoved) {
  ZBSDFileIORef io(OpenCounted("b", 100), true);
  char buf[64];
  UInt32 moved = 99;
  ASSERT_EQ(noErr, io->SetPosition(30));

  fRoute.Reset();
  // A short read in the middle: the short count, no length asked.
  EXPECT_EQ(noErr, io->ReadAt(buf, 80, 64, &moved));
  EXPECT_EQ(20u, moved);
  EXPECT_EQ(100u, io->GetPosition());
  EXPECT_EQ(0, fRoute.fstats);

  ASSERT_EQ(noErr, io->SetPosition(30));
  // Past the end: end of file and the position stays.
  EXPECT_EQ(eofErr, io->ReadAt(buf, 101, 1, &moved));
  EXPECT_EQ(0u, moved);
  EXPECT_EQ(30u, io->GetPosition());
  // At the end: end of file and the position moves there.
  EXPECT_EQ(eofErr, io->ReadAt(buf, 100, 1, &moved));
  EXPECT_EQ(100u, io->GetPosition());
  EXPECT_EQ(eofErr, io->Read(buf, 1, &moved));
  EXPECT_EQ(0u, moved);

  // The chunked view clamps its own position to the length as before.
  ZChunkedIORef chunked(io, 64);
  ASSERT_EQ(noErr, chunked->SetPosition(64));
  EXPECT_EQ(eofErr, chunked->ReadChunks(buf, 2, 1, &moved, 0));
  EXPECT_EQ(0u, moved);
  EXPECT_EQ(100u, chunked->GetPosition());
  ASSERT_EQ(noErr, chunked->SetPosition(64));
  EXPECT_EQ(noErr, chunked->ReadChunks(buf, 1, 1, &moved, 0));
  EXPECT_EQ(0u, moved);  // 36 bytes: no whole chunk
  EXPECT_EQ(100u, chunked->GetPosition());
}

TEST_F(FileStoreCalls, AForwardingStoreReadsFirstAndKeepsTheEndRules) {
  ZBSDFileIORef file(OpenCounted("f", 100), true);
  ZUsesProxyIORef io(file);
  const struct {
    UInt64 at;
    UInt32 count;
    OSErr err;
    UInt32 moved;
    UInt64 position;  // afterwards; the read starts from 30
    bool asksLength;
  } cases[] = {
      {10, 20, noErr, 20, 30, false},   // inside: only the read
      {80, 64, noErr, 20, 100, false},  // a short read stops at the end
      {100, 1, eofErr, 0, 100, true},   // at the end: the position moves there
      {101, 1, eofErr, 0, 100, true},   // past the end: clamped to the end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    ASSERT_EQ(noErr, io->SetPosition(30));
    char buf[64] = {};
    UInt32 moved = 99;
    fRoute.Reset();
    EXPECT_EQ(c.err, io->ReadAt(buf, c.at, c.count, &moved));
    EXPECT_EQ(c.moved, moved);
    EXPECT_EQ(c.position, io->GetPosition());
    EXPECT_EQ(c.asksLength, fRoute.fstats > 0);
    EXPECT_EQ(1, fRoute.preads);
    if (c.moved) {
      EXPECT_EQ(char(c.at), buf[0]);
    }
  }
}

TEST_F(FileStoreCalls, WritesPastTheEndGrowThroughSetLength) {
  int fd = OpenCounted("c", 10);
  ZBSDFileIORef io(fd, true);
  UInt32 moved = 99;
  EXPECT_EQ(dskFulErr, io->WriteAt("x", ZBSDFileIO::kMaxLength, 1, &moved));
  EXPECT_EQ(0u, moved);
  EXPECT_EQ(10u, io->GetLength());

  fRoute.Reset();
  ASSERT_EQ(noErr, io->WriteAt("AB", 20, 2, &moved));
  EXPECT_EQ(1, fRoute.truncates);
  EXPECT_EQ(22u, io->GetPosition());

  // Someone else cuts the file short: a write where the end used to be
  // still lands there, and the gap reads as zeros.
  ASSERT_EQ(0, ::ftruncate(fd, 4));
  fRoute.Reset();
  ASSERT_EQ(noErr, io->WriteAt("C", 12, 1, &moved));
  EXPECT_EQ(1u, moved);
  EXPECT_EQ(13u, io->GetLength());
  std::vector<uint8_t> onDisk = testsupport::ReadFile(fDir / "c");
  std::vector<uint8_t> want = {0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 'C'};
  EXPECT_EQ(want, onDisk);
}

TEST_F(FileStoreCalls, TheDescriptorOffsetFollowsThePositionWhenHandedOut) {
  int fd = OpenCounted("d", 100);
  ASSERT_EQ(7, ::lseek(fd, 7, SEEK_SET));
  {
    ZBSDFileIORef io(fd, false);
    EXPECT_EQ(7u, io->GetPosition());
    char buf[10];
    UInt32 moved = 0;
    ASSERT_EQ(noErr, io->Read(buf, 10, &moved));
    EXPECT_EQ(7, buf[0]);
    EXPECT_EQ(fd, io->GetDescriptor());
    EXPECT_EQ(17, Offset(fd));
    ASSERT_EQ(noErr, io->ReadAt(buf, 50, 10, &moved));
    IOInfo ref = 0;
    ASSERT_EQ(noErr, io->GetInfo(kIOInfoRefNum, &ref));
    EXPECT_EQ(60, Offset(fd));
    ASSERT_EQ(noErr, io->SetPosition(33));

    // A clone starts where its source is and then goes its own way.
    ZIO* copy = nullptr;
    ASSERT_EQ(noErr, io->Clone(&copy, false));
    ZIORef clone(copy, false);
    ASSERT_EQ(noErr, clone->Read(buf, 2, &moved));
    EXPECT_EQ(33, buf[0]);
    EXPECT_EQ(35u, clone->GetPosition());
    EXPECT_EQ(33u, io->GetPosition());
  }
  // A borrowed descriptor goes back at the position it reached.
  EXPECT_EQ(33, Offset(fd));
  ::close(fd);
}

// Read-ahead advice goes to the descriptor under a chain of views, for the
// whole file; a store without a descriptor takes none.
TEST_F(FileStoreCalls, SequentialAdviceReachesTheDescriptorUnderAChain) {
  ZIORef file(new ZBSDFileIO(OpenCounted("f", 8192), true), false);
  ZChunkedIORef chunked(file, 512);
  const IORange range{512, 4096};
  ZMultiRangeIO* view = nullptr;
  ASSERT_EQ(noErr, ZMultiRangeIO::Create(&view, chunked, 1, &range));
  ZIORef viewRef(view, false);
  AdviseSequentialReads(view);
  EXPECT_EQ(fRoute.advised, (std::vector<std::vector<long>>{{0, 0, POSIX_FADV_SEQUENTIAL}}));
  ZHandleIORef memory(0);
  AdviseSequentialReads(memory);
  AdviseSequentialReads(nullptr);
  EXPECT_EQ(fRoute.advised.size(), 1u);
}

// A hint that bytes will be read soon reaches the descriptor where a window
// onto the file would read them, cut at the window's end; an empty range
// (which the system would take for the whole file), a range past the
// window and a store that maps positions its own way pass none on.
TEST_F(FileStoreCalls, ReadHintsReachTheDescriptorWhereTheViewReads) {
  ZIORef file(new ZBSDFileIO(OpenCounted("h", 8192), true), false);
  ZChunkedWithOffsetIORef window(file, 512, 8, 1024);
  fRoute.Reset();
  window->WillRead(512, 1024);
  window->WillRead(3584, 4096);
  window->WillRead(4096, 512);
  window->WillRead(0, 0);
  ZChunkedIORef chunked(file, 512);
  chunked->WillRead(0, 512);
  EXPECT_EQ(fRoute.advised, (std::vector<std::vector<long>>{{1536, 1024, POSIX_FADV_WILLNEED},
                                                            {4608, 512, POSIX_FADV_WILLNEED}}));
  EXPECT_EQ(fRoute.Total(), 0) << "a hint moves no bytes";
}

TEST_F(FileStoreCalls, AppendingDescriptorsWriteAtTheEnd) {
  ZBSDFileIORef io(OpenCounted("e", 10, O_RDWR | O_APPEND), true);
  UInt32 moved = 0;
  ASSERT_EQ(noErr, io->SetPosition(2));
  ASSERT_EQ(noErr, io->Write("Z", 1, &moved));
  EXPECT_EQ(11u, io->GetPosition());
  EXPECT_EQ(11u, io->GetLength());
  char buf[4];
  ASSERT_EQ(noErr, io->ReadAt(buf, 1, 4, &moved));
  EXPECT_EQ(1, buf[0]);
  EXPECT_EQ(5u, io->GetPosition());
}

TEST_F(FileStoreCalls, FlushReachesTheMedium) {
  ZBSDFileIORef io(OpenCounted("f", 10), true);
  fRoute.Reset();
  EXPECT_EQ(noErr, io->Flush());
  EXPECT_EQ(1, fRoute.syncs);
}

}  // namespace
