// What a volume's own catalog lists, walked from its root: on a sound
// volume every item the independent readers list (sleuthkit, hfsutils);
// with its index nodes or its header lost, nothing, and the nodes that
// could not be read are counted; with every tenth node lost, fewer items
// and those nodes counted.
#include <gtest/gtest.h>

#include "formats/HFSFormat.h"
#include "recovery/engine/JmCatalogListing.h"
#include "recovery/engine/tests/support/ScanFixtures.h"
#include "tests/fixtures/TestSupport.h"

namespace {

using namespace scanfix;

// One test case: the volume to make and the damage done to a copy of it. The items recorded when
// the volume was made are the yardstick for what the damaged copy still lists.
struct ListingRow {
  VolumeSource source;
  Damage damage;
};

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique, so
// no two rows may share both source and damage.
std::string ListingRowName(const ::testing::TestParamInfo<ListingRow>& info) {
  return std::string(SourceName(info.param.source)) + "_" + DamageName(info.param.damage);
}

class CatalogListing : public ::testing::TestWithParam<ListingRow> {};

TEST_P(CatalogListing, CountsWhatTheCatalogListsAndTheNodesItCouldNotRead) {
  const ListingRow row = GetParam();
  std::string missing;
  // The skip returns from the test body, so a machine lacking what this source needs reports a
  // skip and not a failure.
  if (!CanMake(row.source, &missing)) GTEST_SKIP() << "needs " << missing;
  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir("catalog-listing");
  FixtureVolume made, damaged;
  std::string problem;
  ASSERT_TRUE(MakeFixtureVolume(row.source, dir.path(), &made, &problem)) << problem;
  ASSERT_TRUE(CopyFixture(made, dir / "damaged.img", &damaged, &problem)) << problem;
  // Stays as constructed for an undamaged row; only the default case below reads it.
  DamageReport report;
  if (row.damage != Damage::kNone) {
    ASSERT_TRUE(ApplyDamage(damaged, row.damage, &report, &problem)) << problem;
  }
  UInt64 listed = 0;  // the root not counted
  // The comparison adds 1 for an item and 0 for the root folder, because Items() leaves the root
  // out too.
  for (const ListedItem& item : made.items) listed += item.id != kHFSRootFolderID;

  OpenedVolume volume(damaged);
  ASSERT_TRUE(volume.ok()) << volume.error();
  const JmCatalogListing listing = ListVolumeCatalog(*volume.get());
  switch (row.damage) {
    case Damage::kNone:
      EXPECT_TRUE(listing.headerRead);
      EXPECT_EQ(listing.Items(), listed);
      EXPECT_EQ(listing.unreadableNodes, 0u);
      break;
    case Damage::kIndexNodesZeroed:
      EXPECT_TRUE(listing.headerRead);
      EXPECT_EQ(listing.Items(), 0u);
      // Exactly one, however many index nodes were zeroed: the others are known only through the
      // root's records.
      EXPECT_EQ(listing.unreadableNodes, 1u) << "the root, below which nothing is reached";
      break;
    // The lost header itself counts as the one unreadable node.
    case Damage::kCatalogHeaderZeroed:
      EXPECT_FALSE(listing.headerRead);
      EXPECT_EQ(listing.Items(), 0u);
      EXPECT_EQ(listing.unreadableNodes, 1u);
      break;
    // Reached by the kCatalogTenthZeroed row. The zeroed nodes are only an upper bound, since one
    // lying below an unreadable index node is never visited and so not counted.
    default:
      EXPECT_TRUE(listing.headerRead);
      EXPECT_LT(listing.Items(), listed);
      EXPECT_GE(listing.unreadableNodes, 1u);
      EXPECT_LE(listing.unreadableNodes, report.zeroedNodes.size());
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Volumes, CatalogListing,
                         ::testing::Values(ListingRow{VolumeSource::kMacOSX, Damage::kNone},
                                           ListingRow{VolumeSource::kMacOSX, Damage::kCatalogHeaderZeroed},
                                           ListingRow{VolumeSource::kXorriso, Damage::kIndexNodesZeroed},
                                           ListingRow{VolumeSource::kHformat, Damage::kNone},
                                           ListingRow{VolumeSource::kHformat, Damage::kIndexNodesZeroed},
                                           ListingRow{VolumeSource::kHformat, Damage::kCatalogTenthZeroed}),
                         ListingRowName);

}  // namespace
