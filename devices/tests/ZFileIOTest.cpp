// The File Manager byte store: random runs against a byte vector on data
// and resource forks, read-only forks, the resource header copy, shared
// reference numbers and forks too long for the parameter-block offsets.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "devices/ZFileIO.h"
#include "platform/files/Files.h"
#include "tests/fixtures/TestSupport.h"

namespace {

FSRef RefOf(const std::string& path) {
  FSRef ref{};
  EXPECT_EQ(noErr, FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr)) << path;
  return ref;
}

// The name record stays empty for the data fork, since a zero-length fork name selects it; only a
// resource fork asks the File Manager for its name. A failed open is recorded and the test runs
// on.
FSIORefNum OpenFork(const std::string& path, bool resourceFork, SInt8 permission) {
  FSRef ref = RefOf(path);
  HFSUniStr255 name{};
  if (resourceFork) FSGetResourceForkName(&name);
  FSIORefNum refNum = 0;
  EXPECT_EQ(noErr, FSOpenFork(&ref, name.length, name.unicode, permission, &refNum)) << path;
  return refNum;
}

// Asks the File Manager itself, not a ZFileIO, so the tests can see whether a store really closed
// a reference number.
bool ForkIsOpen(FSIORefNum refNum) {
  return FSGetForkCBInfo(refNum, 0, nullptr, nullptr, nullptr, nullptr, nullptr) == noErr;
}

// Reads the whole fork from its start without going through the store, so the result shows what
// the fork holds even where the store would answer from its header copy. An empty fork yields an
// empty vector and no read.
std::vector<UInt8> ForkBytes(FSIORefNum refNum) {
  SInt64 size = 0;
  EXPECT_EQ(noErr, FSGetForkSize(refNum, &size));
  std::vector<UInt8> bytes(static_cast<size_t>(size));
  ByteCount moved = 0;
  if (size > 0) {
    EXPECT_EQ(noErr, FSReadFork(refNum, fsFromStart, 0, bytes.size(), bytes.data(), &moved));
  }
  return bytes;
}

class FileStore : public ::testing::Test {
 protected:
  std::string MakeFile(const std::string& data) {
    std::string path = fDir / ("f" + std::to_string(fCount++));
    testsupport::WriteFile(path, data);
    return path;
  }
  testsupport::TempDir fDir;
  int fCount = 0;
};

// ---- the random run ------------------------------------------------------

class StoreRun {
 public:
  // Takes over the open fork and closes it with the store. The fork must be empty here, since the
  // model fBytes starts empty; the seed makes a failing run repeatable.
  StoreRun(FSIORefNum refNum, bool resourceFork, uint64_t seed) : fStore(refNum, true), fRsrc(resourceFork), fRng(seed) {}

  // The ASSERTs in Op only return from Op, so the loop looks for a recorded failure itself and
  // stops before the model and the fork drift further apart.
  void Go(int ops) {
    for (int i = 0; i < ops && !::testing::Test::HasFailure(); i++) Op();
    if (::testing::Test::HasFailure()) return;
    // What the fork holds, past the store's header copy.
    EXPECT_EQ(fBytes, ForkBytes(fStore->GetRefNum()));
  }

 private:
  // An empty range answers 0, as the modulo would otherwise divide by zero.
  UInt64 Rand(UInt64 n) { return n ? fRng() % n : 0; }
  std::vector<UInt8> RandomBytes(size_t n) {
    std::vector<UInt8> b(n);
    for (auto& x : b) x = UInt8(fRng());
    return b;
  }

  // What a read shows: the fork, with the header copy over its first bytes.
  std::vector<UInt8> Expected(UInt64 p, size_t n) {
    std::vector<UInt8> out(fBytes.begin() + p, fBytes.begin() + p + n);
    for (size_t i = 0; fHasCopy && i < n && p + i < 128; i++) out[i] = fCopy[p + i];
    return out;
  }

