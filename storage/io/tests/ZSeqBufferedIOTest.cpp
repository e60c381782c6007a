// The sequentially buffered store: read-ahead and write-behind against the
// calls its proxy sees, buffer sizing, and random runs against byte vectors.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/toolbox/MemoryManager.h"
#include "storage/io/ZBSDFileIO.h"
#include "storage/io/ZHandleIO.h"
#include "storage/io/ZSeqBufferedIO.h"
#include "tests/fixtures/TestSupport.h"

namespace {

struct Call {
  char kind;  // 'r' ReadAt, 'w' WriteAt, 'f' Flush, 'c' Close
  UInt64 position;
  UInt32 count;
  bool operator==(const Call& o) const {
    return kind == o.kind && position == o.position && count == o.count;
  }
};
std::ostream& operator<<(std::ostream& os, const Call& c) {
  return os << c.kind << "(" << c.position << "," << c.count << ")";
}

// A memory store that logs the calls reaching it, answers a chosen 'HRB?',
// and can take only part of each write or fail the n-th one.
class RecordingIO : public ZUsesProxyIO {
 public:
  explicit RecordingIO(UInt32 length = 0) : fMemory(new ZHandleIO(0)) {
    SetProxy(fMemory);
    fMemory->Release();
    std::vector<uint8_t> bytes(length);
    for (UInt32 i = 0; i < length; i++) bytes[i] = uint8_t(i * 7 + 3);
    UInt32 moved;
    if (length) fMemory->WriteAt(bytes.data(), 0, length, &moved);
  }
  OSErr GetInfo(OSType selector, IOInfo* answer) override {
    if (selector == kIOInfoBlockSize && fBlockSize) {
      *answer = fBlockSize;
      return noErr;
    }
    return ZUsesProxyIO::GetInfo(selector, answer);
  }
  OSErr ReadAt(void* b, UInt64 p, UInt32 n, UInt32* moved) override {
    calls.push_back({'r', p, n});
    if (fMaxRead && n > fMaxRead) n = fMaxRead;
    return ZUsesProxyIO::ReadAt(b, p, n, moved);
  }
  OSErr WriteAt(const void* b, UInt64 p, UInt32 n, UInt32* moved) override {
    calls.push_back({'w', p, n});
    if (fFailAt && ++fWrites == fFailAt) {
      if (moved) *moved = 0;
      return ioErr;
    }
    if (fMaxWrite && n > fMaxWrite) n = fMaxWrite;
    return ZUsesProxyIO::WriteAt(b, p, n, moved);
  }
  OSErr Flush() override {
    calls.push_back({'f', 0, 0});
    return ZUsesProxyIO::Flush();
  }
  OSErr Close() override {
    calls.push_back({'c', 0, 0});
    return noErr;  // the memory stays readable for the test
  }
  std::vector<uint8_t> Bytes() {
    std::vector<uint8_t> b(fMemory->GetLength());
    UInt32 moved;
    if (!b.empty()) fMemory->ReadAt(b.data(), 0, UInt32(b.size()), &moved);
    return b;
  }
  std::vector<Call> Writes() const {
    std::vector<Call> w;
    for (const Call& c : calls)
      if (c.kind == 'w') w.push_back(c);
    return w;
  }

  std::vector<Call> calls;
  IOInfo fBlockSize = 0;
  UInt32 fMaxWrite = 0;
  UInt32 fMaxRead = 0;
  long fFailAt = 0;
  long fWrites = 0;

