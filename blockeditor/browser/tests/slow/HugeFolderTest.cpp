// A folder of 40,000 files on a volume attached by hdiutil: one expansion
// adds at most 32,768 rows, in name order.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "blockeditor/base/tests/EditorTestResources.h"
#include "blockeditor/base/tests/HdiutilAttached.h"
#include "blockeditor/browser/QXDiskOutlineTable.h"
#include "blockeditor/browser/QXDiskWindow.h"
#include "blockeditor/browser/QXVolumeTableItem.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"

namespace {

// Counts the entries of /proc/self/fd. The iterator's own descriptor is in each count, so it
// cancels out when two counts are compared.
size_t OpenDescriptors() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// Byte 0 of the string is its length and the text needs no terminator, so the length is passed on.
std::string Text(ConstStr255Param s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

TEST(BrowserHugeFolder, ExpandsToAtMost32768Rows) {
  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir("browser-huge");
  const std::string image = dir / "huge.img";
  ASSERT_TRUE(hfstest::MakeImage(image, HFSVolumeKind::kHFSPlus, 96 << 20, "Huge"));
  editortest::HdiutilAttached attached(image);
  const FSVolumeRefNum vRefNum = attached.vRefNum;
  ASSERT_NE(vRefNum, 0) << attached.output;
  const FSRef volumeRoot = attached.root;
  const FSRef folder = hfstest::MakeFolder(volumeRoot, hfstest::U("Many"));
  // 40,000 files exceed the cap by 7,232, so the expansion below has to stop at the cap and not at
  // the end of the folder.
  for (int i = 1; i <= 40000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "item %d", i);
    const std::u16string unicode = hfstest::U(name);
    ASSERT_EQ(FSCreateFileUnicode(&folder, unicode.size(), reinterpret_cast<const UniChar*>(unicode.data()),
                                  kFSCatInfoNone, nullptr, nullptr, nullptr),
              noErr)
        << name;
  }

  uitest::Session session;
  session.UseResources(editortest::ProgramResourceText());
  RegisterDiskWindowClasses();
  LApplication* app = session.MakeApplication();
  ResetMemoryLevels();
  QXDiskWindow* window = CreateDiskWindow(app);
  QXVolumeTableItem* volume = nullptr;
  for (LOutlineItem* item = window->GetOutlineTable()->GetFirstLevelItem(); item; item = item->GetNextSibling())
    if (auto* row = dynamic_cast<QXVolumeTableItem*>(item); row && row->GetVRefNum() == vRefNum) volume = row;
  ASSERT_NE(volume, nullptr);
  volume->Expand();
  // The test makes a single item on the volume, so the first row beneath it is taken to be the
  // folder.
  auto* many = dynamic_cast<QXVolumeTableItem*>(volume->GetFirstSubItem());
  ASSERT_NE(many, nullptr);
  // Counted after the volume's row has opened, so only the folder's expansion is measured. The
  // margin of 16 lets a few files stay open; one per row would add 32,768.
  const size_t descriptors = OpenDescriptors();
  many->Expand();
  EXPECT_EQ(many->CountSubItems(), kQXMaxExpandedItems);
  // Rows hold no disk open each: a huge folder must not use up the
  // process's descriptors.
  EXPECT_LT(OpenDescriptors(), descriptors + 16);
  // Numbers in names sort by value: "item 2" comes right after "item 1".
  Str255 first, second;
  dynamic_cast<QXVolumeTableItem*>(many->GetFirstSubItem())->GetDisplayName(first);
  dynamic_cast<QXVolumeTableItem*>(many->GetFirstSubItem()->GetNextSibling())->GetDisplayName(second);
  EXPECT_EQ(Text(first), "item 1");
  // A plain character sort would put "item 10" here.
  EXPECT_EQ(Text(second), "item 2");
  // Deleted while the session and the attached volume still exist: the locals go afterwards in
  // reverse order, the session first, then the attachment, then the directory that holds the
  // image.
  delete window;
}

}  // namespace
