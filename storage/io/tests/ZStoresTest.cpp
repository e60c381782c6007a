// Stores that hold their bytes: files over descriptors, handle-based memory,
// the null store.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/toolbox/MemoryManager.h"
#include "storage/io/ZBSDFileIO.h"
#include "storage/io/ZHandleIO.h"
#include "storage/io/ZNullIO.h"
#include "tests/fixtures/TestSupport.h"

using testsupport::TempDir;

namespace {

// The answer starts at -1, so a GetInfo that reports success without filling it in cannot pass for
// the 0 or 1 the tests expect. A failed call is recorded but does not stop the test.
IOInfo Info(ZIO* io, OSType selector) {
  IOInfo answer = -1;
  EXPECT_EQ(noErr, io->GetInfo(selector, &answer));
  return answer;
}

// F_GETFD only queries the descriptor table and fails on a closed number. It cannot tell whose
// file the number stands for: once another open() has reused it, it counts as open again.
bool DescriptorIsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

class FileStore : public ::testing::Test {
 protected:
  // Names run f0, f1, ... within one test, because the fixture and its counter are built anew for
  // each. A test may therefore find its first file again as "f0".
  std::string MakeFile(const std::string& text) {
    std::string path = fDir / ("f" + std::to_string(fCount++));
    testsupport::WriteFile(path, text);
    return path;
  }
  TempDir fDir;
  int fCount = 0;
};

// The access mode of the descriptor decides: SetWritable(true) cannot lift O_RDONLY. The two
// refusals differ, wPrErr for a write and wrPermErr for a length change.
TEST_F(FileStore, ReadOnlyDescriptorMakesAReadOnlyStore) {
  int fd = open(MakeFile("hello").c_str(), O_RDONLY);
  ZBSDFileIORef io(fd, true);
  EXPECT_FALSE(io->IsWritable());
  io->SetWritable(true);
  EXPECT_FALSE(io->IsWritable());
  EXPECT_EQ(0, Info(io, kIOInfoLengthSettable));
  EXPECT_EQ(fd, Info(io, kIOInfoRefNum));
  // 99 is a value no call here would produce, so the 0 below shows that the failing write itself
  // cleared the count.
  UInt32 moved = 99;
  EXPECT_EQ(wPrErr, io->Write("x", 1, &moved));
  EXPECT_EQ(0u, moved);
  EXPECT_EQ(wrPermErr, io->SetLength(2));
  EXPECT_EQ(5u, io->GetLength());
}

TEST_F(FileStore, WritableDescriptorReadsWritesAndTruncates) {
  int fd = open(MakeFile("0123456789").c_str(), O_RDWR);
  ZBSDFileIORef io(fd, true);
  EXPECT_TRUE(io->IsWritable());
  EXPECT_TRUE(io->IsOpen());
  EXPECT_EQ(1, Info(io, kIOInfoLengthSettable));

  char buf[8] = {};
  UInt32 moved = 0;
  // A short read in the middle succeeds with the short count.
  EXPECT_EQ(noErr, io->ReadAt(buf, 6, 8, &moved));
  // Ten bytes less the six skipped leave four. The position moves by what was read, to 10, not by
  // the eight asked for.
  EXPECT_EQ(4u, moved);
  EXPECT_EQ(10u, io->GetPosition());
  // At the end: end of file, nothing moved.
  moved = 99;
  EXPECT_EQ(eofErr, io->Read(buf, 8, &moved));
  EXPECT_EQ(0u, moved);
  // Seeking to 11 in a 10-byte file is refused, while the WriteAt below may start past the end:
  // two bytes at 12 make the length 14 and leave the position there.
  EXPECT_EQ(eofErr, io->SetPosition(11));
  EXPECT_EQ(10u, io->GetPosition());  // the descriptor did not move

  EXPECT_EQ(noErr, io->WriteAt("AB", 12, 2, &moved));
  EXPECT_EQ(14u, io->GetLength());
  EXPECT_EQ(noErr, io->SetLength(4));
  EXPECT_EQ(4u, io->GetPosition());  // pulled back from past the end
  EXPECT_EQ(noErr, io->Flush());
  // Reading the file by its path checks what the writes and the truncation did to the file itself,
  // independently of the store's own view.
  std::vector<uint8_t> onDisk = testsupport::ReadFile(fDir / "f0");
  EXPECT_EQ("0123", std::string(onDisk.begin(), onDisk.end()));
  // 0x80000000 is 2^31, one more than a signed 32-bit length can hold. The refusal comes before
  // any change, so the four bytes stay.
  EXPECT_EQ(dskFulErr, io->SetLength(0x80000000ULL));
  EXPECT_EQ(4u, io->GetLength());
}

// IsOpen() answers for ownership, not for usability: the clone has the same descriptor number and
// may write, yet says false. In this test the clone goes first, so the owner's release is what
// closes the descriptor.
TEST_F(FileStore, CloneSharesTheDescriptorAndOnlyTheOwnerClosesIt) {
  int fd = open(MakeFile("abc").c_str(), O_RDWR);
  ZBSDFileIO* owner = new ZBSDFileIO(fd, true);
  ZIO* copy = nullptr;
  ASSERT_EQ(noErr, owner->Clone(&copy, false));
  auto* clone = static_cast<ZBSDFileIO*>(copy);
  EXPECT_EQ(fd, clone->GetDescriptor());
  EXPECT_TRUE(clone->IsWritable());
  EXPECT_FALSE(clone->IsOpen());  // it does not own the descriptor
  copy->Release();
  EXPECT_TRUE(DescriptorIsOpen(fd));
  owner->Release();
  EXPECT_FALSE(DescriptorIsOpen(fd));
}

// The number a closed descriptor frees is the next one open() hands out: a
// store still using it would then read and write another file.
TEST_F(FileStore, ClosingACloneOrItsSourceLeavesTheOtherOnItsOwnFile) {
  struct Case {
    const char* name;
    bool cloneGoesFirst;
    bool byClose;  // Close(), else the last Release
  };
  const Case cases[] = {
      {"clone closed first", true, true},
      {"clone released first", true, false},
      {"source closed first", false, true},
      {"source released first", false, false},
  };
  // Each round gives source and clone one descriptor, drops one of them, opens a second file, then
  // writes through the survivor. The new paths per round keep one case's edits out of the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = MakeFile("source");
    std::string otherPath = MakeFile("other!");
    int fd = open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ZBSDFileIO* source = new ZBSDFileIO(fd, true);
    ZIO* clone = nullptr;
    ASSERT_EQ(noErr, source->Clone(&clone, false));
    ZIO* first = c.cloneGoesFirst ? clone : source;
    ZIO* survivor = c.cloneGoesFirst ? static_cast<ZIO*>(source) : clone;
    if (c.byClose) {
      EXPECT_EQ(noErr, first->Close());
      // Closing counts per store: the second call fails although the other store still holds the
      // descriptor open.
      EXPECT_EQ(fnOpnErr, first->Close());
    }
    // This release also follows an explicit Close() in two of the cases, and must not then give up
    // the descriptor a second time on the survivor's behalf.
    first->Release();

    // Had the number been freed, this open would get it.
    int other = open(otherPath.c_str(), O_RDWR);
    ASSERT_GE(other, 0);
    EXPECT_NE(fd, other);
    UInt32 moved = 0;
    // One byte turns "source" into "Source". If the survivor's number now led to the other file,
    // the read back would differ and "other!" would be damaged, which the last check of the round
    // looks for.
    ASSERT_EQ(noErr, survivor->WriteAt("S", 0, 1, &moved));
    char buf[6] = {};
    ASSERT_EQ(noErr, survivor->ReadAt(buf, 0, 6, &moved));
    EXPECT_EQ("Source", std::string(buf, 6));
    survivor->Release();
    // The last holder closes it.
    EXPECT_FALSE(DescriptorIsOpen(fd));
    EXPECT_TRUE(DescriptorIsOpen(other));
    close(other);
    std::vector<uint8_t> untouched = testsupport::ReadFile(otherPath);
    EXPECT_EQ("other!", std::string(untouched.begin(), untouched.end()));
  }
}