 private:
  ZHandleIO* fMemory;
};

class SeqBuffered : public ::testing::Test {
 protected:
  RecordingIO* MakeProxy(UInt32 length) {
    fProxyRef.Adopt(new RecordingIO(length));
    return static_cast<RecordingIO*>(fProxyRef.Get());
  }
  ZIORef fProxyRef;
};

TEST_F(SeqBuffered, SmallReadsComeFromOneReadAhead) {
  RecordingIO* proxy = MakeProxy(200000);
  ZSeqBufferedIORef io(proxy, 65536);
  ASSERT_EQ(65536u, io->GetBufferSize());
  proxy->calls.clear();
  std::vector<uint8_t> expect = proxy->Bytes();
  uint8_t buf[1024];
  UInt32 moved = 0;
  for (int i = 0; i < 64; i++) {
    ASSERT_EQ(noErr, io->Read(buf, 1024, &moved));
    ASSERT_EQ(1024u, moved);
    ASSERT_EQ(0, std::memcmp(buf, expect.data() + i * 1024, 1024));
  }
  EXPECT_EQ((std::vector<Call>{{'r', 0, 65536}}), proxy->calls);

  // A large read bypasses the buffer, which keeps its bytes.
  std::vector<uint8_t> big(40000);
  ASSERT_EQ(noErr, io->SetPosition(100000));
  ASSERT_EQ(noErr, io->Read(big.data(), 40000, &moved));
  EXPECT_EQ(0, std::memcmp(big.data(), expect.data() + 100000, 40000));
  EXPECT_EQ((Call{'r', 100000, 40000}), proxy->calls.back());
  void* memory;
  UInt64 start;
  UInt32 valid;
  ASSERT_EQ(noErr, io->PeekBuffer(&memory, &start, &valid));
  EXPECT_EQ(0u, start);
  EXPECT_EQ(65536u, valid);

  // A read-ahead that meets the end is no error; the read that wants more
  // than there is answers end of file with what there was.
  ASSERT_EQ(noErr, io->SetPosition(199500));
  EXPECT_EQ(eofErr, io->Read(buf, 1000, &moved));
  EXPECT_EQ(500u, moved);
  EXPECT_EQ(0, std::memcmp(buf, expect.data() + 199500, 500));
  EXPECT_EQ(200000u, io->GetPosition());
}

TEST_F(SeqBuffered, ShortProxyReadsAreNoEndOfFile) {
  RecordingIO* proxy = MakeProxy(10000);
  proxy->fMaxRead = 300;
  ZSeqBufferedIORef io(proxy, 8192);
  std::vector<uint8_t> expect = proxy->Bytes();
  uint8_t buf[1000];
  UInt32 moved = 0;
  for (int i = 0; i < 10; i++) {
    ASSERT_EQ(noErr, io->Read(buf, 1000, &moved)) << i;
    ASSERT_EQ(1000u, moved);
    ASSERT_EQ(0, std::memcmp(buf, expect.data() + i * 1000, 1000));
  }
  EXPECT_EQ(eofErr, io->Read(buf, 1, &moved));
}

TEST_F(SeqBuffered, WritesCollectAndGoOutWhenTheyStopBeingContiguous) {
  RecordingIO* proxy = MakeProxy(10000);
  ZSeqBufferedIORef io(proxy, 4096);
  std::vector<uint8_t> data(12000, 0xAB);
  UInt32 moved = 0;
  ASSERT_EQ(noErr, io->WriteAt(data.data(), 0, 1000, &moved));
  EXPECT_TRUE(proxy->Writes().empty());
  ASSERT_EQ(noErr, io->WriteAt(data.data(), 5000, 1000, &moved));
  EXPECT_EQ((std::vector<Call>{{'w', 0, 1000}}), proxy->Writes());

  // 1000 pending at 0, then 10,000 at 1000: 3096 fill the buffer, 4096 go
  // out at 0, the remaining 6904 go straight to 4096.
  proxy->calls.clear();
  ASSERT_EQ(noErr, io->WriteAt(data.data(), 0, 1000, &moved));
  ASSERT_EQ(noErr, io->Write(data.data(), 10000, &moved));
  EXPECT_EQ(10000u, moved);
  EXPECT_EQ(11000u, io->GetPosition());
  EXPECT_EQ((std::vector<Call>{{'w', 5000, 1000}, {'w', 0, 4096}, {'w', 4096, 6904}}),
            proxy->Writes());

  // Pending bytes past the proxy's end count in the length.
  ASSERT_EQ(noErr, io->Write(data.data(), 500, &moved));
  EXPECT_EQ(11000u, proxy->GetLength());
  EXPECT_EQ(11500u, io->GetLength());

  // Reading writes them out (and flushes the proxy) first.
  proxy->calls.clear();
  uint8_t buf[10];
  ASSERT_EQ(noErr, io->ReadAt(buf, 11490, 10, &moved));
  ASSERT_GE(proxy->calls.size(), 3u);
  EXPECT_EQ((Call{'w', 11000, 500}), proxy->calls[0]);
  EXPECT_EQ('f', proxy->calls[1].kind);
  EXPECT_EQ(0xAB, buf[9]);
}

TEST_F(SeqBuffered, BufferSizesFollowTheRules) {
  struct Case {
    IOInfo blockSize;
    UInt32 asked;
    UInt32 obtained;
  } cases[] = {
      {0, 131072, 131072},          // a plain store: as asked
      {0, 100, 1024},               // never below the minimum
      {512, 100, 1024},             // rounding up to 512 stays below the minimum
      {512, 3000, 3072},            // whole device blocks
      {4096, 100000, 102400},       // rounded up to 25 blocks
      {0, 20000000, 16777216},      // capped at 16 MB
      {2352, 16777216, 16776816},   // capped, then whole 2352-byte sectors
      {0, 1500, 1024},              // whole multiples of the minimum
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.blockSize) + " " + std::to_string(c.asked));
    RecordingIO* proxy = MakeProxy(0);
    proxy->fBlockSize = c.blockSize;
    ZSeqBufferedIORef io(proxy, c.asked);
    EXPECT_EQ(c.obtained, io->GetBufferSize());
  }
  ZIORef plain(new ZSeqBufferedIO(), false);
  EXPECT_EQ(ZSeqBufferedIO::kDefaultBufferSize, static_cast<ZSeqBufferedIO*>(plain.Get())->GetBufferSize());

  // Without memory for the buffer the store works unbuffered.
  RecordingIO* proxy = MakeProxy(5000);
  ZSeqBufferedIORef io(proxy, 0);
  SetMemoryFailureCountdown(1);
  EXPECT_EQ(memFullErr, io->SetBufferSize(1024));
  SetMemoryFailureCountdown(0);
  EXPECT_FALSE(io->HasBuffer());
  uint8_t buf[16];
  UInt32 moved;
  ASSERT_EQ(noErr, io->ReadAt(buf, 10, 16, &moved));
  EXPECT_EQ((Call{'r', 10, 16}), proxy->calls.back());
  ASSERT_EQ(noErr, io->Write(buf, 16, &moved));
  EXPECT_EQ((Call{'w', 26, 16}), proxy->calls.back());
}

