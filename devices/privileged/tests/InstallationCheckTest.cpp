/*
 * Checks when an installation counts as complete, and how authorization rights follow the policy
 * file. The mode rules are tried through a stat function that answers from a map, so they need
 * neither root nor real files. A second test repeats the main cases on real files and needs root
 * to own them. The authorization test writes a policy under a temporary root and then follows
 * references from creation to release.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

#include "devices/privileged/InstallationCheck.h"
#include "devices/privileged/TAuthorizationRef.h"
#include "platform/helper/HelperWire.h"
#include "platform/system/AdminPolicy.h"
#include "platform/toolbox/PlatformRoot.h"
#include "tests/fixtures/TestSupport.h"

namespace {

struct FakeFile {
  uid_t uid;
  mode_t mode;
};

// Makes a stat function over a table of paths. The lambda holds its own copy of the map, since the
// argument may be a temporary that is gone before the call. A path not in the table fails with -1,
// as a file that does not exist would.
InstallationStat StatOf(const std::map<std::string, FakeFile>& files) {
  return [files](const char* path, struct stat* st) {
    auto it = files.find(path);
    if (it == files.end()) return -1;
    *st = {};
    st->st_uid = it->second.uid;
    st->st_mode = S_IFREG | it->second.mode;
    return 0;
  };
}

TEST(InstallationCheck, ModesOfTheExtensionAndTheTool) {
  std::string ext = PlatformPath(kPrivateFsExtensionExecutable);
  std::string tool = PlatformPath(kHelperToolPath);
  // The first two rows are complete. The extension then fails when group or others can write it,
  // when it is set-uid, when its owner cannot read it (0244) or when root does not own it. The
  // tool fails without set-uid, when others cannot run it (04550) or when root does not own it.
  struct Case {
    uid_t extUid;
    mode_t extMode;
    uid_t toolUid;
    mode_t toolMode;
    uid_t euid;
    bool complete;
  } cases[] = {
      {0, 0644, 0, 04755, 501, true},  {0, 0755, 0, 04755, 501, true},  {0, 0664, 0, 04755, 501, false},
      {0, 0646, 0, 04755, 501, false}, {0, 04755, 0, 04755, 501, false}, {0, 0244, 0, 04755, 501, false},
      {501, 0644, 0, 04755, 501, false}, {0, 0644, 0, 0755, 501, false}, {0, 0644, 0, 04550, 501, false},
      {0, 0644, 501, 04755, 501, false}, {0, 0644, 0, 0, 0, true},  // root: the tool is not looked at
  };
  for (const Case& c : cases) {
    std::map<std::string, FakeFile> files = {{ext, {c.extUid, c.extMode}}, {tool, {c.toolUid, c.toolMode}}};
    EXPECT_EQ(IsInstallationCompleteWith(StatOf(files), c.euid), c.complete)
        << std::oct << c.extMode << " " << c.toolMode << " euid " << std::dec << c.euid;
  }
  // Root needs no tool, so this refusal comes from the extension alone.
  EXPECT_FALSE(IsInstallationCompleteWith(StatOf({}), 0));  // nothing installed
}

TEST(InstallationCheck, RealFilesUnderThePlatformRoot) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to own the files";
  testsupport::ScopedPlatformRoot root;
  EXPECT_FALSE(IsInstallationComplete());
  std::string ext = root.path() + kPrivateFsExtensionExecutable;
  testsupport::MakeDirs(ext.substr(0, ext.find_last_of('/')));
  testsupport::WriteFile(ext, "x");
  ::chmod(ext.c_str(), 0644);
  // No tool is installed here; the extension is enough because the process runs as root.
  EXPECT_TRUE(IsInstallationComplete());
  ::chmod(ext.c_str(), 0666);
  EXPECT_FALSE(IsInstallationComplete());
}

TEST(TAuthorizationRef, RightsFollowThePolicy) {
  testsupport::ScopedPlatformRoot root;
  std::string dir = root.MakeDir("/etc/halvik");
  testsupport::WriteFile(dir + "/policy", "right com.calverin.wipe.usable everyone\n");
  // Counted before the first reference, so that the final comparison covers just the ones made
  // below.
  long baseline = LiveAuthorizationCount();
  {
    TAuthorizationRef ref;
    ASSERT_NE(ref.Get(), nullptr);
    // The policy would grant this right, but a reference does not have it until it has been
    // acquired.
    EXPECT_FALSE(ref.HasRight("com.calverin.wipe.usable"));
    EXPECT_TRUE(ref.AcquireRight("com.calverin.wipe.usable"));
    EXPECT_TRUE(ref.HasRight("com.calverin.wipe.usable"));
    EXPECT_FALSE(ref.AcquireRight("com.calverin.hqxr.usable"));
    EXPECT_EQ(ref.HasAdminRight("/x"), false);
    EXPECT_EQ(ref.CopyAdminRight("/x", true) == errAuthorizationSuccess, bool(TAuthorizationRef::IsAdminUser()));
    EXPECT_EQ(ref.ExecuteWithPrivileges("/bin/true", nullptr), errAuthorizationToolExecuteFailure);
  }
  TAuthorizationRef destroyed;
  EXPECT_EQ(destroyed.Destroy(), errAuthorizationSuccess);
  EXPECT_EQ(destroyed.Get(), nullptr);
  // "destroyed" is still in scope, so the count is back because Destroy released the reference,
  // not the destructor.
  EXPECT_EQ(LiveAuthorizationCount(), baseline);
  EXPECT_EQ(TAuthorizationRef::IsAdminUser(), getuid() == 0 || IsAdminUser(getuid()));
}

}  // namespace