  // Applies a write to the model. A start past the end fills the gap with zeros: with 10 bytes
  // held, 5 bytes at 50 make the length 55 and leave 10 to 49 zero.
  void NoteWrite(UInt64 p, const std::vector<UInt8>& data) {
    if (p + data.size() > fBytes.size()) fBytes.resize(p + data.size(), 0);
    std::copy(data.begin(), data.end(), fBytes.begin() + p);
    // Only a resource-fork write that starts below 128 makes or changes the header copy; until the
    // first one, reads show the fork itself.
    if (fRsrc && p < 128) {
      if (!fHasCopy) {  // loaded from the fork as it is after the write
        fCopy.assign(128, 0);
        std::copy_n(fBytes.begin(), std::min<size_t>(128, fBytes.size()), fCopy.begin());
        fHasCopy = true;
      }
      // Later writes patch just their part below 128: 16 bytes at 120 change copy bytes 120 to
      // 127, and the other 8 reach the fork alone.
      for (size_t i = 0; i < data.size() && p + i < 128; i++) fCopy[p + i] = data[i];
    }
  }

  // One random step, out of 100: 35 reads, 35 writes at an offset, 10 length changes, 10
  // positioned writes and 10 flushes. It returns void because ASSERT needs that.
  void Op() {
    UInt64 len = fBytes.size();
    int op = int(Rand(100));
    // No transfer here can produce this value, as counts stay at or below 3000, so a count the
    // store leaves unset shows up.
    UInt32 moved = 12345;
    if (op < 35) {
      UInt64 p = Rand(len + 100);
      UInt32 n = 1 + UInt32(Rand(3000));
      std::vector<UInt8> got(n, 0xCD);
      OSErr err = fStore->ReadAt(got.data(), p, n, &moved);
      if (p > len) {
        ASSERT_EQ(eofErr, err);
        ASSERT_EQ(0u, moved);
        return;
      }
      // A short read still delivers what is there: with 50 bytes held, 30 bytes at 40 give 10
      // bytes and eofErr. A read starting exactly at the end passes through here too, with 0
      // bytes.
      size_t want = size_t(std::min<UInt64>(n, len - p));
      ASSERT_EQ(want < n ? eofErr : noErr, err) << "read " << p << "+" << n << " of " << len;
      ASSERT_EQ(want, moved);
      got.resize(moved);
      ASSERT_EQ(Expected(p, want), got) << "read " << p << "+" << n;
      ASSERT_EQ(p + moved, fStore->GetPosition());
    } else if (op < 70) {
      UInt64 p = Rand(len + 2000);
      std::vector<UInt8> data = RandomBytes(1 + Rand(3000));
      ASSERT_EQ(noErr, fStore->WriteAt(data.data(), p, UInt32(data.size()), &moved));
      ASSERT_EQ(data.size(), moved);
      NoteWrite(p, data);
    } else if (op < 80) {
      UInt64 n = Rand(len * 3 / 2 + 500);
      ASSERT_EQ(noErr, fStore->SetLength(n));
      // The header copy is left alone: after 16 bytes at 0, a cut to 4 and a growth to 100, the
      // resource fork holds zeros from 4 on, while reads still show the written bytes from the
      // copy.
      fBytes.resize(n, 0);
      ASSERT_EQ(n, fStore->GetLength());
    } else if (op < 90) {
      // Plain transfers at the position.
      UInt64 p = Rand(len + 1);
      ASSERT_EQ(noErr, fStore->SetPosition(p));
      std::vector<UInt8> data = RandomBytes(1 + Rand(600));
      ASSERT_EQ(noErr, fStore->Write(data.data(), UInt32(data.size()), &moved));
      NoteWrite(p, data);
      ASSERT_EQ(p + data.size(), fStore->GetPosition());
    } else {
      ASSERT_EQ(noErr, fStore->Flush());
    }
  }

  ZFileIORef fStore;
  bool fRsrc;
  std::mt19937_64 fRng;
  std::vector<UInt8> fBytes;
  std::vector<UInt8> fCopy;
  bool fHasCopy = false;
};

TEST_F(FileStore, RandomRunsMatchTheModelOnBothForks) {
  for (bool rsrc : {false, true}) {
    for (uint64_t seed = 1; seed <= 3; seed++) {
      SCOPED_TRACE(std::string(rsrc ? "resource" : "data") + " fork, seed " + std::to_string(seed));
      std::string path = MakeFile("");
      StoreRun run(OpenFork(path, rsrc, fsRdWrPerm), rsrc, seed);
      run.Go(150);
      if (HasFailure()) return;
    }
  }
}

// ---- single behaviours ----------------------------------------------------