TEST_F(SeqBuffered, WriteOutFailuresAndShortWrites) {
  // A proxy that takes 300 bytes at a time still gets every pending byte.
  RecordingIO* proxy = MakeProxy(0);
  proxy->fMaxWrite = 300;
  {
    ZSeqBufferedIORef io(proxy, 1024);
    std::vector<uint8_t> data(1000);
    for (size_t i = 0; i < data.size(); i++) data[i] = uint8_t(i);
    UInt32 moved;
    ASSERT_EQ(noErr, io->Write(data.data(), 1000, &moved));
    ASSERT_EQ(noErr, io->Flush());
    EXPECT_EQ(data, proxy->Bytes());
  }

  // A failed write-out drops the pending bytes and says so.
  proxy = MakeProxy(0);
  proxy->fFailAt = 1;
  ZSeqBufferedIORef io(proxy, 1024);
  UInt32 moved;
  ASSERT_EQ(noErr, io->Write("abcdef", 6, &moved));
  EXPECT_EQ(ioErr, io->Flush());
  EXPECT_EQ(0u, io->GetLength());
  EXPECT_EQ(noErr, io->Flush());
  // A full buffer whose write-out fails accepts nothing of the new write.
  proxy->fFailAt = 2;
  std::vector<uint8_t> big(1500, 1);
  ASSERT_EQ(noErr, io->SetPosition(0));
  EXPECT_EQ(ioErr, io->Write(big.data(), 1500, &moved));
  EXPECT_EQ(0u, moved);
}