// Borrowing passes on to clones: closing the clone succeeds but only ends the clone's own use. The
// lender's number stays valid, as the read of 'c' at offset 2 shows.
TEST_F(FileStore, ACloneOfABorrowingStoreNeverClosesTheLendersDescriptor) {
  int fd = open(MakeFile("abc").c_str(), O_RDONLY);
  ZBSDFileIORef io(fd, false);
  ZIO* copy = nullptr;
  ASSERT_EQ(noErr, io->Clone(&copy, false));
  // The false here means that the reference takes over the one Clone() handed out instead of
  // adding its own. In the ZBSDFileIORef above, false means that the descriptor is borrowed.
  ZIORef clone(copy, false);
  EXPECT_EQ(noErr, clone->Close());
  EXPECT_TRUE(DescriptorIsOpen(fd));
  char c = 0;
  UInt32 moved = 0;
  EXPECT_EQ(noErr, io->ReadAt(&c, 2, 1, &moved));
  EXPECT_EQ('c', c);
  EXPECT_EQ(noErr, io->Close());  // the store it was lent to still closes it
  EXPECT_FALSE(DescriptorIsOpen(fd));
}

// Not owning a descriptor matters only when the store is released. An explicit Close() closes it
// regardless.
TEST_F(FileStore, BorrowedDescriptorStaysOpenAndCloseClosesAnyway) {
  int fd = open(MakeFile("abc").c_str(), O_RDONLY);
  { ZBSDFileIORef io(fd, false); }
  EXPECT_TRUE(DescriptorIsOpen(fd));
  ZBSDFileIORef io(fd, false);
  EXPECT_EQ(noErr, io->Close());
  EXPECT_FALSE(DescriptorIsOpen(fd));
  // Forgetting the number keeps later calls off a descriptor that open() may since have given to
  // another file. From then on reads fail with nothing moved and the length is 0.
  EXPECT_EQ(-1, io->GetDescriptor());
  EXPECT_EQ(fnOpnErr, io->Close());
  char c;
  UInt32 moved = 99;
  EXPECT_EQ(fnOpnErr, io->Read(&c, 1, &moved));
  EXPECT_EQ(0u, moved);
  EXPECT_EQ(0u, io->GetLength());
}