TEST_F(FileStore, ReadOnlyForkRefusesWritesAndLeavesTheForkAlone) {
  std::string path = MakeFile("read only");
  ZFileIORef io(OpenFork(path, false, fsRdPerm), true);
  EXPECT_FALSE(io->IsWritable());
  io->SetWritable(true);
  EXPECT_FALSE(io->IsWritable());
  IOInfo answer = -1;
  ASSERT_EQ(noErr, io->GetInfo(kIOInfoLengthSettable, &answer));
  EXPECT_EQ(0, answer);
  ASSERT_EQ(noErr, io->GetInfo(kIOInfoRefNum, &answer));
  EXPECT_EQ(io->GetRefNum(), answer);
  UInt32 moved = 99;
  EXPECT_EQ(wPrErr, io->Write("XY", 2, &moved));
  EXPECT_EQ(0u, moved);
  EXPECT_EQ(0u, io->GetPosition());
  EXPECT_EQ(noErr, io->Flush());
  std::vector<uint8_t> onDisk = testsupport::ReadFile(path);
  EXPECT_EQ("read only", std::string(onDisk.begin(), onDisk.end()));

  ZFileIORef writable(OpenFork(MakeFile("w"), false, fsRdWrPerm), true);
  ASSERT_EQ(noErr, writable->GetInfo(kIOInfoLengthSettable, &answer));
  EXPECT_EQ(1, answer);
}

TEST_F(FileStore, ResourceForkReadsTheHeaderCopyOnceWritten) {
  std::string path = MakeFile("data");
  std::vector<UInt8> original(256);
  for (size_t i = 0; i < original.size(); i++) original[i] = UInt8(i);
  FSIORefNum other = OpenFork(path, true, fsRdWrShPerm);
  ByteCount done = 0;
  ASSERT_EQ(noErr, FSWriteFork(other, fsFromStart, 0, original.size(), original.data(), &done));

  ZFileIORef io(OpenFork(path, true, fsRdWrShPerm), true);
  std::vector<UInt8> mark(16, 0xEE);
  UInt32 moved = 0;
  // Starts below 128, so it makes the store load its copy; of its 16 bytes, 120 to 127 are in the
  // copy and 128 to 135 are in the fork only.
  ASSERT_EQ(noErr, io->WriteAt(mark.data(), 120, 16, &moved));

  // Changed behind the store's back: the copy keeps bytes 0-127 as they were
  // (with the store's own write), the rest shows the fork as it is now.
  std::vector<UInt8> changed(256, 0x55);
  ASSERT_EQ(noErr, FSWriteFork(other, fsFromStart, 0, changed.size(), changed.data(), &done));
  std::vector<UInt8> got(256);
  ASSERT_EQ(noErr, io->ReadAt(got.data(), 0, 256, &moved));
  for (size_t i = 0; i < 256; i++) {
    // Byte 119 comes from the copy as 119, byte 120 as 0xEE, and byte 128 from the fork as 0x55,
    // although the store had written 0xEE there.
    UInt8 want = i < 120 ? original[i] : i < 128 ? 0xEE : 0x55;
    ASSERT_EQ(want, got[i]) << "byte " << i;
  }
  // A read starting inside the range gets only its part of the copy.
  UInt8 two[2];
  ASSERT_EQ(noErr, io->ReadAt(two, 127, 2, &moved));
  EXPECT_EQ(0xEE, two[0]);
  EXPECT_EQ(0x55, two[1]);
  FSCloseFork(other);

  // Data forks have no header copy.
  FSIORefNum dataOther = OpenFork(path, false, fsRdWrShPerm);
  ZFileIORef data(OpenFork(path, false, fsRdWrShPerm), true);
  ASSERT_EQ(noErr, data->WriteAt("AB", 0, 2, &moved));
  ASSERT_EQ(noErr, FSWriteFork(dataOther, fsFromStart, 0, 2, "ZZ", &done));
  char two2[2];
  ASSERT_EQ(noErr, data->ReadAt(two2, 0, 2, &moved));
  EXPECT_EQ(0, std::memcmp(two2, "ZZ", 2));
  FSCloseFork(dataOther);
}

