// Mounting and ejecting the preview with a scripted disk tool and the
// driven clock: the tool attaches disk 7 and logs each request into the
// host's call list; the host reports volumes at given event steps, as the
// program's volume-mounted handler would.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolbox/Clock.h"
#include "platform/toolbox/tests/support/DrivenClock.h"
#include "recovery/engine/JMDiskImage.h"
#include "recovery/engine/PreviewDiskTool.h"
#include "recovery/engine/tests/support/TestRecoveryHost.h"

namespace enginetest {

inline constexpr int kPreviewDisk = 7;
inline constexpr int kOtherDisk = 3;
inline constexpr SInt16 kPreviewVolume = -5;
inline constexpr SInt16 kOtherVolume = -4;

// Logs into the host's call list, so tool requests and prompts are in one order.
class ScriptedTool : public PreviewDiskTool {
 public:
  explicit ScriptedTool(std::vector<std::string>* log) : log_(log) { previous_ = SetPreviewDiskTool(this); }
  ~ScriptedTool() override { SetPreviewDiskTool(previous_); }

  OSErr Attach(const std::string& path, int* diskNumber) override {
    log_->push_back("Attach " + path);
    *diskNumber = attachResult == 0 ? kPreviewDisk : 0;
    if (attachResult == 0) mounted = true;
    return attachResult;
  }
  OSErr Eject(const std::string& bsdName) override {
    log_->push_back("Eject " + bsdName);
    OSErr result = 0;
    if (!ejectResults.empty()) {
      result = ejectResults.front();
      ejectResults.pop_front();
    }
    if (result == 0 && !staysMounted) mounted = false;
    return result;
  }
  int DiskOfVolume(SInt16 vRefNum) override {
    return vRefNum == kPreviewVolume ? kPreviewDisk : vRefNum == kOtherVolume ? kOtherDisk : 0;
  }
  bool IsDiskMounted(int diskNumber) override { return diskNumber == kPreviewDisk && mounted; }

  OSErr attachResult = 0;
  std::deque<OSErr> ejectResults;
  bool staysMounted = false;
  bool mounted = false;

 private:
  std::vector<std::string>* log_;
  PreviewDiskTool* previous_;
};

// The application's volume-mounted handler: reports volumes at given event steps.
class MountingHost : public TestRecoveryHost {
 public:
  void EventStep() override {
    TestRecoveryHost::EventStep();
    auto it = reports.find(eventSteps);
    if (it != reports.end() && waitingForPreviewMount) previewVRefNum = it->second;
  }
  std::map<int, SInt16> reports;  // event step -> volume reported
};

class PreviewMount : public ::testing::Test {
 protected:
  void SetUp() override {
    clock.emplace();
    SetDrivenTicks(1000);
    host.ticksPerEventStep = 1;
  }
  void TearDown() override { clock.reset(); }
  UInt32 Mounted() {
    EXPECT_EQ(image.Mount(), noErr);
    return TickCount();
  }
  // Mounts `fresh` (its volume reported at the second event step), then
  // clears the log and scripts the eject's answers.
  void MountForEject(JMDiskImage& fresh, const std::deque<OSErr>& ejects) {
    host.reports = {{2, kPreviewVolume}};
    host.eventSteps = 0;
    ASSERT_EQ(fresh.Mount(), noErr);
    host.calls.clear();
    host.prompts.clear();
    tool.ejectResults = ejects;
  }
  size_t Count(const std::string& prefix) const {
    size_t n = 0;
    for (const std::string& c : host.calls) n += c.compare(0, prefix.size(), prefix) == 0;
    return n;
  }

  std::optional<testsupport::DrivenClock> clock;
  MountingHost host;
  ScriptedTool tool{&host.calls};
  JMDiskImage image;
};

}  // namespace enginetest