// A block device has no size in its stat data, so its length has to be found by seeking to the
// end. That moves the shared offset, which must be put back. Loop devices need root and losetup,
// hence the skips.
TEST_F(FileStore, DeviceNodeLengthComesFromSeekingAndLeavesTheOffset) {
  if (!testsupport::IsRoot() || !testsupport::HaveProgram("losetup")) GTEST_SKIP();
  std::string image = fDir / "dev.img";
  std::vector<uint8_t> bytes(3 << 20, 0x5A);
  testsupport::WriteFile(image, bytes);
  auto r = testsupport::Run({"losetup", "-f", "--show", image});
  if (r.exitCode != 0) GTEST_SKIP() << "no loop device: " << r.err;
  // losetup prints the device's name followed by a newline, which must not become part of the
  // path.
  std::string dev = r.out.substr(0, r.out.find('\n'));
  // The destructor detaches the device even when a failed ASSERT leaves the test early. Being
  // declared before the store, this object is destroyed after it, when the store has already
  // closed the device.
  struct Detach {
    std::string dev;
    ~Detach() { testsupport::Run({"losetup", "-d", dev}); }
  } detach{dev};

  int fd = open(dev.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // An offset that is neither the start nor the end shows up a length query that leaves the
  // descriptor at either.
  ASSERT_EQ(4096, lseek(fd, 4096, SEEK_SET));
  ZBSDFileIORef io(fd, true);
  EXPECT_EQ(UInt64(3 << 20), io->GetLength());
  EXPECT_EQ(4096u, io->GetPosition());
}

TEST(HandleStore, GrowsOnWriteAndReadsWhatThereIsPastTheEnd) {
  ZHandleIORef io(0);
  EXPECT_TRUE(io->IsWritable());
  EXPECT_EQ(0u, io->GetLength());
  UInt32 moved = 0;
  EXPECT_EQ(noErr, io->WriteAt("abcdef", 0, 6, &moved));
  EXPECT_EQ(6u, io->GetLength());
  char buf[10] = {};
  // Unlike the file store, which calls a short read in the middle a success, this one answers end
  // of file together with the four bytes from 2 to 5.
  EXPECT_EQ(eofErr, io->ReadAt(buf, 2, 10, &moved));
  EXPECT_EQ(4u, moved);
  EXPECT_EQ(0, std::memcmp(buf, "cdef", 4));
  EXPECT_EQ(6u, io->GetPosition());
  EXPECT_EQ(paramErr, io->ReadAt(nullptr, 0, 1, &moved));

  // Shrinking keeps the storage: growing again shows its bytes; storage
  // never written reads as zeros.
  EXPECT_EQ(noErr, io->SetLength(2));
  EXPECT_EQ(noErr, io->SetLength(8));
  EXPECT_EQ(noErr, io->ReadAt(buf, 0, 8, &moved));
  // Bytes 2 to 5 return from the kept storage, while 6 and 7 were never written and so read as
  // zeros.
  EXPECT_EQ(0, std::memcmp(buf, "abcdef\0\0", 8));
}

TEST(HandleStore, ReserveRoundsUpPast512) {
  ZHandleIORef io(600);
  // The constructor's number is a capacity, taken as given, and not a length.
  EXPECT_EQ(600u, io->GetCapacity());
  EXPECT_EQ(noErr, io->Reserve(1000));
  EXPECT_EQ(1504u, io->GetCapacity());
  EXPECT_EQ(1504, GetHandleSize(io->GetHandle()));
  // 1200 already fits in 1504, so nothing is reallocated and the capacity neither grows nor
  // shrinks.
  EXPECT_EQ(noErr, io->Reserve(1200));
  EXPECT_EQ(1504u, io->GetCapacity());
}

// Growing a little at a time moves the block a bounded number of times:
// each growth adds at least half the capacity, and storage the length
// reaches for the first time reads as zeros.
TEST(HandleStore, GrowsGeometricallyAndShowsNewStorageZeroed) {
  ZHandleIORef io(0);
  UInt32 moved = 0;
  std::vector<UInt8> chunk(1000, 0xA5);
  std::vector<UInt32> capacities;
  for (UInt32 at = 0; at < (4u << 20); at += UInt32(chunk.size())) {
    ASSERT_EQ(noErr, io->WriteAt(chunk.data(), at, UInt32(chunk.size()), &moved));
    // Only changes are noted, so the list has one entry per growth, however many writes fit in
    // between.
    if (capacities.empty() || capacities.back() != io->GetCapacity()) capacities.push_back(io->GetCapacity());
  }
  for (size_t i = 1; i < capacities.size(); i++)
    EXPECT_GE(UInt64(capacities[i]), UInt64(capacities[i - 1]) * 3 / 2) << "growth " << i;
  // Starting from at least 1000 bytes and growing by half each time, about 22 entries reach the
  // final 4,195,000 bytes. Growing just enough for each write would give 4195.
  EXPECT_LT(capacities.size(), 40u);

  // Reserved storage is not the store's yet: lengthening shows zeros.
  const UInt64 length = io->GetLength();
  // One byte more than the capacity forces a growth, so the range read below includes storage that
  // has just been added.
  ASSERT_EQ(noErr, io->Reserve(io->GetCapacity() + 1));
  ASSERT_EQ(noErr, io->SetLength(io->GetCapacity()));
  // The 0xFF fill makes sure that the zeros come from the store and not from the vector.
  std::vector<UInt8> tail(size_t(io->GetLength() - length), 0xFF);
  ASSERT_EQ(noErr, io->ReadAt(tail.data(), length, UInt32(tail.size()), &moved));
  EXPECT_EQ(tail, std::vector<UInt8>(tail.size(), 0));

  // A clone holds the same bytes.
  ZIO* copy = nullptr;
  ASSERT_EQ(noErr, io->Clone(&copy, false));
  ZIORef held(copy, false);
  std::vector<UInt8> a(size_t(io->GetLength())), b(a.size());
  ASSERT_EQ(noErr, io->ReadAt(a.data(), 0, UInt32(a.size()), &moved));
  ASSERT_EQ(noErr, copy->ReadAt(b.data(), 0, UInt32(b.size()), &moved));
  EXPECT_EQ(a, b);
}

TEST(HandleStore, LengthLimitIsTwoGigabytes) {
  ZHandleIORef io(16);
  // 2^31 + 1 is one byte over the limit. It is refused on its size alone, before any storage is
  // sought.
  EXPECT_EQ(dskFulErr, io->SetLength(0x80000001ULL));
  EXPECT_EQ(0u, io->GetLength());
}

TEST(HandleStore, AllocationFailuresAreReported) {
  ZHandleIORef io(16);
  UInt32 moved = 0;
  ASSERT_EQ(noErr, io->WriteAt("0123456789abcdef", 0, 16, &moved));
  // A countdown of 1 makes the next allocation fail, and 0 switches the failures off. It is armed
  // again before the write.
  SetMemoryFailureCountdown(1);
  EXPECT_EQ(memFullErr, io->SetLength(4096));
  EXPECT_EQ(16u, io->GetLength());
  SetMemoryFailureCountdown(1);
  moved = 99;
  // A write that cannot grow the store reports dskFulErr where SetLength reports memFullErr. With
  // 16 bytes of room, only the 'X' at offset 15 is stored.
  EXPECT_EQ(dskFulErr, io->WriteAt("XYZ", 15, 3, &moved));
  EXPECT_EQ(1u, moved);  // what fit before the end
  SetMemoryFailureCountdown(0);
  char buf[16];
  EXPECT_EQ(noErr, io->ReadAt(buf, 0, 16, &moved));
  EXPECT_EQ(0, std::memcmp(buf, "0123456789abcdeX", 16));
}

TEST(HandleStore, CloneOwnsACopyOfTheBytes) {
  // The inner block releases both stores before the count is taken again, so a handle left behind
  // by either, or by the failed clone, would show.
  long handlesBefore = LiveHandleCount();
  {
    ZHandleIORef io(0);
    UInt32 moved = 0;
    ASSERT_EQ(noErr, io->WriteAt("source", 0, 6, &moved));
    ZIO* copy = nullptr;
    ASSERT_EQ(noErr, io->Clone(&copy, false));
    ZIORef held(copy, false);
    auto* clone = static_cast<ZHandleIO*>(copy);
    EXPECT_NE(io->GetHandle(), clone->GetHandle());
    EXPECT_EQ(6u, clone->GetLength());
    EXPECT_EQ(io->GetCapacity(), clone->GetCapacity());
    ASSERT_EQ(noErr, clone->WriteAt("C", 0, 1, &moved));
    char buf[6];
    ASSERT_EQ(noErr, io->ReadAt(buf, 0, 6, &moved));
    EXPECT_EQ(0, std::memcmp(buf, "source", 6));
    ASSERT_EQ(noErr, clone->ReadAt(buf, 0, 6, &moved));
    EXPECT_EQ(0, std::memcmp(buf, "Cource", 6));

    SetMemoryFailureCountdown(1);
    // A non-null start value shows that the failing Clone() sets the result to null. The first
    // clone is still held by its own reference, so reusing the variable loses nothing.
    copy = reinterpret_cast<ZIO*>(1);
    EXPECT_EQ(memFullErr, io->Clone(&copy, false));
    EXPECT_EQ(nullptr, copy);
    SetMemoryFailureCountdown(0);
  }
  EXPECT_EQ(handlesBefore, LiveHandleCount());
}

TEST(HandleStore, BorrowedHandleIsNotDisposed) {
  Handle h = NewHandle(40);
  std::memcpy(*h, "borrowed", 8);
  {
    ZHandleIORef io(0);
    // The second argument is the length. The capacity comes from the handle's own size, 40, so the
    // eight bytes already there stay out of reach until SetLength(8) reveals them, not zeroed.
    io->SetHandle(h, 0);
    EXPECT_EQ(40u, io->GetCapacity());
    EXPECT_EQ(0u, io->GetLength());
    EXPECT_EQ(noErr, io->SetLength(8));
    char buf[8];
    UInt32 moved = 0;
    EXPECT_EQ(noErr, io->ReadAt(buf, 0, 8, &moved));
    EXPECT_EQ(0, std::memcmp(buf, "borrowed", 8));
  }
  // The caller still owns the handle after the store has gone and has to dispose of it.
  EXPECT_TRUE(IsValidHandle(h));
  DisposeHandle(h);
}

// The store starts out read-only and refuses writes with opWrErr. Once writable it counts and
// discards the bytes, and its position still advances by them.
TEST(NullStore, HasNoBytesAndSinksWritesOnlyWhenWritable) {
  ZIORef io(new ZNullIO(), false);
  EXPECT_EQ(0u, io->GetLength());
  EXPECT_EQ(kIOErrFixedLength, io->SetLength(1));
  char c;
  UInt32 moved = 99;
  EXPECT_EQ(eofErr, io->Read(&c, 1, &moved));
  EXPECT_EQ(0u, moved);
  EXPECT_EQ(opWrErr, io->Write("abc", 3, &moved));
  EXPECT_EQ(0u, moved);
  io->SetWritable(true);
  EXPECT_EQ(noErr, io->Write("abc", 3, &moved));
  EXPECT_EQ(3u, moved);
  EXPECT_EQ(3u, io->GetPosition());
  EXPECT_EQ(noErr, io->Flush());
}

}  // namespace
