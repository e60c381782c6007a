// The wipes look at their progress (and so at a Stop) at least every 20
// ticks whatever the medium's pace: over a store whose writes move a driven
// clock by their size, as a slow medium takes its time, and over one whose
// writes are quick (the page cache takes them) and whose flushes take the
// time of the bytes written since the last, no two looks of a whole-store
// wipe (one pass, three passes) or a free-space walk (three passes) lie
// further apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "foundation/BitMaps.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/MemoryManager.h"
#include "storage/io/ZChunkedIO.h"
#include "tests/fixtures/TestSupport.h"
#include "wipe/engine/YBSecureWiper.h"
#include "wipe/engine/tests/WipeRecorders.h"

namespace {

constexpr UInt32 kLookTicks = 20;
// A medium of some 4 MB a second: one write of the largest buffer takes
// three times longer than the looks may lie apart.
constexpr UInt32 kBytesPerTick = 64 * 1024;
constexpr UInt32 kFlushTicks = 2;
constexpr UInt32 kStoreBytes = 16 << 20;
constexpr UInt32 kBlockBytes = 4096;

class PacedStore : public teststores::TestIO {
 public:
  using teststores::TestIO::TestIO;
  OSErr WriteAt(const void* b, UInt64 p, UInt32 n, UInt32* moved) override {
    AdvanceTicks((n + kBytesPerTick - 1) / kBytesPerTick);
    return teststores::TestIO::WriteAt(b, p, n, moved);
  }
  OSErr Flush() override {
    AdvanceTicks(kFlushTicks);
    return teststores::TestIO::Flush();
  }
};

// Writes into a cache, a tick per megabyte; a flush writes what the cache
// holds at a quarter of a megabyte a tick.
class CachedStore : public teststores::TestIO {
 public:
  using teststores::TestIO::TestIO;
  OSErr WriteAt(const void* b, UInt64 p, UInt32 n, UInt32* moved) override {
    AdvanceTicks((n + (1 << 20) - 1) >> 20);
    fDirty += n;
    return teststores::TestIO::WriteAt(b, p, n, moved);
  }
  OSErr Flush() override {
    AdvanceTicks(UInt32((fDirty + (256 << 10) - 1) / (256 << 10)));
    fDirty = 0;
    return teststores::TestIO::Flush();
  }

 private:
  UInt64 fDirty = 0;
};

struct DrivenClock {
  DrivenClock() { DriveClock(true); }
  ~DrivenClock() { DriveClock(false); }
};

TEST(WipePace, NoTwoLooksAtTheProgressLieMoreThanTwentyTicksApart) {
  DrivenClock clock;
  struct Road {
    const char* name;
    std::function<OSErr(ZIO* store, WipeProgress* window)> wipe;
  };
  const Road roads[] = {
      {"one pass", [](ZIO* store, WipeProgress* window) { return WipeWholeStore(store, window, 512, false); }},
      {"three passes", [](ZIO* store, WipeProgress* window) { return WipeWholeStore(store, window, 512, true); }},
      {"free blocks, three passes",
       [](ZIO* store, WipeProgress* window) {
         // One allocation block in 1024 in use: free runs of almost 4 MB.
         const UInt32 blocks = kStoreBytes / kBlockBytes;
         Handle bitmap = NewHandleClear(Size(blocks / 8));
         for (UInt32 b = 0; b < blocks; b += 1024) SetBit(*bitmap, b);
         ZChunkedIORef view(store, kBlockBytes);
         YBSecureAlBlkWiper wiper;
         OSErr err = wiper.Init(view.Get(), bitmap, window, false, 0xFFFFFFFFu);
         if (err == noErr) err = wiper.WipeFreeBlocks();
         DisposeHandle(bitmap);
         return err;
       }},
  };
  for (bool cached : {false, true}) {
    for (const Road& road : roads) {
      SCOPED_TRACE(std::string(road.name) + (cached ? ", flushes slow" : ", writes slow"));
      const std::vector<uint8_t> bytes(kStoreBytes, 0x5A);
      ZIORef store(cached ? static_cast<ZIO*>(new CachedStore(bytes)) : new PacedStore(bytes), false);
      wipetest::RecordingWindow window;
      window.SetMaximum(~UInt64(0) >> 1);
      UInt32 last = TickCount(), longest = 0;
      window.onCheck = [&](wipetest::RecordingWindow&) {
        longest = std::max(longest, TickCount() - last);
        last = TickCount();
      };
      const UInt32 began = TickCount();
      ASSERT_EQ(road.wipe(store.Get(), &window), noErr);
      EXPECT_LE(longest, kLookTicks);
      // The medium was slow: the wipe took several looks' time.
      EXPECT_GT(TickCount() - began, 3 * kLookTicks);
    }
  }
}

}  // namespace
