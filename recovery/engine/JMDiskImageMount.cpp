// Attaching and ejecting the preview image.
#include <errno.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <vector>

#include "devices/DeviceInfo.h"
#include "devices/VolumeID.h"
#include "devices/privileged/HelperClient.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/disks/MountTable.h"
#include "platform/posix/PosixSeam.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/PlatformRoot.h"
#include "recovery/engine/EnginePrompts.h"
#include "recovery/engine/JMDiskImage.h"
#include "recovery/engine/PreviewDiskTool.h"
#include "recovery/engine/RecoveryHost.h"

extern char** environ;

namespace {

// Atomic, so IsEjecting can read it from another thread without a lock. Only Unmount writes it,
// raising it before the first eject request and clearing it on both outcomes.
std::atomic<bool> gEjecting{false};

// Ticks are sixtieths of a second: 3600 is a minute for a volume to appear, 900 is 15 seconds for
// the volumes to leave, and 60 is one second between eject attempts.
constexpr UInt32 kMountWaitTicks = 3600;
constexpr UInt32 kEjectWaitTicks = 900;
constexpr UInt32 kEjectRetryTicks = 60;
constexpr int kQuietEjectFailures = 5;
constexpr SInt16 kEjectFailedDialog = 2015;
constexpr OSErr kStillMounted = -60;
constexpr OSErr kToolFailed = -1;
// Between two looks at the mount list: 20 ticks and half a second.
constexpr UInt32 kGonePollTicks = 20 + 30;

// Runs hdiutil with an argument vector, keeping the event loop going while
// it runs; its exit status (-1 when it could not be run) and its output.
int RunHdiutil(const std::vector<std::string>& args, std::string* output) {
  output->clear();
  std::string installed = PlatformPath("/usr/bin/hdiutil");
  // Without an executable at the platform path the bare name is used, which posix_spawnp looks up
  // along PATH.
  std::string program = seam::access(installed.c_str(), X_OK) == 0 ? installed : "hdiutil";
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>("hdiutil"));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int out[2];
  // Both ends close on exec in the child. The dup2 copy on descriptor 1 does not carry that flag,
  // so only standard output reaches the pipe; standard error goes where the parent's goes.
  if (::pipe2(out, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  pid_t pid = -1;
  int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end has to go before reading starts: while it is open, the pipe never
  // reports end of file and the loop below would not finish.
  seam::close(out[1]);
  if (spawned != 0) {
    seam::close(out[0]);
    return -1;
  }
  char buffer[4096];
  for (;;) {
    // A silent tool gives a poll timeout after 50 ms and then an event step; pending output is
    // read at once, so a full pipe does not stall the tool.
    struct pollfd p = {out[0], POLLIN, 0};
    int ready = ::poll(&p, 1, 50);
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0) {
      ssize_t n = seam::read(out[0], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      output->append(buffer, size_t(n));
    } else {
      GetRecoveryProgram().EventStep();
    }
  }
  seam::close(out[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs hdiutil directly when the process is already root, else sends the job to the privileged
// helper. Both ways give noErr or an error code, so callers need not know which was taken.
class SystemDiskTool : public PreviewDiskTool {
 public:
  OSErr Attach(const std::string& path, int* diskNumber) override {
    *diskNumber = 0;
    if (::geteuid() == 0) {
      std::string output;
      if (RunHdiutil({"mount", "-readonly", path}, &output) != 0) return kToolFailed;
      // The first line names the disk made: "/dev/diskN\t...".
      std::string first = output.substr(0, output.find_first_of("\t\n"));
      int partition = 0;
      bool raw = false;
      // Only a whole block disk is accepted: "/dev/disk3" gives 3, while a slice such as
      // "/dev/disk3s1" or a raw node counts as a failed attach, although hdiutil itself succeeded.
      if (!DiskNamespace::ParseNodePath(first, diskNumber, &partition, &raw) || partition != 0 || raw)
        return kToolFailed;
      return noErr;
    }
    HelperRequest r = {25, 0, 0, 0, 0, path.c_str()};
    SInt32 status = HelperSendRequest(&r);
    if (status != 0) return OSErr(status);
    if (r.arg2 <= 0) return kToolFailed;
    *diskNumber = r.arg2;
    return noErr;
  }
  OSErr Eject(const std::string& bsdName) override {
    if (::geteuid() == 0) {
      std::string output;
      return RunHdiutil({"eject", "-force", bsdName}, &output) == 0 ? OSErr(noErr) : kToolFailed;
    }
    HelperRequest r = {12, 0, 0, 0, 0, bsdName.c_str()};
    return OSErr(HelperSendRequest(&r));
  }
};

SystemDiskTool gSystemTool;
// Null selects gSystemTool. The pointer is borrowed: whoever sets a tool keeps it alive until it
// is replaced.
PreviewDiskTool* gTool = nullptr;

RecoveryProgram* Program() { return &GetRecoveryProgram(); }

}  // namespace

PreviewDiskTool::~PreviewDiskTool() = default;

int PreviewDiskTool::DiskOfVolume(SInt16 vRefNum) {
  char name[kDeviceBSDNameSize] = {};
  if (GetVolumeIDDeviceName(MakeMountedVolumeID(vRefNum), name, 0) != noErr) return 0;
  int disk = 0, partition = 0;
  return DiskNamespace::ParseBSDName(name, &disk, &partition) ? disk : 0;
}

bool PreviewDiskTool::IsDiskMounted(int diskNumber) {
  for (const MountedFileSystem& m : ListMountedFileSystems()) {
    int disk = 0, partition = 0;
    bool raw = false;
    // One mounted slice is enough: disk3s1 and disk3s2 each keep disk 3 mounted.
    if (DiskNamespace::ParseNodePath(m.f_mntfromname, &disk, &partition, &raw) && disk == diskNumber) return true;
  }
  return false;
}

PreviewDiskTool& GetPreviewDiskTool() { return gTool != nullptr ? *gTool : gSystemTool; }

PreviewDiskTool* SetPreviewDiskTool(PreviewDiskTool* tool) {
  PreviewDiskTool* old = gTool;
  gTool = tool;
  return old;
}

bool JMDiskImage::IsEjecting() { return gEjecting.load(); }

OSErr JMDiskImage::Mount() {
  RecoveryController* controller = GetRecoveryHost().controller;
  if (controller != nullptr) {
    controller->ShowOverlay();
    controller->SetPreviewVRefNum(0);
    // Waiting is switched on and the old volume number cleared before the attach, because Attach
    // may run event steps and the volume can be reported before it returns.
    controller->SetWaitingForPreviewMount(true);
  }
  PreviewDiskTool& tool = GetPreviewDiskTool();
  int disk = 0;
  OSErr result = tool.Attach(PlatformPath(GetImagePath()), &disk);
  if (result != noErr) {
    // Nothing is mounted: no overlay, nothing waited for.
    if (controller != nullptr) {
      controller->SetWaitingForPreviewMount(false);
      controller->HideOverlay();
    }
    return result;
  }
  fDiskNumber = disk;
  fVRefNum = 0;
  // Only a volume of the disk this attach made is the preview; another
  // that mounts meanwhile (a disk the user attached) is let go.
  const UInt32 start = TickCount();
  // The unsigned difference stays right when the tick counter wraps. Without a controller nobody
  // could report a volume, so the wait is skipped.
  while (controller != nullptr && TickCount() - start < kMountWaitTicks) {
    SInt16 vRefNum = controller->GetPreviewVRefNum();
    if (vRefNum != 0) {
      if (tool.DiskOfVolume(vRefNum) == disk) {
        fVRefNum = vRefNum;
        break;
      }
      controller->SetPreviewVRefNum(0);
    }
    Program()->EventStep();
  }
  if (controller != nullptr) controller->SetWaitingForPreviewMount(false);
  fMounted = true;
  return noErr;
}

OSErr JMDiskImage::Unmount() {
  if (!fMounted) return noErr;
  gEjecting = true;
  Program()->SetPreviewEjecting(true);
  PreviewDiskTool& tool = GetPreviewDiskTool();
  // Only the disk the attach made is ejected.
  const std::string device = DiskNamespace::BSDName(fDiskNumber, 0);
  OSErr result = noErr;
  for (int failures = 0;;) {
    if (tool.Eject(device) == noErr) break;
    ++failures;
    if (failures <= kQuietEjectFailures) {
      unsigned long ignored;
      Delay(kEjectRetryTicks, &ignored);
      continue;
    }
    // The user may try again or give up; the preview then stays mounted.
    if (RunEnginePrompt(kEjectFailedDialog) != kPromptOK) {
      result = kStillMounted;
      break;
    }
  }
  if (result == noErr) {
    const UInt32 requested = TickCount();
    bool gone = !tool.IsDiskMounted(fDiskNumber);
    // An accepted eject request does not mean that the volumes have left, so the mount list is
    // polled. At 50 ticks a turn that is about 18 looks in 900 ticks.
    while (!gone && TickCount() - requested < kEjectWaitTicks) {
      Program()->EventStep();
      unsigned long ignored;
      Delay(kGonePollTicks, &ignored);
      gone = !tool.IsDiskMounted(fDiskNumber);
    }
    if (gone) {
      if (RecoveryController* controller = GetRecoveryHost().controller) controller->HideOverlay();
      fMounted = false;
      fVRefNum = 0;
      fDiskNumber = 0;
    } else {
      // fMounted, fVRefNum and fDiskNumber keep their values here, so a later Unmount can try the
      // same disk again.
      result = kStillMounted;
    }
  }
  Program()->SetPreviewEjecting(false);
  gEjecting = false;
  return result;
}
