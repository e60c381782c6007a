// The Find dialog's choices turned into catalog searches: each kind's
// strategy, caption and pattern, run on an hfsutils volume, the results
// window made once and kept, and the kinds that are no catalog search.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <functional>
#include <memory>
#include <string>

#include "blockeditor/base/tests/EditorTestResources.h"
#include "blockeditor/search/QXCatalogSearch.h"
#include "blockeditor/search/QXCatalogSearchFactory.h"
#include "blockeditor/search/QXFileColumn.h"
#include "blockeditor/search/QXSearchResultsDialog.h"
#include "blockeditor/search/QXSearchSpec.h"
#include "blockeditor/search/tests/SearchTestVolumes.h"
#include "platform/ui/core/LControl.h"
#include "platform/ui/core/LTableView.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "storage/io/ZBSDFileIO.h"
#include "ui/TextClasses.h"
#include "ui/ToolkitClasses.h"

namespace {

void SetName(QXSearchSpec* spec, const std::string& name) {
  spec->nameLength = UInt16(name.size());
  for (size_t i = 0; i < name.size(); ++i) spec->name[i] = UniChar(name[i]);
}

}  // namespace

TEST(QXCatalogSearchFactory, EachKindOnAVolume) {
  if (!testsupport::HaveProgram("hformat")) GTEST_SKIP() << "no hfsutils";
  uitest::Session session;
  LApplication* app = searchtest::StartResultsSession(session);
  testsupport::TempDir dir("qxfactory");
  const std::string volume = searchtest::MakeHfsVolume(dir);
  const int fd = ::open(volume.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ZIORef io(new ZBSDFileIO(fd, true), false);

  // Choices that are no catalog search.
  QXSearchResultsDialog* results = nullptr;
  SInt16 caption = -1;
  for (SInt32 kind : {SInt32(kQXFindBytes), SInt32(kQXFindPreset), 0, 9}) {
    QXSearchSpec spec;
    spec.kind = kind;
    EXPECT_EQ(MakeCatalogSearch(io.Get(), nullptr, spec, app, &results, &caption), nullptr) << kind;
  }
  EXPECT_EQ(results, nullptr);
  EXPECT_EQ(caption, -1);

  struct Case {
    const char* what;
    std::function<void(QXSearchSpec*)> set;
    SInt16 caption;
    TableIndexT hits;
  } cases[] = {
      {"names of files and folders",
       [](QXSearchSpec* s) {
         s->kind = kQXFindName;
         s->nameKind = kQXNameFilesAndFolders;
         s->nameMode = kQXNameContains;
         s->flags |= kQXSpecIgnoreCase;
         SetName(s, "letter");
       },
       9, 4},
      {"folder names",
       [](QXSearchSpec* s) {
         s->kind = kQXFindName;
         s->nameKind = kQXNameFolders;
         s->nameMode = kQXNameContains;
         s->flags |= kQXSpecIgnoreCase;
         SetName(s, "letter");
       },
       8, 1},
      {"file names, exactly",
       [](QXSearchSpec* s) {
         s->kind = kQXFindName;
         s->nameKind = kQXNameFiles;
         s->nameMode = kQXNameIs;
         SetName(s, "Letter");
       },
       3, 2},
      {"type and creator",
       [](QXSearchSpec* s) {
         s->kind = kQXFindTypeCreator;
         s->type = FourCC("TEXT");
         s->creator = FourCC("ttxt");
       },
       4, 2},
      {"snapshot files by the catalog", [](QXSearchSpec* s) { s->kind = kQXFindSnapshotFiles; }, 11, 1},
      // Box 15 is Finder flag 0x4000, invisible: box 9 is the second
      // group's top bit.
      {"the invisible flag",
       [](QXSearchSpec* s) {
         s->kind = kQXFindFinderFlags;
         s->finderFlags2 = 0x02;
       },
       5, 1},
      // One of the three extra boxes alone: the extended flags, which no
      // file here has set; never every file.
      {"an extended flag alone",
       [](QXSearchSpec* s) {
         s->kind = kQXFindFinderFlags;
         s->extraFlags = 0x80;
       },
       5, 0},
      {"the folder Archive",
       [](QXSearchSpec* s) {
         s->kind = kQXFindName;
         s->nameKind = kQXNameFolders;
         s->nameMode = kQXNameIs;
         SetName(s, "Archive");
       },
       8, 1},
      // By the ID the name search found.
      {"its folder ID",
       [&results](QXSearchSpec* s) {
         s->kind = kQXFindFolderID;
         s->folderID = results->GetHitColumn()->GetItem(1)->GetHit().itemID;
       },
       7, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QXSearchSpec spec;
    c.set(&spec);
    QXSearchResultsDialog* before = results;
    std::unique_ptr<QXSearch> search(MakeCatalogSearch(io.Get(), nullptr, spec, app, &results, &caption));
    ASSERT_NE(search, nullptr);
    ASSERT_NE(results, nullptr);
    if (before != nullptr) {
      EXPECT_EQ(results, before) << "the results window is made once";
    }
    EXPECT_EQ(caption, c.caption);
    // The dialog runs it with whatever pattern it has at hand.
    search->Search("", 0);
    EXPECT_EQ(bool(search->HasResult()), c.hits > 0);
    TableIndexT rows = 0, cols = 0;
    results->GetHitColumn()->GetTableSize(rows, cols);
    EXPECT_EQ(rows, c.hits);
    if (c.hits > 0) {
      search->Report();
      auto* open = dynamic_cast<LControl*>(results->FindPaneByID(kQXResultsOpenPaneID));
      ASSERT_NE(open, nullptr);
      EXPECT_FALSE(open->IsEnabled()) << "no call installed to open with";
      results->Hide();
    }
  }
  delete results;
}
