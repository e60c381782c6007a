// A volume whose folders nest as deep as a volume may hold them, its
// catalog's root node zeroed, scanned and rebuilt.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/BTreeFormat.h"
#include "platform/resources/ResourceManager.h"
#include "recovery/engine/JMHFSPlusVolume.h"
#include "recovery/engine/JmHfsPlusCatalogRebuild.h"
#include "recovery/engine/JmScavenge.h"
#include "recovery/engine/tests/support/ScanFixtures.h"
#include "recovery/engine/tests/support/TestRecoveryHost.h"
#include "storage/btree/tests/CheckerSupport.h"
#include "tests/fixtures/TestSupport.h"
#include "volumes/hfsmount/tests/support/LargeCatalogs.h"
#include "volumes/hfsmount/tests/support/VolumeCheck.h"

namespace {

using namespace scanfix;
// Folders 65,535 deep, the catalog's root node zeroed: the scan and the
// rebuild bring the whole chain back, each folder inside the one before,
// and the volume check (which walks the chain too) passes it.
TEST(HfsPlusRebuildDeepSlow, AChainOfFoldersAsDeepAsAVolumeHoldsComesBack) {
  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir("plus-rebuild-deep");
  constexpr UInt32 kDepth = 65535;
  const std::string image = dir / "chain.img";
  std::string problem;
  ASSERT_TRUE(hfstest::MakeFolderChainImage(image, kDepth, 64 << 20, &problem)) << problem;
  ASSERT_TRUE(hfstest::CheckVolumeFile(image, 0).ok());
  FixtureVolume chain;
  ASSERT_TRUE(DescribeVolume(image, 0, 64 << 20, &chain, &problem)) << problem;
  chain.image = image;
  {
    // The root node of the catalog.
    std::vector<uint8_t> bytes = testsupport::ReadFile(image);
    const UInt64 head = chain.TreeFileOffset(chain.catalog, kHeaderRecordOffset);
    const UInt32 rootNode = GetBE32(bytes.data() + head + kHdrRootNode);
    const UInt64 at = chain.TreeFileOffset(chain.catalog, UInt64(rootNode) * chain.catalog.nodeSize);
    std::fill(bytes.begin() + at, bytes.begin() + at + chain.catalog.nodeSize, 0);
    testsupport::WriteFile(image, bytes);
  }
  const SInt16 resources = OpenResFileAtPath(HALVIK_RECOVERY_RESOURCES, kResFileDataFork, fsRdPerm);
  ASSERT_GT(resources, 0);
  struct Closer {
    SInt16 file;
    ~Closer() { CloseResFile(file); }
  } closer{resources};
  TestRecoveryHost host;
  host.AnswerPrompt(kPromptWholeVolumeRequested, kPromptOK);
  host.AnswerPrompt(kPromptWholeVolumeNeeded, kPromptOK);
  JmScavenge scan(&host.progress, &host.mainWindow);
  {
    OpenedVolume volume(chain);
    ASSERT_TRUE(volume.ok()) << volume.error();
    ASSERT_EQ(scan.CollectRecordsResult(volume.get(), false), 0);
  }
  {
    ZIORef file(btreetest::OpenFileStore(image, true), false);
    JMHFSPlusVolume* volume = new JMHFSPlusVolume();
    ASSERT_EQ(volume->OpenOnIO(file.Get(), nullptr), noErr);
    JmScanResults results;
    results.catalogTree = scan.GetCatalogTree();
    results.extentsTree = scan.GetExtentsTree();
    results.usedBlockMap = scan.GetUsedBlockMap();
    results.usedBlockMapBytes = scan.GetUsedBlockMapBytes();
    results.nameList = scan.GetNameList();
    {
      JmHfsPlusCatalogRebuild rebuild(volume, results);
      EXPECT_EQ(rebuild.Run(false), noErr);
    }
    volume->Release();
  }
  const hfstest::VolumeCheckReport check = hfstest::CheckVolumeFile(image, 0);
  EXPECT_TRUE(check.ok()) << check.Text();
  EXPECT_EQ(check.folders, kDepth + 1);
}

}  // namespace
