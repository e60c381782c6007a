/*
 * Places a helper program under a test's platform root, builds small partitioned images for the
 * disk tests, and redirects the system-wide root file for as long as an object lives. InstallTool
 * writes to the path that ToolPath returns, so the two cannot disagree. ScopedEtcRootFile saves,
 * replaces and restores under one lock, which it holds from its constructor to its destructor.
 */
#include "devices/privileged/tests/HelperTestSupport.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/helper/HelperWire.h"
#include "tests/fixtures/TestSupport.h"

namespace helpertest {

std::string RealHelperBinary() { return std::string(HALVIK_BINARY_DIR) + "/platform/helper/VekHelper"; }
std::string FakeHelperBinary() { return std::string(HALVIK_BINARY_DIR) + "/devices/privileged/FakeVekHelper"; }

std::string ToolPath(const std::string& platformRoot) { return platformRoot + kHelperToolPath; }

void InstallTool(const std::string& platformRoot, const std::string& program) {
  std::string path = ToolPath(platformRoot);
  testsupport::MakeDirs(path.substr(0, path.find_last_of('/')));
  testsupport::WriteFile(path, testsupport::ReadFile(program));
  ::chmod(path.c_str(), 0755);
}

bool MakeVolumeImage(const std::string& path, const std::string& label) {
  using testsupport::Run;
  if (!testsupport::HaveProgram("parted") || !testsupport::HaveProgram("hformat")) return false;
  testsupport::TempDir home("hfshome");
  // hformat counts HFS partitions and so takes 1, although the partition map fills the first entry
  // of the disk. HOME is a temporary folder because hfsutils keep their state file there.
  return Run({"truncate", "-s", "4M", path}).exitCode == 0 &&
         Run({"parted", "-s", path, "mklabel", "mac", "mkpart", "Data", "hfs", "1MiB", "3MiB"}).exitCode == 0 &&
         Run({"hformat", "-l", label, path, "1"}, "", {{"HOME", home.path()}}).exitCode == 0;
}

namespace {
const char* const kEtcRootFile = "/etc/halvik/root";
}  // namespace

ScopedEtcRootFile::ScopedEtcRootFile(const std::string& platformRoot) {
  fLock = ::open("/run/lock/halvik-etc-root.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fLock < 0) fLock = ::open("/tmp/halvik-etc-root.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // The lock comes before the look at the file; otherwise another test's temporary contents could
  // be saved as the original.
  if (fLock >= 0) ::flock(fLock, LOCK_EX);
  fHad = ::access(kEtcRootFile, F_OK) == 0;
  fHadFolder = ::access("/etc/halvik", F_OK) == 0;
  if (fHad) fBytes = testsupport::ReadFile(kEtcRootFile);
  testsupport::MakeDirs("/etc/halvik");
  testsupport::WriteFile(kEtcRootFile, platformRoot + "\n");
  ::chmod(kEtcRootFile, 0644);
}

ScopedEtcRootFile::~ScopedEtcRootFile() {
  if (fHad)
    testsupport::WriteFile(kEtcRootFile, fBytes);
  else
    ::unlink(kEtcRootFile);
  if (!fHadFolder) ::rmdir("/etc/halvik");
  // Closing releases the lock, so it comes after the file and folder are back.
  if (fLock >= 0) ::close(fLock);
}

}  // namespace helpertest