TEST_F(FileStore, CopiesShareTheForkAndOnlyTheOwnerClosesIt) {
  FSIORefNum refNum = OpenFork(MakeFile("shared"), false, fsRdWrPerm);
  ZFileIO* owner = new ZFileIO(refNum, true);
  owner->SetPosition(3);
  ZIO* copy = nullptr;
  // The clone shares the reference number, write access and current position but doesn't own the
  // fork, so releasing it must leave the fork open for the owner.
  ASSERT_EQ(noErr, owner->Clone(&copy, false));
  auto* clone = static_cast<ZFileIO*>(copy);
  EXPECT_EQ(refNum, clone->GetRefNum());
  EXPECT_TRUE(clone->IsWritable());
  EXPECT_FALSE(clone->IsOpen());
  EXPECT_TRUE(owner->IsOpen());
  EXPECT_EQ(3u, clone->GetPosition());
  copy->Release();
  EXPECT_TRUE(ForkIsOpen(refNum));
  char buf[6];
  UInt32 moved = 0;
  EXPECT_EQ(noErr, owner->ReadAt(buf, 0, 6, &moved));
  owner->Release();
  EXPECT_FALSE(ForkIsOpen(refNum));

  // A store that does not own its fork leaves it open; Close closes it anyway.
  refNum = OpenFork(MakeFile("borrowed"), false, fsRdPerm);
  { ZFileIORef borrowed(refNum, false); }
  EXPECT_TRUE(ForkIsOpen(refNum));
  ZFileIORef borrowed(refNum, false);
  EXPECT_EQ(noErr, borrowed->Close());
  EXPECT_FALSE(ForkIsOpen(refNum));
  // The first Close dropped the reference number, so a second one has nothing to close and the
  // length reads as 0.
  EXPECT_EQ(fnOpnErr, borrowed->Close());
  EXPECT_EQ(0u, borrowed->GetLength());
}

TEST_F(FileStore, RebindingClosesTheOwnedForkAndTakesTheNewOnesKind) {
  std::string path = MakeFile("x");
  FSIORefNum data = OpenFork(path, false, fsRdWrPerm);
  FSIORefNum rsrc = OpenFork(path, true, fsRdPerm);
  ZFileIORef io(data, true);
  EXPECT_TRUE(io->IsWritable());
  // The store must close the fork it owned before it loses its number, or that fork would stay
  // open; write access is then taken from the new fork's read permission.
  EXPECT_EQ(noErr, io->SetRefNum(rsrc, true));
  EXPECT_FALSE(ForkIsOpen(data));
  EXPECT_FALSE(io->IsWritable());
  io->SetUncached(false);
  EXPECT_FALSE(io->IsUncached());
  EXPECT_EQ(rfNumErr, io->SetRefNum(31000, false));  // no such fork
}

// Parameter-block offsets stop below 2 GB: beyond, transfers answer
// fileBoundsErr instead of landing at a wrapped offset, and the length is
// the fork's full one.
TEST_F(FileStore, ForksBeyondTheOffsetLimitAnswerBoundsErrors) {
  std::string path = MakeFile("");
  int fd = ::open(path.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  const UInt64 kFive = 5ULL << 30;
  // Offset 4 GB + 16 has 16 as its low 32 bits, so a wrapped transfer would hit real bytes near
  // the start and seem to work.
  bool sparse = ::ftruncate(fd, off_t(kFive)) == 0 && ::pwrite(fd, "head", 4, 0) == 4 &&
                ::pwrite(fd, "tail", 4, off_t((4ULL << 30) + 16)) == 4;
  ::close(fd);
  if (!sparse) GTEST_SKIP() << "no sparse 5 GB file here";

  ZFileIORef io(OpenFork(path, false, fsRdWrPerm), true);
  EXPECT_EQ(kFive, io->GetLength());
  char buf[4] = {'x', 'x', 'x', 'x'};
  UInt32 moved = 99;
  EXPECT_EQ(fileBoundsErr, io->ReadAt(buf, (4ULL << 30) + 16, 4, &moved));
  EXPECT_EQ(0u, moved);
  EXPECT_EQ(0, std::memcmp(buf, "xxxx", 4));  // nothing read, least of all "head"
  EXPECT_EQ(fileBoundsErr, io->WriteAt("bad!", ZFileIO::kOffsetLimit, 4, &moved));
  EXPECT_EQ(0u, moved);
  // A transfer that starts below the limit may run past it.
  EXPECT_EQ(noErr, io->WriteAt("edge", ZFileIO::kOffsetLimit - 2, 4, &moved));
  EXPECT_EQ(4u, moved);
  EXPECT_EQ(noErr, io->ReadAt(buf, 0, 4, &moved));
  EXPECT_EQ(0, std::memcmp(buf, "head", 4));
  // Refused although it would shorten the file, and the full length must remain.
  EXPECT_EQ(dskFulErr, io->SetLength(ZFileIO::kOffsetLimit));
  EXPECT_EQ(kFive, io->GetLength());
}

}  // namespace
