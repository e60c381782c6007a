#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system/AdminPolicy.h"
#include "platform/system/Authorization.h"
#include "tests/fixtures/TestSupport.h"

namespace {

constexpr uid_t kNobody = 65534;  // primary group nogroup on Debian

void WritePolicy(const testsupport::ScopedPlatformRoot& root, const std::string& text, mode_t mode = 0644) {
  std::string dir = root.MakeDir("/etc/halvik");
  testsupport::WriteFile(dir + "/policy", text);
  chmod((dir + "/policy").c_str(), mode);
}

TEST(AdminPolicy, TheGroupNamedInThePolicyMakesAdministrators) {
  testsupport::ScopedPlatformRoot root;
  EXPECT_EQ(AdminGroupName(), "sudo");
  EXPECT_TRUE(IsAdminUser(0));
  EXPECT_FALSE(IsAdminUser(kNobody));

  WritePolicy(root, "# test policy\nadmin-group nogroup\n");
  EXPECT_EQ(AdminGroupName(), "nogroup");
  EXPECT_TRUE(IsAdminUser(kNobody));

  // A policy that others may write is not believed.
  WritePolicy(root, "admin-group nogroup\n", 0666);
  EXPECT_EQ(AdminGroupName(), "sudo");
  EXPECT_FALSE(IsAdminUser(kNobody));

  // A group that does not exist makes nobody but root an administrator.
  WritePolicy(root, "admin-group no-such-group-here\n");
  EXPECT_FALSE(IsAdminUser(kNobody));
  EXPECT_TRUE(IsAdminUser(0));
}

TEST(AdminPolicy, RightsComeFromThePolicy) {
  testsupport::ScopedPlatformRoot root;
  WritePolicy(root,
              "admin-group nogroup\nright com.calverin.wipe.usable everyone\n"
              "right com.calverin.hqxr.usable root\n");
  EXPECT_TRUE(UserHoldsRight(kNobody, "com.calverin.wipe.usable"));
  EXPECT_FALSE(UserHoldsRight(kNobody, "com.calverin.hqxr.usable"));
  EXPECT_TRUE(UserHoldsRight(0, "com.calverin.hqxr.usable"));
  EXPECT_TRUE(UserHoldsRight(kNobody, "system.privilege.admin"));  // nobody is in nogroup
  EXPECT_FALSE(UserHoldsRight(kNobody, "some.unknown.right"));
}

TEST(Authorization, ExtensionGrantsPolicyRightsAndNothingPrompts) {
  testsupport::ScopedPlatformRoot root;
  WritePolicy(root, "right test.granted everyone\nright test.denied root\n");
  long baseline = LiveAuthorizationCount();

  AuthorizationRef ref = nullptr;
  ASSERT_EQ(AuthorizationCreate(nullptr, nullptr, kAuthorizationFlagDefaults, &ref), errAuthorizationSuccess);
  ASSERT_NE(ref, nullptr);

  AuthorizationItem granted = {"test.granted", 0, nullptr, 0};
  AuthorizationRights grantedSet = {1, &granted};
  // Not yet held: without extension it is refused.
  EXPECT_EQ(AuthorizationCopyRights(ref, &grantedSet, nullptr, kAuthorizationFlagDefaults, nullptr),
            errAuthorizationDenied);
  EXPECT_EQ(AuthorizationCopyRights(ref, &grantedSet, nullptr,
                                    kAuthorizationFlagInteractionAllowed | kAuthorizationFlagExtendRights, nullptr),
            errAuthorizationSuccess);
  EXPECT_EQ(AuthorizationCopyRights(ref, &grantedSet, nullptr, kAuthorizationFlagDefaults, nullptr),
            errAuthorizationSuccess);

  AuthorizationItem denied = {"test.denied", 0, nullptr, 0};
  AuthorizationRights deniedSet = {1, &denied};
  OSStatus expected = getuid() == 0 ? errAuthorizationSuccess : errAuthorizationDenied;
  EXPECT_EQ(AuthorizationCopyRights(ref, &deniedSet, nullptr,
                                    kAuthorizationFlagInteractionAllowed | kAuthorizationFlagExtendRights, nullptr),
            expected);

  EXPECT_EQ(AuthorizationExecuteWithPrivileges(ref, "/bin/true", 0, nullptr, nullptr),
            errAuthorizationToolExecuteFailure);
  EXPECT_EQ(AuthorizationCopyRights(ref, &grantedSet, nullptr, 0x1000, nullptr), errAuthorizationInvalidFlags);
  EXPECT_EQ(AuthorizationFree(ref, kAuthorizationFlagDestroyRights), errAuthorizationSuccess);
  EXPECT_EQ(AuthorizationCopyRights(nullptr, &grantedSet, nullptr, 0, nullptr), errAuthorizationInvalidRef);
  EXPECT_EQ(LiveAuthorizationCount(), baseline);
}

}  // namespace