TEST_F(SeqBuffered, DirectAccessAndItsWrongUses) {
  RecordingIO* proxy = MakeProxy(3000);
  ZSeqBufferedIORef io(proxy, 1024);
  void* memory;
  UInt32 room;
  UInt64 start;
  UInt32 valid;
  // In reading mode there is no write space; in writing mode nothing to peek.
  EXPECT_EQ(paramErr, io->GetWriteSpace(0, &memory, &room));
  EXPECT_EQ(paramErr, io->CommitWrite(1));
  UInt32 moved;
  ASSERT_EQ(noErr, io->Write("xy", 2, &moved));
  EXPECT_EQ(paramErr, io->PeekBuffer(&memory, &start, &valid));
  ASSERT_EQ(noErr, io->GetWriteSpace(2, &memory, &room));
  EXPECT_EQ(1022u, room);
  std::memcpy(memory, "zw", 2);
  ASSERT_EQ(noErr, io->CommitWrite(2));
  EXPECT_EQ(paramErr, io->CommitWrite(1021));  // more than the room left
  EXPECT_EQ(paramErr, io->CommitWrite(0xFFFFFFFFu));  // would wrap past the capacity
  ASSERT_EQ(noErr, io->Flush());
  std::vector<uint8_t> bytes = proxy->Bytes();
  EXPECT_EQ("xyzw", std::string(bytes.begin(), bytes.begin() + 4));
  // Another position writes out what is pending and starts there.
  // (Direct access leaves the stream position alone: the write lands at 2.)
  ASSERT_EQ(noErr, io->Write("q", 1, &moved));
  ASSERT_EQ(noErr, io->GetWriteSpace(100, &memory, &room));
  EXPECT_EQ(1024u, room);
  bytes = proxy->Bytes();
  EXPECT_EQ("xyqw", std::string(bytes.begin(), bytes.begin() + 4));
}

// Pending bytes reach the proxy before it closes and before their buffer
// is given up for another.
TEST_F(SeqBuffered, CloseAndANewBufferWriteOutWhatIsPending) {
  RecordingIO* proxy = MakeProxy(0);
  ZSeqBufferedIORef io(proxy, 1024);
  UInt32 moved;
  ASSERT_EQ(noErr, io->Write("abcdef", 6, &moved));
  proxy->calls.clear();
  ASSERT_EQ(noErr, io->Close());
  EXPECT_EQ((std::vector<Call>{{'w', 0, 6}, {'c', 0, 0}}), proxy->calls);
  std::vector<uint8_t> bytes = proxy->Bytes();
  EXPECT_EQ("abcdef", std::string(bytes.begin(), bytes.end()));

  ASSERT_EQ(noErr, io->WriteAt("ghi", 6, 3, &moved));
  proxy->calls.clear();
  void* memory = std::malloc(2048);
  ASSERT_NE(nullptr, memory);
  io->SetBuffer(memory, 2048, true);
  EXPECT_EQ((std::vector<Call>{{'w', 6, 3}}), proxy->calls);
  EXPECT_EQ(2048u, io->GetBufferSize());
  bytes = proxy->Bytes();
  EXPECT_EQ("abcdefghi", std::string(bytes.begin(), bytes.end()));
  // The new buffer starts empty: nothing goes out twice.
  proxy->calls.clear();
  ASSERT_EQ(noErr, io->Flush());
  EXPECT_TRUE(proxy->Writes().empty());
}

