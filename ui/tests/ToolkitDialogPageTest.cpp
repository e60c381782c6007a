/*
 * Hand-written big-endian bytes are turned into page aliases, to check when an alias registers its
 * page, how much of its title it keeps and how it meets data that ends early. The fixture makes
 * fHost the default attachable, so an alias built from a stream attaches itself there. Messages
 * sent through fHost then reach the alias, and SpyIconAlias writes what it would register into the
 * list behind Seen(), which SetUp empties before each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/core/LStream.h"
#include "ui/ZDialogPageAlias.h"

namespace {

// Stream data, big-endian, as the layout compiler writes it.
class AliasBytes {
 public:
  AliasBytes& U8(UInt8 v) {
    fData.push_back(v);
    return *this;
  }
  AliasBytes& U16(UInt16 v) { return U8(UInt8(v >> 8)).U8(UInt8(v)); }
  AliasBytes& U32(UInt32 v) { return U16(UInt16(v >> 16)).U16(UInt16(v)); }
  AliasBytes& Text(const std::string& s) {
    fData.insert(fData.end(), s.begin(), s.end());
    return *this;
  }
  // Attachment data (message, execute host, attached to the object being
  // built) and the page's layout ID.
  AliasBytes& Alias(MessageT message, ResIDT pageID) { return U32(message).U8(1).U8(1).U16(UInt16(pageID)); }
  const std::vector<UInt8>& Data() const { return fData; }

 private:
  std::vector<UInt8> fData;
};

struct Registered {
  void* dialog;
  ResIDT pageID;
  ResIDT iconID;
  std::string title;
};
// Kept outside the alias because registering deletes the alias; the test reads the results after
// it is gone.
std::vector<Registered>& Seen() {
  static std::vector<Registered> seen;
  return seen;
}

class SpyIconAlias : public ZDialogPageIconAlias {
 public:
  explicit SpyIconAlias(LStream* stream) : ZDialogPageIconAlias(stream) {}
  void RegisterPage(ZPagedDialog* dialog) override {
    // The title is a Pascal string: t[0] holds the length and the characters start at t + 1, with
    // no terminating zero to rely on.
    const ConstStringPtr t = GetTitle();
    Seen().push_back({dialog, GetPageLayoutID(), GetIconID(), std::string(reinterpret_cast<const char*>(t + 1), t[0])});
  }
};

class ToolkitDialogPage : public ::testing::Test {
 protected:
  void SetUp() override {
    Seen().clear();
    LAttachable::SetDefaultAttachable(&fHost);
  }
  // fHost is a member and dies after this, so the default must stop pointing to it first.
  void TearDown() override { LAttachable::SetDefaultAttachable(nullptr); }
  LAttachable fHost;
};

TEST_F(ToolkitDialogPage, AnAliasRegistersItsPageOnceAndGoes) {
  const std::vector<UInt8> data = AliasBytes().Alias(msg_AnyMessage, 2001).U16(128).U8(4).Text("Disk").Data();
  LDataStream stream(data.data(), SInt32(data.size()));
  auto* alias = new SpyIconAlias(&stream);
  ASSERT_TRUE(fHost.HasAttachment(alias));
  // The watch has to exist before the messages are sent, since the alias pointer may not be
  // followed once registration has deleted it.
  StDeletionWatch watch(alias);
  // Any other message: the ordinary handling, and the alias stays.
  EXPECT_TRUE(fHost.ExecuteAttachments(814, nullptr));
  EXPECT_FALSE(watch.Gone());
  EXPECT_TRUE(Seen().empty());
  // Only the address of this int matters: the spy stores it as a void pointer and never follows
  // it.
  int dialog = 0;
  EXPECT_TRUE(fHost.ExecuteAttachments(msg_RegisterPages, &dialog));
  EXPECT_TRUE(watch.Gone());
  EXPECT_TRUE(fHost.GetAttachments().empty());
  ASSERT_EQ(1u, Seen().size());
  EXPECT_EQ(static_cast<void*>(&dialog), Seen()[0].dialog);
  EXPECT_EQ(2001, Seen()[0].pageID);
  EXPECT_EQ(128, Seen()[0].iconID);
  EXPECT_EQ("Disk", Seen()[0].title);
}

TEST_F(ToolkitDialogPage, AnIconAliasKeepsAtMost63CharactersOfItsTitle) {
  // 63 and 64 lie on either side of the limit, 0 is the empty title, and 255 is the most a length
  // byte can hold.
  for (size_t length : {0u, 63u, 64u, 200u, 255u}) {
    SCOPED_TRACE(length);
    const std::string title(length, 'T');
    const std::vector<UInt8> data =
        AliasBytes().Alias(msg_RegisterPages, 2002).U16(129).U8(UInt8(length)).Text(title).U32(0x51524F57).Data();
    LDataStream stream(data.data(), SInt32(data.size()));
    SpyIconAlias alias(&stream);
    const ConstStringPtr kept = alias.GetTitle();
    EXPECT_EQ(std::min<size_t>(length, 63), kept[0]);
    // substr stops at the end of a shorter title, so one expression serves both the kept and the
    // shortened lengths.
    EXPECT_EQ(title.substr(0, 63), std::string(reinterpret_cast<const char*>(kept + 1), kept[0]));
    // The whole title was read: what follows it is next.
    UInt32 next = 0;
    stream >> next;
    EXPECT_EQ(0x51524F57u, next);
  }
}

TEST_F(ToolkitDialogPage, StreamsCutShortAreErrors) {
  const std::vector<UInt8> whole = AliasBytes().Alias(msg_RegisterPages, 2003).U16(130).U8(5).Text("Pages").Data();
  // The record has 16 bytes: 8 for the attachment data and page ID, 2 for the icon ID, 1 for the
  // length and 5 characters. Cuts 0 to 15 therefore end in or before each of them, and the
  // complete record is not tried.
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    LDataStream stream(whole.data(), SInt32(cut));
    EXPECT_ANY_THROW(SpyIconAlias alias(&stream));
    // A constructor that throws leaves no object, so an entry left in the host would point to
    // freed memory.
    EXPECT_TRUE(fHost.GetAttachments().empty());
  }
}

}  // namespace
