// The path of a hit, built from the catalog's threads: root first with the
// levels numbered, and a damaged catalog whose threads lead in a circle
// ends in a partial path instead of a hang.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "blockeditor/search/QXFileColumnItem.h"
#include "blockeditor/search/tests/CatalogRecords.h"
#include "formats/HFSFormat.h"
#include "platform/toolbox/ToolboxException.h"
#include "storage/btree/ZLargeCatalogRecord.h"
#include "storage/btree/ZMemoryBTree.h"

namespace {

using catalogtest::Bytes;

Bytes Folder(UInt32 parent, const std::u16string& name, UInt32 id) { return catalogtest::PlusFolder(parent, name, id); }
Bytes Thread(UInt32 id, UInt32 parent, const std::u16string& name) { return catalogtest::PlusThread(id, parent, name); }

struct Tree {
  Tree() {
    EXPECT_EQ(noErr, ZMemoryBTree::Create(&tree, ZLargeCatalogRecord::GetShared(), 16, 4096, 0, 8, 0));
  }
  ~Tree() { delete tree; }
  void Add(const Bytes& record) { ASSERT_EQ(noErr, tree->Insert(record.data(), UInt32(record.size()), nullptr)); }
  ZMemoryBTree* tree = nullptr;
};

QXFileColumnFile FileIn(UInt32 parent, UInt32 id) {
  QXCatalogHit hit;
  hit.parentID = parent;
  hit.itemID = id;
  hit.name[0] = 1;
  hit.name[1] = 'f';
  return QXFileColumnFile(hit, QXCatalogPosition());
}

std::vector<UInt32> IDs(const std::vector<std::unique_ptr<QXFileColumnItem>>& path) {
  std::vector<UInt32> ids;
  for (const auto& item : path) ids.push_back(item->GetHit().itemID);
  return ids;
}

}  // namespace

TEST(QXHitPath, RootFirstWithLevelsAndIcons) {
  Tree t;
  t.Add(Folder(1, u"Sample", 2));
  t.Add(Thread(2, 1, u"Sample"));
  t.Add(Folder(2, u"Archive", 16));
  t.Add(Thread(16, 2, u"Archive"));
  Boolean complete = false;
  const auto path = BuildHitPath(FileIn(16, 30), t.tree, true, &complete);
  EXPECT_TRUE(complete);
  ASSERT_EQ(IDs(path), (std::vector<UInt32>{2, 16, 30}));
  for (size_t i = 0; i < path.size(); ++i) EXPECT_EQ(path[i]->GetNestingLevel(), SInt16(i));
  EXPECT_EQ(path[0]->GetIconID(), 3997);
  EXPECT_EQ(path[1]->GetIconID(), 3999);
  EXPECT_EQ(path[2]->GetIconID(), 4000);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(path[1]->GetHit().name + 1), path[1]->GetHit().name[0]),
            "Archive");
  // A hit right in the root: the root and the hit.
  EXPECT_EQ(IDs(BuildHitPath(FileIn(2, 31), t.tree, true)), (std::vector<UInt32>{2, 31}));
  // A missing thread: no parent can be built.
  EXPECT_THROW(BuildHitPath(FileIn(99, 32), t.tree, true), ToolboxException);
}

// Threads that lead back to a folder already met: the walk stops there.
TEST(QXHitPath, CyclicThreadsGiveAPartialPath) {
  Tree t;
  // Folder 5 lives in folder 6 and folder 6 in folder 5.
  t.Add(Folder(6, u"A", 5));
  t.Add(Thread(5, 6, u"A"));
  t.Add(Folder(5, u"B", 6));
  t.Add(Thread(6, 5, u"B"));
  // Folder 7 lives in itself.
  t.Add(Folder(7, u"Self", 7));
  t.Add(Thread(7, 7, u"Self"));
  Boolean complete = true;
  const auto path = BuildHitPath(FileIn(5, 40), t.tree, true, &complete);
  EXPECT_FALSE(complete);
  EXPECT_EQ(IDs(path), (std::vector<UInt32>{6, 5, 40}));
  complete = true;
  EXPECT_EQ(IDs(BuildHitPath(FileIn(7, 41), t.tree, true, &complete)), (std::vector<UInt32>{7, 41}));
  EXPECT_FALSE(complete);
}

// A chain deeper than any real nesting stops after 100 levels.
TEST(QXHitPath, DeepChainStopsAfterAHundredLevels) {
  Tree t;
  for (UInt32 id = 100; id < 400; ++id) {
    const std::u16string name = u"F" + std::u16string(1, char16_t(u'0' + id % 10));
    t.Add(Folder(id + 1, name, id));
    t.Add(Thread(id, id + 1, name));
  }
  Boolean complete = true;
  const auto path = BuildHitPath(FileIn(100, 50), t.tree, true, &complete);
  EXPECT_FALSE(complete);
  EXPECT_EQ(path.size(), 101u);
  EXPECT_EQ(path.back()->GetHit().itemID, 50u);
}