TEST_F(SeqBuffered, ALengthChangeForgetsTheReadAhead) {
  testsupport::TempDir dir;
  std::vector<uint8_t> bytes(8000, 0x55);
  testsupport::WriteFile(dir / "f", bytes);
  int fd = open((dir / "f").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ZIORef file(new ZBSDFileIO(fd, true), false);
  ZSeqBufferedIORef io(file, 4096);
  uint8_t buf[100];
  UInt32 moved;
  ASSERT_EQ(noErr, io->ReadAt(buf, 1000, 100, &moved));
  ASSERT_EQ(noErr, io->SetLength(1050));
  ASSERT_EQ(noErr, io->SetLength(3000));
  ASSERT_EQ(noErr, io->ReadAt(buf, 1000, 100, &moved));
  EXPECT_EQ(0x55, buf[49]);
  EXPECT_EQ(0, buf[50]);  // the regrown tail is the file's zeros
}

// Random runs in both modes against a byte vector, over memory and a file.
// A memory store keeps its storage when it shrinks, so growing it again
// shows the old bytes; a file shows zeros.
void RandomRun(ZIO* proxy, uint64_t seed, bool keepsTail) {
  std::mt19937_64 rng(seed);
  auto rand = [&](UInt64 n) { return n ? rng() % n : 0; };
  std::vector<uint8_t> model(rand(20000));
  for (auto& b : model) b = uint8_t(rng());
  std::vector<uint8_t> tail;  // storage a memory store kept past the length
  auto setLength = [&](size_t n) {
    if (n < model.size()) {
      if (keepsTail) tail.insert(tail.begin(), model.begin() + n, model.end());
      model.resize(n);
    } else {
      size_t grow = n - model.size();
      size_t fromTail = std::min(grow, tail.size());
      model.insert(model.end(), tail.begin(), tail.begin() + fromTail);
      tail.erase(tail.begin(), tail.begin() + fromTail);
      model.resize(n, 0);
    }
  };
  UInt32 moved;
  ASSERT_EQ(noErr, proxy->SetLength(0));
  if (!model.empty()) {
    ASSERT_EQ(noErr, proxy->WriteAt(model.data(), 0, UInt32(model.size()), &moved));
  }

  UInt32 bufferSize = UInt32(1024 + rand(8192));
  ZSeqBufferedIORef io(proxy, bufferSize);
  UInt64 position = 0;
  for (int op = 0; op < 400; op++) {
    SCOPED_TRACE("op " + std::to_string(op));
    int kind = int(rand(100));
    // Mostly small pieces, so both the buffer and the bypass are used.
    UInt32 n = UInt32(rand(4) == 0 ? rand(3 * bufferSize) : rand(600));
    if (kind < 35) {
      std::vector<uint8_t> buf(n + 1);
      OSErr err = io->Read(buf.data(), n, &moved);
      UInt64 available = position < model.size() ? model.size() - position : 0;
      ASSERT_EQ(std::min<UInt64>(n, available), moved);
      if (moved == n && n != 0) {
        ASSERT_EQ(noErr, err);
      } else if (moved < n) {
        ASSERT_TRUE(err == eofErr || err == noErr) << err;
      }
      if (moved) {
        ASSERT_EQ(0, std::memcmp(buf.data(), model.data() + position, moved));
      }
      position += moved;
    } else if (kind < 70) {
      std::vector<uint8_t> data(n);
      for (auto& b : data) b = uint8_t(rng());
      ASSERT_EQ(noErr, io->Write(data.data(), n, &moved));
      ASSERT_EQ(n, moved);
      if (position + n > model.size()) setLength(position + n);
      if (n != 0) std::memcpy(model.data() + position, data.data(), n);
      position += n;
    } else if (kind < 90) {
      UInt64 to = rand(model.size() + 200);
      OSErr err = io->SetPosition(to);
      if (to > model.size()) {
        ASSERT_EQ(eofErr, err);
        to = model.size();
      }
      position = to;
    } else if (kind < 95) {
      UInt64 length = rand(model.size() + 3000);
      ASSERT_EQ(noErr, io->SetLength(length));
      setLength(length);  // a forwarding store's position may now lie past the end
    } else {
      ASSERT_EQ(noErr, io->Flush());
    }
    ASSERT_EQ(position, io->GetPosition());
    ASSERT_EQ(model.size(), io->GetLength());
  }
  ASSERT_EQ(noErr, io->Flush());
  std::vector<uint8_t> stored(proxy->GetLength());
  if (!stored.empty()) {
    ASSERT_EQ(noErr, proxy->ReadAt(stored.data(), 0, UInt32(stored.size()), &moved));
  }
  EXPECT_EQ(model, stored);
}

TEST(SeqBufferedModel, RandomRunsOverMemoryAndFile) {
  testsupport::TempDir dir;
  for (uint64_t seed = 1; seed <= 6; seed++) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    {
        ZHandleIORef memory(0);
      RandomRun(memory, seed, true);
    }
    int fd = open((dir / "f").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ZIORef file(new ZBSDFileIO(fd, true), false);
    RandomRun(file, seed + 100, false);
    if (::testing::Test::HasFailure()) return;
  }
}

}  // namespace
