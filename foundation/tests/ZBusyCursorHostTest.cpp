/*
 * Checks that busy cursor calls reach the installed host, and that an animation stays with the
 * host it began on. Install swaps the current host and returns the previous one, Get gives the
 * current one, and StBusyCursor begins an animation when built and ends it when destroyed.
 * Recording hosts write all calls into one shared list, so order across hosts can be compared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/ZBusyCursorHost.h"

namespace {

// Records every call.
class RecordingHost : public ZBusyCursorHost {
 public:
  explicit RecordingHost(std::string name) : fName(std::move(name)) {}
  void Begin(SInt16 acurID, bool followMouse, UInt32 frameInterval) override {
    fCalls.push_back(fName + " begin " + std::to_string(acurID) + (followMouse ? " follow " : " still ") +
                     std::to_string(frameInterval));
  }
  void End() override { fCalls.push_back(fName + " end"); }
  void Spin() override { fCalls.push_back(fName + " spin"); }
  void Pause() override { fCalls.push_back(fName + " pause"); }
  void Resume() override { fCalls.push_back(fName + " resume"); }
  // Constantly true, so a false answer from Get shows that no recorder is installed.
  bool IsSpinning() override { return true; }

  // Shared by all instances and kept between tests, so a test clears it first.
  static std::vector<std::string> fCalls;

 private:
  std::string fName;
};
std::vector<std::string> RecordingHost::fCalls;

TEST(BusyCursorHost, WithoutAHostNothingShows) {
  ASSERT_EQ(ZBusyCursorHost::Install(nullptr), nullptr);
  // Get returns a usable object even with no host installed.
  ZBusyCursorHost& none = ZBusyCursorHost::Get();
  StBusyCursor cursor(128, true, 6);
  none.Resume();
  none.Spin();
  EXPECT_FALSE(none.IsSpinning());
}

// An animation ends on the host it began on, also when another host was
// installed meanwhile.
TEST(BusyCursorHost, AnimationsEndOnTheHostTheyBeganOn) {
  RecordingHost first("first"), second("second");
  RecordingHost::fCalls.clear();
  EXPECT_EQ(ZBusyCursorHost::Install(&first), nullptr);
  {
    StBusyCursor outer(128, true, 6);
    ZBusyCursorHost::Get().Spin();
    EXPECT_EQ(ZBusyCursorHost::Install(&second), &first);
    {
      StBusyCursor inner(300, false, 12);
      ZBusyCursorHost::Get().Pause();
    }
  }
  EXPECT_TRUE(ZBusyCursorHost::Get().IsSpinning());
  // The hosts are locals, so they are uninstalled before they go out of scope.
  EXPECT_EQ(ZBusyCursorHost::Install(nullptr), &second);
  const std::vector<std::string> expected = {"first begin 128 follow 6", "first spin",   "second begin 300 still 12",
                                             "second pause",             "second end", "first end"};
  EXPECT_EQ(RecordingHost::fCalls, expected);
  EXPECT_FALSE(ZBusyCursorHost::Get().IsSpinning());
}

}  // namespace
