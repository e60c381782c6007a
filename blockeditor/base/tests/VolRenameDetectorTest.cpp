// The volume-name watch, with the tick clock driven by the test: on a
// volume attached by hdiutil, renamed through the File Manager and
// detached, and on volumes whose name reads fail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blockeditor/base/QXVolRenameDetector.h"
#include "blockeditor/base/tests/HdiutilAttached.h"
#include "platform/files/Files.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/ToolboxException.h"
#include "volumes/hfs/ZMacFsVolume.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"

namespace {

class Heard : public LListener {
 public:
  void ListenToMessage(MessageT message, void* parameter) override { messages.push_back({message, parameter}); }
  struct Message {
    MessageT message;
    void* parameter;
  };
  std::vector<Message> messages;
};

struct DrivenClock {
  DrivenClock() {
    DriveClock(true);
    SetDrivenTicks(1000);
  }
  ~DrivenClock() { DriveClock(false); }
};

std::string EntryName(ConstStr255Param s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

TEST(VolRenameDetector, RenamedAndDetachedOnAnAttachedVolumeWithinAMinute) {
  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir("rename-watch");
  const std::string image = dir / "watched.img";
  ASSERT_TRUE(hfstest::MakeImage(image, HFSVolumeKind::kHFSPlus, 8 << 20, "Watched"));
  editortest::HdiutilAttached attached(image);
  const FSVolumeRefNum vRefNum = attached.vRefNum;
  ASSERT_NE(vRefNum, 0) << attached.output;
  FSRef rootFolder{};
  ASSERT_EQ(FSGetVolumeInfo(vRefNum, 0, nullptr, kFSVolInfoNone, nullptr, nullptr, &rootFolder), noErr);
  ZMacFsVolume* volume = ZMacFsVolume::CreateForVRefNum(SInt16(vRefNum));
  ASSERT_NE(volume, nullptr);

  DrivenClock clock;
  Heard heard;
  EXPECT_THROW(QXVolRenameDetector(nullptr, false), ToolboxException);
  QXVolRenameDetector detector(&heard, false);
  detector.AddVolume(volume);
  ASSERT_EQ(detector.GetEntries().size(), 1u);
  EXPECT_EQ(EntryName(detector.GetEntries()[0].name), "Watched");
  const EventRecord idle{};

  // A name longer than 31 bytes, kept whole: asked again, it is no change.
  const std::string longName = "A volume name well past thirty-one bytes";
  std::vector<UniChar> unicode(longName.begin(), longName.end());
  ASSERT_EQ(FSRenameUnicode(&rootFolder, unicode.size(), unicode.data(), 0, nullptr), noErr);
  AdvanceTicks(kQXVolumeCheckTicks - 1);
  detector.SpendTime(idle);
  EXPECT_TRUE(heard.messages.empty()) << "checked before a minute passed";
  AdvanceTicks(1);
  detector.SpendTime(idle);
  ASSERT_EQ(heard.messages.size(), 1u);
  EXPECT_EQ(heard.messages[0].message, msg_QXVolumeRenamed);
  EXPECT_EQ(heard.messages[0].parameter, volume);
  EXPECT_EQ(EntryName(detector.GetEntries()[0].name), longName);
  AdvanceTicks(kQXVolumeCheckTicks);
  detector.SpendTime(idle);
  EXPECT_EQ(heard.messages.size(), 1u) << "an unchanged long name counted as a change";

  // Detached: its header still reads through the open store, but the
  // volume is gone, said once within the minute.
  ASSERT_TRUE(attached.Detach());
  Str255 stale = {0};
  EXPECT_EQ(volume->GetName(stale), volOffLinErr);
  EXPECT_EQ(stale[0], 0) << "a detached volume answered its old name";
  AdvanceTicks(kQXVolumeCheckTicks - 1);
  detector.SpendTime(idle);
  EXPECT_EQ(heard.messages.size(), 1u) << "checked before a minute passed";
  AdvanceTicks(1);
  detector.SpendTime(idle);
  ASSERT_EQ(heard.messages.size(), 2u);
  EXPECT_EQ(heard.messages[1].message, msg_QXVolumeGone);
  EXPECT_EQ(heard.messages[1].parameter, volume);
  EXPECT_TRUE(detector.GetEntries()[0].gone);
  AdvanceTicks(kQXVolumeCheckTicks);
  detector.SpendTime(idle);
  EXPECT_EQ(heard.messages.size(), 2u) << "a gone volume was said twice";

  detector.RemoveVolume(volume);
  EXPECT_TRUE(detector.GetEntries().empty());
  volume->Release();
}

// The plain format's name falls back to its master directory block, which
// the detached volume's store still reads: it too answers off line.
TEST(VolRenameDetector, DetachedPlainHFSVolumeIsGone) {
  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir("rename-watch");
  const std::string image = dir / "plain.img";
  ASSERT_TRUE(hfstest::MakeImage(image, HFSVolumeKind::kHFS, 4 << 20, "Plain"));
  editortest::HdiutilAttached attached(image);
  ASSERT_NE(attached.vRefNum, 0) << attached.output;
  ZMacFsVolume* volume = ZMacFsVolume::CreateForVRefNum(SInt16(attached.vRefNum));
  ASSERT_NE(volume, nullptr);
  ASSERT_FALSE(volume->IsHFSPlus());

  DrivenClock clock;
  Heard heard;
  QXVolRenameDetector detector(&heard, false);
  detector.AddVolume(volume);
  EXPECT_EQ(EntryName(detector.GetEntries()[0].name), "Plain");
  ASSERT_TRUE(attached.Detach());
  AdvanceTicks(kQXVolumeCheckTicks);
  detector.SpendTime(EventRecord{});
  ASSERT_EQ(heard.messages.size(), 1u);
  EXPECT_EQ(heard.messages[0].message, msg_QXVolumeGone);
  Str255 stale = {0};
  EXPECT_EQ(volume->GetName(stale), volOffLinErr);
  EXPECT_EQ(stale[0], 0);
  detector.RemoveAllVolumes();
  volume->Release();
}

// A volume whose name reads as asked: the name, or no such volume.
class NamedVolume : public ZVolume {
 public:
  bool IsHFSPlus() override { return true; }
  OSErr GetName(Str255 name) override {
    if (gone) return volOffLinErr;
    name[0] = UInt8(text.size());
    for (size_t i = 0; i < text.size(); ++i) name[i + 1] = UInt8(text[i]);
    return noErr;
  }
  std::string text = "Disk";
  bool gone = false;
};

// A volume that is gone is said once; its entry stays, marked, until its
// owner removes it, and the other entries are still watched.
TEST(VolRenameDetector, GoneOnceAndTheOthersStillWatched) {
  DrivenClock clock;
  Heard heard;
  NamedVolume first, second;
  QXVolRenameDetector detector(&heard, false);
  detector.AddVolume(&first);
  detector.AddVolume(&second);
  const EventRecord idle{};
  first.gone = true;
  second.text = "Renamed";
  AdvanceTicks(kQXVolumeCheckTicks);
  detector.SpendTime(idle);
  ASSERT_EQ(heard.messages.size(), 2u);
  EXPECT_EQ(heard.messages[0].message, msg_QXVolumeGone);
  EXPECT_EQ(heard.messages[0].parameter, &first);
  EXPECT_EQ(heard.messages[1].message, msg_QXVolumeRenamed);
  EXPECT_EQ(heard.messages[1].parameter, &second);
  AdvanceTicks(kQXVolumeCheckTicks);
  detector.SpendTime(idle);
  EXPECT_EQ(heard.messages.size(), 2u);
  ASSERT_EQ(detector.GetEntries().size(), 2u);
  EXPECT_TRUE(detector.GetEntries()[0].gone);
  EXPECT_FALSE(detector.GetEntries()[1].gone);
  detector.RemoveAllVolumes();
  EXPECT_TRUE(detector.GetEntries().empty());
}

}  // namespace
