// Volume events from the shared disk table: hdiutil, another program,
// attaches the sample disk; a program listening for 'vol ' events hears of
// each volume that came, with the File Manager's reference number, and of
// each that went when the disk is detached. Between changes the program
// sleeps: no timer wakes it, even while the table's folder does not exist.
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/disks/DiskArbitration.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/disks/DiskTable.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/tests/EventsFixture.h"
#include "platform/files/VolumeList.h"
#include "tests/fixtures/TestSupport.h"
#include "tools/sampledisk/SampleDisk.h"

namespace {

const std::string kHdiutil = std::string(HALVIK_BINARY_DIR) + "/tools/hdiutil/hdiutil";

struct Heard {
  std::vector<FSVolumeRefNum> mounted, unmounted;
};

OSStatus VolumeHandler(EventHandlerCallRef, EventRef event, void* data) {
  Heard* heard = static_cast<Heard*>(data);
  FSVolumeRefNum vRefNum = 0;
  if (GetEventParameter(event, kEventParamDirectObject, typeFSVolumeRefNum, nullptr, sizeof vRefNum, nullptr,
                        &vRefNum) != noErr)
    return eventNotHandledErr;
  (GetEventKind(event) == kEventVolumeMounted ? heard->mounted : heard->unmounted).push_back(vRefNum);
  return noErr;
}

class VolumeEvents : public EventsTest {
 protected:
  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir{"volume-events"};
};

TEST_F(VolumeEvents, AttachAndDetachOfTheSampleDisk) {
  const std::string image = dir / "sample.img";
  SampleDiskOptions options;
  options.diskBytes = 24ull << 20;
  options.hfsBytes = 8ull << 20;
  std::vector<SampleVolume> volumes;
  std::string problem;
  ASSERT_EQ(MakeSampleDisk(image, options, &volumes, &problem), noErr) << problem;
  ASSERT_EQ(volumes.size(), 2u);

  Heard heard;
  const EventTypeSpec types[] = {{kEventClassVolume, kEventVolumeMounted}, {kEventClassVolume, kEventVolumeUnmounted}};
  ASSERT_EQ(InstallApplicationEventHandler(VolumeHandler, 2, types, &heard, nullptr), noErr);
  EXPECT_EQ(RunCurrentEventLoop(1.0), eventLoopTimedOutErr);
  EXPECT_TRUE(heard.mounted.empty() && heard.unmounted.empty());  // the volumes already there raise nothing

  testsupport::RunResult r = testsupport::Run({kHdiutil, "attach", image});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Disk numbers only grow: making the sample disk used one already.
  ASSERT_EQ(r.out.rfind("/dev/disk", 0), 0u) << r.out;
  const int disk = std::stoi(r.out.substr(9));
  EXPECT_EQ(RunCurrentEventLoop(1.0), eventLoopTimedOutErr);
  std::vector<FSVolumeRefNum> expected;
  for (const SampleVolume& v : volumes) {
    const std::string point = DiskArbMountPoint(DiskNamespace::BSDName(disk, v.mapIndex));
    ASSERT_NE(point, "") << v.name;
    VolumeList::Entry entry;
    std::string relative;
    ASSERT_TRUE(VolumeList::Instance().ForPath(point, &entry, &relative)) << point;
    EXPECT_EQ(relative, "");
    expected.push_back(entry.refNum);
  }
  std::sort(expected.begin(), expected.end());
  std::sort(heard.mounted.begin(), heard.mounted.end());
  EXPECT_EQ(heard.mounted, expected);
  EXPECT_TRUE(heard.unmounted.empty());

  r = testsupport::Run({kHdiutil, "detach", "disk" + std::to_string(disk)});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(RunCurrentEventLoop(1.0), eventLoopTimedOutErr);
  std::sort(heard.unmounted.begin(), heard.unmounted.end());
  EXPECT_EQ(heard.unmounted, expected);
  EXPECT_EQ(heard.mounted.size(), 2u);
}

TEST_F(VolumeEvents, TheWatchSleepsUntilTheTableChanges) {
  const std::string image = dir / "sample.img";
  std::vector<SampleVolume> volumes;
  {
    testsupport::ScopedPlatformRoot elsewhere;  // the table's folder stays unmade here
    SampleDiskOptions options;
    options.diskBytes = 24ull << 20;
    options.hfsBytes = 8ull << 20;
    std::string problem;
    ASSERT_EQ(MakeSampleDisk(image, options, &volumes, &problem), noErr) << problem;
  }
  ASSERT_NE(access(DiskTable::StateDir().c_str(), F_OK), 0);

  Heard heard;
  const EventTypeSpec types[] = {{kEventClassVolume, kEventVolumeMounted}, {kEventClassVolume, kEventVolumeUnmounted}};
  ASSERT_EQ(InstallApplicationEventHandler(VolumeHandler, 2, types, &heard, nullptr), noErr);
  // Ten seconds of waiting with nothing to do: nothing runs.
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(EventLoop::Main().RunOnce(60)) << i;

  testsupport::RunResult r = testsupport::Run({kHdiutil, "attach", image});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(RunCurrentEventLoop(1.0), eventLoopTimedOutErr);
  EXPECT_EQ(heard.mounted.size(), volumes.size());
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(EventLoop::Main().RunOnce(60)) << i;

  r = testsupport::Run({kHdiutil, "detach", r.out.substr(5, r.out.find_first_of(" \t\n") - 5)});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(RunCurrentEventLoop(1.0), eventLoopTimedOutErr);
  EXPECT_EQ(heard.unmounted.size(), volumes.size());
  // The folder itself removed and made again: still watched.
  testsupport::Run({"rm", "-rf", DiskTable::StateDir()});
  EXPECT_EQ(RunCurrentEventLoop(1.0), eventLoopTimedOutErr);
  r = testsupport::Run({kHdiutil, "attach", image});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(RunCurrentEventLoop(1.0), eventLoopTimedOutErr);
  EXPECT_EQ(heard.mounted.size(), 2 * volumes.size());
}

}  // namespace
