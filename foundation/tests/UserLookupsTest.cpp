// User and group lookups: the system's own database, and crafted files for
// the line rules (comments, long lines, ids without digits), name buffers
// and group membership.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>

#include "foundation/UserLookups.h"
#include "tests/fixtures/TestSupport.h"

namespace {

TEST(UserLookups, TheSystemsDatabaseKnowsRoot) {
  SetUserDatabaseFiles(nullptr, nullptr);
  char name[64];
  ASSERT_EQ(noErr, GetUserNames(0, name, sizeof name, nullptr, 0));
  EXPECT_STREQ("root", name);
  SInt32 id = -1;
  ASSERT_EQ(noErr, LookupUserID("root", &id));
  EXPECT_EQ(0, id);
  ASSERT_EQ(noErr, GetGroupName(0, name, sizeof name));
  EXPECT_STREQ("root", name);
  ASSERT_EQ(noErr, LookupGroupID("root", &id));
  EXPECT_EQ(0, id);
  // The sentinels name the process's own ids.
  char mine[64], real[64];
  ASSERT_EQ(noErr, GetUserNames(SInt32(::getuid()), mine, sizeof mine, nullptr, 0));
  ASSERT_EQ(noErr, GetUserNames(-1, real, sizeof real, nullptr, 0));
  EXPECT_STREQ(mine, real);
  ASSERT_EQ(noErr, GetUserNames(-4, real, sizeof real, nullptr, 0));
  EXPECT_EQ(fnfErr, LookupUserID("no such user here", &id));
}

class CraftedDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string filler(120, 'A');
    testsupport::WriteFile(fDir / "passwd",
                           "# comment:x:0:0\n"
                           "\n"
                           // Read in 128-byte pieces, this line's tail would be a user "mallory" with id 0.
                           "alice:x:1000:1000:" + filler + "mallory:x:0:0:Fake:/:/bin/sh\n"
                           "nodigits:x::100:No digits:/:/bin/sh\n"
                           "letters:x:12a:100:Letters:/:/bin/sh\n"
                           "root:x:0:0:Super User,,,:/root:/bin/bash\n"
                           "carol:x:1001:1001:Carol Example,Room 1:/home/carol:/bin/sh\n"
                           "dave:x:1002:10:Dave:/home/dave:/bin/sh\n"
                           "zo\xC3\xAB:x:1003:1003:Zo\xC3\xAB:/home/zoe:/bin/sh\n"
                           "short:x:1004\n");
    testsupport::WriteFile(fDir / "group",
                           "root:x:0:\n"
                           "#wheel:x:11:dave\n"
                           "wheel:x:10:alice,carol\n"
                           "sudo:x:27:carol\n"
                           "empty:x:30:\n");
    SetUserDatabaseFiles((fDir / "passwd").c_str(), (fDir / "group").c_str());
  }
  void TearDown() override { SetUserDatabaseFiles(nullptr, nullptr); }
  testsupport::TempDir fDir;
};

TEST_F(CraftedDatabase, LinesAreReadWholeAndMalformedOnesNeverMatch) {
  SInt32 id = -1;
  EXPECT_EQ(fnfErr, LookupUserID("mallory", &id));
  EXPECT_EQ(fnfErr, LookupUserID("# comment", &id));
  EXPECT_EQ(fnfErr, LookupUserID("nodigits", &id));
  EXPECT_EQ(fnfErr, LookupUserID("letters", &id));
  ASSERT_EQ(noErr, LookupUserID("alice", &id));
  EXPECT_EQ(1000, id);
  ASSERT_EQ(noErr, LookupUserID("short", &id));  // no full name field
  EXPECT_EQ(1004, id);

  char name[32], full[64];
  ASSERT_EQ(noErr, GetUserNames(0, name, sizeof name, full, sizeof full));
  EXPECT_STREQ("root", name);
  EXPECT_STREQ("Super User,,,", full);
  ASSERT_EQ(noErr, GetUserNames(1001, nullptr, 0, full, sizeof full));
  EXPECT_STREQ("Carol Example,Room 1", full);
  ASSERT_EQ(noErr, GetUserNames(1004, name, sizeof name, full, sizeof full));
  EXPECT_STREQ("", full);
  EXPECT_EQ(fnfErr, GetUserNames(4242, name, sizeof name, nullptr, 0));
  EXPECT_EQ(paramErr, GetUserNames(0, name, 0, nullptr, 0));
  EXPECT_EQ(paramErr, LookupUserID(nullptr, &id));
}

TEST_F(CraftedDatabase, NamesAreCutToTheBufferAtCharacterBoundaries) {
  char name[8];
  std::memset(name, 'x', sizeof name);
  ASSERT_EQ(noErr, GetUserNames(1001, name, 4, nullptr, 0));
  EXPECT_STREQ("car", name);
  EXPECT_EQ('x', name[4]);  // nothing written past the buffer
  ASSERT_EQ(noErr, GetUserNames(1003, name, 4, nullptr, 0));
  EXPECT_STREQ("zo", name);  // not half of the two-byte letter
  ASSERT_EQ(noErr, GetUserNames(1003, name, 5, nullptr, 0));
  EXPECT_STREQ("zo\xC3\xAB", name);
  char group[4];
  ASSERT_EQ(noErr, GetGroupName(10, group, sizeof group));
  EXPECT_STREQ("whe", group);
  ASSERT_EQ(noErr, GetUserNames(1003, name, 1, nullptr, 0));
  EXPECT_STREQ("", name);
}

TEST_F(CraftedDatabase, MembershipFollowsTheMemberList) {
  EXPECT_TRUE(IsUserInGroup(1000, 10));
  EXPECT_TRUE(IsUserInGroup(1001, 10));
  EXPECT_FALSE(IsUserInGroup(1002, 10));  // dave's primary group does not count
  EXPECT_FALSE(IsUserInGroup(1000, 30));
  EXPECT_FALSE(IsUserInGroup(1000, 11));  // a commented-out group
  EXPECT_FALSE(IsUserInGroup(4242, 10));  // no such user
  SInt32 id = -1;
  ASSERT_EQ(noErr, LookupGroupID("wheel", &id));
  EXPECT_EQ(10, id);
}

TEST_F(CraftedDatabase, TheAdminGroupIsThePlatformsAdministrators) {
  testsupport::ScopedPlatformRoot root;  // no policy file: the group "sudo"
  SInt32 id = -1;
  ASSERT_EQ(noErr, LookupGroupID("admin", &id));
  EXPECT_EQ(27, id);
  EXPECT_EQ(27, GetAdminGroupID());
  // Membership of that group is the platform's administrator test, not the
  // list in the file: root is one, carol (listed, unknown to the system) is not.
  EXPECT_TRUE(IsUserInGroup(0, 27));
  EXPECT_FALSE(IsUserInGroup(1001, 27));
}

}  // namespace
