// Stores and a progress object for the wiper and copy tests: a memory store
// that logs its writes and flushes, answers chosen block and request sizes,
// moves at most a few bytes per call, or fails the n-th write; and a
// progress object that cancels at a chosen value.
#pragma once

#include <vector>

#include "foundation/ZProgress.h"
#include "storage/io/ZHandleIO.h"
#include "storage/io/ZUsesProxyIO.h"

namespace teststores {

struct Call {
  char kind;  // 'r' Read, 'w' WriteAt, 'f' Flush
  UInt64 position;
  UInt32 count;
  bool operator==(const Call& o) const {
    return kind == o.kind && position == o.position && count == o.count;
  }
};
inline std::ostream& operator<<(std::ostream& os, const Call& c) {
  return os << c.kind << "(" << c.position << "," << c.count << ")";
}

class TestIO : public ZUsesProxyIO {
 public:
  // The bytes go straight into the memory store, so filling it leaves the call log empty and
  // ignores maxPerCall. The store is used after Release, which relies on SetProxy holding a
  // reference of its own.
  explicit TestIO(const std::vector<uint8_t>& bytes) {
    ZHandleIO* memory = new ZHandleIO(0);
    SetProxy(memory);
    memory->Release();
    UInt32 moved;
    if (!bytes.empty()) memory->WriteAt(bytes.data(), 0, UInt32(bytes.size()), &moved);
  }
  static TestIO* Filled(size_t length, uint8_t seed) {
    std::vector<uint8_t> bytes(length);
    // Within a 256-byte stretch neighbours differ by 13, and the next stretch is shifted by one,
    // so data moved to a wrong offset shows. With seed 1, byte 0 is 1, byte 1 is 14 and byte 256
    // is 2.
    for (size_t i = 0; i < length; i++) bytes[i] = uint8_t(seed + i * 13 + (i >> 8));
    return new TestIO(bytes);
  }

  OSErr GetInfo(OSType selector, IOInfo* answer) override {
    if (selector == kIOInfoBlockSize && blockSize) {
      *answer = blockSize;
      return noErr;
    }
    if (selector == kIOInfoMaxTransfer && maxTransfer) {
      *answer = maxTransfer;
      return noErr;
    }
    return ZUsesProxyIO::GetInfo(selector, answer);
  }
  OSErr Read(void* b, UInt32 n, UInt32* moved) override {
    // Logs the count asked for, before Cut shortens it, and the position before the read moves it.
    calls.push_back({'r', fPosition, n});
    return ZUsesProxyIO::Read(b, Cut(n), moved);
  }
  OSErr Write(const void* b, UInt32 n, UInt32* moved) override {
    if (!corruptWrites || n == 0) return ZUsesProxyIO::Write(b, Cut(n), moved);
    // Damages a copy, so the caller's buffer stays as it was.
    std::vector<uint8_t> bad(static_cast<const uint8_t*>(b), static_cast<const uint8_t*>(b) + n);
    bad[0] ^= 0x01;
    return ZUsesProxyIO::Write(bad.data(), Cut(n), moved);
  }
  OSErr WriteAt(const void* b, UInt64 p, UInt32 n, UInt32* moved) override {
    calls.push_back({'w', p, n});
    // With failAt 3, the first two calls pass, the third answers ioErr with nothing moved, and
    // later ones pass again. The failed call is already in the log, and writes counts up while
    // failAt is set.
    if (failAt && ++writes == failAt) {
      if (moved) *moved = 0;
      return ioErr;
    }
    return ZUsesProxyIO::WriteAt(b, p, Cut(n), moved);
  }
  OSErr Flush() override {
    calls.push_back({'f', 0, 0});
    return ZUsesProxyIO::Flush();
  }

  // Reads through the proxy directly, so looking at the bytes adds nothing to calls.
  std::vector<uint8_t> Bytes() {
    std::vector<uint8_t> b(GetLength());
    UInt32 moved;
    if (!b.empty()) fProxy->ReadAt(b.data(), 0, UInt32(b.size()), &moved);
    return b;
  }
  size_t Reads() const {
    size_t n = 0;
    for (const Call& c : calls) n += c.kind == 'r';
    return n;
  }
  std::vector<Call> Writes() const {
    std::vector<Call> w;
    for (const Call& c : calls)
      if (c.kind == 'w') w.push_back(c);
    return w;
  }

  std::vector<Call> calls;
  IOInfo blockSize = 0;
  IOInfo maxTransfer = 0;
  UInt32 maxPerCall = 0;  // 0: no limit
  bool corruptWrites = false;  // flip a bit of every write
  long failAt = 0;
  long writes = 0;

 private:
  UInt32 Cut(UInt32 n) const { return maxPerCall && n > maxPerCall ? maxPerCall : n; }
};

class TestProgress : public ZProgress {
 public:
  OSErr SetMax(UInt32 m) override {
    max = m;
    value = 0;
    return noErr;
  }
  OSErr Reset() override {
    value = 0;
    return noErr;
  }
  UInt32 GetMax() override { return max; }
  UInt32 GetValue() override { return value; }
  OSErr SetValue(UInt32 v) override {
    value = v;
    advances++;
    // The value is stored and counted before the answer, so a cancelled step still shows. With
    // cancelAt 5, SetValue(4) passes and 5 or more cancels; 0 turns cancelling off.
    return cancelAt && value >= cancelAt ? OSErr(userCanceledErr) : OSErr(noErr);
  }
  OSErr Finish() override {
    value = max;
    return noErr;
  }
  UInt32 max = 0;
  UInt32 value = 0;
  UInt32 cancelAt = 0;
  int advances = 0;
};

}  // namespace teststores
