// The wipes ask the program only through the host: the patterns of the
// secure passes, the secure default and the in-use alert come from it, and
// without one the defaults hold. This program links the engine alone, no
// user interface.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "wipe/engine/WipeErrors.h"
#include "wipe/engine/WipeHost.h"
#include "wipe/engine/WipePatterns.h"

namespace {

class FakeHost final : public WipeHost {
 public:
  std::vector<UInt8> user;       // empty: the program has no preferences
  std::vector<UInt8> firstPass;  // empty: no first-pass pattern
  int inUseAlerts = 0;

  bool HasPreferences() override { return !user.empty(); }
  bool SecureDefault() override { return false; }
  void GetUserPattern(UInt8* buffer, UInt32* outLength) override {
    if (user.empty()) return;
    std::memcpy(buffer, user.data(), user.size());
    *outLength = UInt32(user.size());
  }
  UInt32 ReadFirstPassPattern(UInt8* buffer, UInt32 limit) override {
    const UInt32 length = UInt32(firstPass.size()) < limit ? UInt32(firstPass.size()) : limit;
    if (length != 0) std::memcpy(buffer, firstPass.data(), length);
    return length;
  }
  void ClosePreferences() override {}
  void SetObjectBeingWiped(WipeSubject*) override {}
  void ShowInUseAlert() override { ++inUseAlerts; }
};

struct Installed {
  explicit Installed(WipeHost* host) : previous(SetWipeHost(host)) {}
  ~Installed() { SetWipeHost(previous); }
  WipeHost* previous;
};

std::vector<UInt8> Filled(void (*fill)(UInt8*, UInt32)) {
  std::vector<UInt8> buffer(7, 0);
  fill(buffer.data(), UInt32(buffer.size()));
  return buffer;
}

void FirstPass(UInt8* buffer, UInt32 size) { FillFirstPassPattern(buffer, size, 2, 0x11); }

}  // namespace

TEST(WipeHostTest, PatternsComeFromTheHostAndDefaultWithoutOne) {
  FakeHost host;
  host.user = {0x01, 0x02, 0x03};
  host.firstPass = {0xC1, 0xC2, 0xC3};
  {
    Installed installed(&host);
    EXPECT_EQ(Filled(&FillUserPattern), (std::vector<UInt8>{1, 2, 3, 1, 2, 3, 1}));
    // The first-pass pattern is read up to its limit, then repeated.
    EXPECT_EQ(Filled(&FirstPass), (std::vector<UInt8>{0xC1, 0xC2, 0xC1, 0xC2, 0xC1, 0xC2, 0xC1}));
  }
  FakeHost bare;
  {
    Installed installed(&bare);
    EXPECT_EQ(Filled(&FillUserPattern), std::vector<UInt8>(7, kDefaultUserPatternByte));
    EXPECT_EQ(Filled(&FirstPass), std::vector<UInt8>(7, 0x11));
  }
  Installed none(nullptr);
  EXPECT_EQ(Filled(&FillUserPattern), std::vector<UInt8>(7, kDefaultUserPatternByte));
  EXPECT_EQ(Filled(&FirstPass), std::vector<UInt8>(7, 0x11));
}

TEST(WipeHostTest, InUseIsShownByTheHostOnce) {
  FakeHost host;
  {
    Installed installed(&host);
    EXPECT_EQ(ShowInUseAlert(), kWipeErrInUse);
    EXPECT_EQ(host.inUseAlerts, 1);
  }
  Installed none(nullptr);
  EXPECT_EQ(ShowInUseAlert(), kWipeErrInUse);
  EXPECT_EQ(host.inUseAlerts, 1);
}
