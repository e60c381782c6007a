// A scan and its rebuild reach the selected volume only: the sample disk's
// other volume stays mounted with its bytes as they were, a discarded scan
// writes nothing, and a damaged catalog rebuilt onto the disk lists its
// files again for our checker and for sleuthkit. A preview that could not
// be built leaves nothing that writes on offer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/disks/DiskArbitration.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/diskimage/tests/support/DiskImageInstall.h"
#include "platform/events/EventQueue.h"
#include "platform/events/KeyCodes.h"
#include "platform/ui/core/Dialogs.h"
#include "platform/ui/core/LControl.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "recovery/app/JMBroker.h"
#include "recovery/app/JMMainWindow.h"
#include "recovery/app/JMRebuildDialogs.h"
#include "recovery/app/MorrowbyApp.h"
#include "recovery/app/tests/RecoveryTestSupport.h"
#include "recovery/engine/EnginePrompts.h"
#include "recovery/engine/JmScavenge.h"
#include "formats/HFSFormat.h"
#include "formats/PartitionMapFormat.h"
#include "tests/fixtures/ImageDiskTest.h"
#include "tests/fixtures/TestSupport.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"
#include "volumes/hfsmount/tests/support/HFSTreeCheck.h"

namespace {

// The program with every prompt answered OK, as a person pressing Return;
// the prompts met are kept in order, their texts written to standard error.
class AnsweringMorrowby : public MorrowbyApp {
 public:
  SInt32 RunModalPrompt(SInt16 windowID, const PaneText* texts, size_t count) override {
    prompts.push_back(windowID);
    for (size_t i = 0; i < count; ++i)
      if (texts[i].text != nullptr) std::fprintf(stderr, "prompt %d: %s\n", windowID, texts[i].text);
    return kPromptOK;
  }
  std::vector<SInt16> prompts;
};

// A person who presses Escape once the scan's progress and its Stop button
// show, or (`early`) at the scan's first event step, before they do: the
// key is put in the queue at the event step where the program looks at keys.
class StoppingMorrowby : public AnsweringMorrowby {
 public:
  void EventStep() override {
    const LPane* stop = GetBroker()->GetMainWindow()->FindPaneByID(kJMStopButton);
    const bool stopShown = stop != nullptr && stop->IsVisible();
    if (IsOperationBusy() && !pressed && (early || stopShown)) {
      pressed = true;
      pressedWithStopShown = stopShown;
      PostKeyDown(kEscapeCharCode, kEscapeKeyCode);
    }
    AnsweringMorrowby::EventStep();
    if (GetBroker()->GetStoppingWindow() != nullptr) stoppingShown = true;
  }
  bool early = false;
  bool pressed = false;
  bool pressedWithStopShown = false;
  bool stoppingShown = false;
};

// The terminal goes while the rebuild on disk runs (its question was the
// last one answered): every later prompt ends as Cancel, as a program
// nobody answers ends them. A prompt asked over and over is answered OK
// after a while, so that a loop that would never end shows in the count.
class AbandonedMorrowby : public AnsweringMorrowby {
 public:
  SInt32 RunModalPrompt(SInt16 windowID, const PaneText* texts, size_t count) override {
    const bool gone = IsAnswererGone();
    const SInt32 answer = AnsweringMorrowby::RunModalPrompt(windowID, texts, count);
    if (windowID == kDialogRebuildOnDisk) SetAnswererGone(true);
    return gone && prompts.size() < 20 ? SInt32(msg_Cancel) : answer;
  }
  ~AbandonedMorrowby() override { SetAnswererGone(false); }
};

UInt32 BigEndian32(const std::vector<uint8_t>& b, size_t at) {
  return UInt32(b[at]) << 24 | UInt32(b[at + 1]) << 16 | UInt32(b[at + 2]) << 8 | b[at + 3];
}
UInt16 BigEndian16(const std::vector<uint8_t>& b, size_t at) { return UInt16(b[at] << 8 | b[at + 1]); }

std::vector<uint8_t> Slice(const std::string& image, UInt64 start, UInt64 length) {
  const std::vector<uint8_t> all = testsupport::ReadFile(image);
  if (start + length > all.size()) return {};
  return std::vector<uint8_t>(all.begin() + long(start), all.begin() + long(start + length));
}

// Cuts the HFS Plus catalog at `start` of the image down to its first leaf
// (the root index node, found through the tree's header node, keeps only
// its first record, the leaf's forward link goes): the volume mounts, most of its files no longer list,
// their records stay in the leaves for the scan. Answers the tree's depth.
UInt16 CutCatalogRoot(const std::string& image, UInt64 start) {
  std::vector<uint8_t> all = testsupport::ReadFile(image);
  const size_t header = size_t(start) + 1024;
  EXPECT_EQ(BigEndian16(all, header), 0x482B) << "an HFS Plus volume";
  const UInt32 blockSize = BigEndian32(all, header + 40);
  const UInt32 catalogStart = BigEndian32(all, header + 0x110 + 16);
  const UInt32 catalogBlocks = BigEndian32(all, header + 0x110 + 20);
  const size_t catalog = size_t(start) + size_t(catalogStart) * blockSize;
  const UInt16 depth = BigEndian16(all, catalog + 14);
  const UInt32 root = BigEndian32(all, catalog + 16);
  const UInt16 nodeSize = BigEndian16(all, catalog + 32);
  EXPECT_LT(UInt64(root + 1) * nodeSize, UInt64(catalogBlocks) * blockSize) << "the root lies in the first extent";
  const size_t node = catalog + size_t(root) * nodeSize;
  all[node + 10] = 0;  // the node descriptor's record count
  all[node + 11] = 1;
  // and the first leaf links to no other.
  const size_t firstLeaf = catalog + size_t(BigEndian32(all, catalog + 24)) * nodeSize;
  std::fill_n(all.begin() + long(firstLeaf), 4, 0);
  testsupport::WriteFile(image, all);
  return depth;
}

class ScanTarget : public testsupport::ImageDiskTest {
 protected:
  void SetUp() override {
    ImageDiskTest::SetUp();
    if (geteuid() != 0) GTEST_SKIP() << "needs root (an ordinary user's preview goes through the helper)";
    sample = dir.path() + "/sample.img";
    recoverytest::MakeSmallSampleDisk(sample, &plus, &hfs);
    // The preview goes through our hdiutil and the image plug-in.
    ASSERT_TRUE(InstallPreviewDiskTools(root.path()));
  }
  void TearDown() override {
    session.reset();
    if (mounted && !neighbour.empty()) DiskArbUnmountRequest_async_auto(neighbour.c_str(), 0);
    mounted.reset();
    ImageDiskTest::TearDown();
  }

  // Attaches the sample disk with both its volumes mounted and starts the
  // program on it.
  template <class Program = AnsweringMorrowby>
  void Start() {
    mounted = std::make_unique<hfstest::MountedImage>(sample, false, plus.mapIndex);
    ASSERT_TRUE(mounted->ok());
    neighbour = DiskNamespace::BSDName(mounted->disk, hfs.mapIndex);
    ASSERT_EQ(DiskArbRequestMount_auto(neighbour.c_str()), 0);
    ASSERT_TRUE(NeighbourMounted());
    session = std::make_unique<uitest::Session>();
    session->UseResources(recoverytest::ProgramResourceText());
    app = session->MakeApplication<Program>();
    broker = app->GetBroker();
    app->OnInitialize();
    window = broker->GetMainWindow();
    ASSERT_NE(window, nullptr);
  }
  // Escape during a scan, pressed as StoppingMorrowby does.
  void ExpectEscapeStopsTheScan(bool early);
  bool NeighbourMounted() const { return !DiskArbMountPoint(neighbour).empty(); }
  bool ScannedMounted() const { return !DiskArbMountPoint(mounted->bsd).empty(); }
  std::vector<uint8_t> NeighbourBytes() const { return Slice(sample, hfs.startBytes, hfs.lengthBytes); }

  // Scans the HFS Plus volume and takes the options window's button
  // `choice`; the comparison window, when there are differences, is OK'd.
  void ScanAndChoose(MessageT choice) {
    // A volume mounted again comes back under a new number: the list takes
    // it at the next event steps.
    const FSVolumeRefNum scanned = hfstest::VolumeAt(DiskArbMountPoint(mounted->bsd));
    broker->GetRegistry().MarkStale();
    for (int i = 0; i < 5; ++i) app->ProcessNextEvent();
    ASSERT_TRUE(broker->SelectVolume(scanned));
    broker->ScanSelectedVolume();
    if (auto* compare = dynamic_cast<LListener*>(broker->GetComparisonWindow())) compare->ListenToMessage(900, nullptr);
    auto* options = dynamic_cast<LListener*>(broker->GetOptionsWindow());
    ASSERT_NE(options, nullptr) << "the scan ends in the options window";
    EXPECT_NE(broker->GetOptionsPreviewVRefNum(), 0) << "the preview's volume reached the program";
    options->ListenToMessage(choice, nullptr);
    EXPECT_FALSE(IsOperationBusy());
    EXPECT_FALSE(broker->IsPreviewPresent());
    EXPECT_TRUE(ScannedMounted()) << "the scanned volume is mounted again";
  }

  // sleuthkit's recursive listing of the HFS Plus volume.
  std::string Fls() const {
    const testsupport::RunResult r =
        testsupport::Run({"fls", "-r", "-p", "-o", std::to_string(plus.startBytes / 512), sample});
    return r.exitCode == 0 ? r.out : "fls failed: " + r.err;
  }

  // sleuthkit's contents of the file of that name in the listing.
  std::string Icat(const std::string& listing, const std::string& name) const {
    size_t at = listing.find("/" + name + "\n");
    if (at == std::string::npos) at = listing.find("\t" + name + "\n");
    if (at == std::string::npos) return "not listed: " + name;
    const size_t line = listing.rfind('\n', at) + 1;  // npos + 1: the first line
    const size_t number = listing.find_first_of("0123456789", line);
    const std::string inode = listing.substr(number, listing.find(':', number) - number);
    const testsupport::RunResult r =
        testsupport::Run({"icat", "-o", std::to_string(plus.startBytes / 512), sample, inode});
    return r.exitCode == 0 ? r.out : "icat failed: " + r.err;
  }

  std::string sample;
  SampleVolume plus, hfs;
  std::unique_ptr<hfstest::MountedImage> mounted;
  std::string neighbour;
  std::unique_ptr<uitest::Session> session;
  AnsweringMorrowby* app = nullptr;
  JMBroker* broker = nullptr;
  JMMainWindow* window = nullptr;
};

TEST_F(ScanTarget, TheSelectedVolumeIsScannedAndRebuiltAndItsNeighbourIsLeftAlone) {
  Start();
  if (HasFatalFailure()) return;
  const std::vector<uint8_t> before = NeighbourBytes();
  ASSERT_FALSE(before.empty());
  ScanAndChoose(msg_JMRebuildOnDisk);
  // No differences (141), then the rebuild's question and its end.
  const std::vector<SInt16> asked = {kJMNoDifferenceLayout, kDialogRebuildOnDisk, kJMScanDoneAlert};
  EXPECT_EQ(app->prompts, asked);
  EXPECT_TRUE(NeighbourMounted()) << "the other volume of the disk stays mounted";
  EXPECT_TRUE(NeighbourBytes() == before) << "and untouched";
}

// Nobody answers the rebuild's end (the terminal went meanwhile): asked
// once, the scan still ends and the program can quit.
TEST_F(ScanTarget, TheRebuildsEndAskedOfNobodyIsAskedOnce) {
  Start<AbandonedMorrowby>();
  if (HasFatalFailure()) return;
  ScanAndChoose(msg_JMRebuildOnDisk);
  const std::vector<SInt16> asked = {kJMNoDifferenceLayout, kDialogRebuildOnDisk, kJMScanDoneAlert};
  EXPECT_EQ(app->prompts, asked);
}

// The list rebuilt after a volume came back under a new number (a scan's
// discard mounts it again) keeps that volume selected, not the first row.
TEST_F(ScanTarget, TheSelectedVolumeStaysSelectedWhenItComesBack) {
  Start();
  if (HasFatalFailure()) return;
  const FSVolumeRefNum before = hfstest::VolumeAt(DiskArbMountPoint(neighbour));
  ASSERT_TRUE(broker->SelectVolume(before));
  ASSERT_EQ(DiskArbUnmountRequest_async_auto(neighbour.c_str(), 0), 0);
  ASSERT_EQ(DiskArbRequestMount_auto(neighbour.c_str()), 0);
  const FSVolumeRefNum after = hfstest::VolumeAt(DiskArbMountPoint(neighbour));
  ASSERT_NE(after, before);
  broker->GetRegistry().MarkStale();
  for (int i = 0; i < 5; ++i) app->ProcessNextEvent();
  JMDiskRow row;
  ASSERT_TRUE(window->GetTable()->GetSelectedRow(row));
  EXPECT_EQ(row.disk->GetVRefNum(), after);
}

// The options window refuses Quit while the preview cannot be unmounted
// (the disk layer keeps every volume mounted), and takes it once it can.
TEST_F(ScanTarget, QuitIsRefusedWhileThePreviewStaysMounted) {
  Start();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(broker->SelectVolume(mounted->vRefNum));
  broker->ScanSelectedVolume();
  auto* options = dynamic_cast<JMRebuildOptionsWindow*>(broker->GetOptionsWindow());
  ASSERT_NE(options, nullptr);
  ASSERT_TRUE(broker->IsPreviewPresent());
  SetDiskArbFault(DiskArbFault::kStaysMounted);
  EXPECT_FALSE(options->AttemptQuitSelf(0));
  EXPECT_TRUE(broker->IsPreviewPresent());
  SetDiskArbFault(DiskArbFault::kNone);
  EXPECT_TRUE(options->AttemptQuitSelf(0));
  EXPECT_FALSE(broker->IsPreviewPresent());
}

// Escape during a scan asks 2018; OK shows the stopping window, the scan
// ends without a preview and the disk list comes back with the volume
// mounted again and not a byte of the disk changed. Headless: the scan
// looks at keys only every three seconds and a sample volume scans in
// about four, so a key typed into a terminal could land after its end.
void ScanTarget::ExpectEscapeStopsTheScan(bool early) {
  Start<StoppingMorrowby>();
  if (HasFatalFailure()) return;
  auto* stopping = static_cast<StoppingMorrowby*>(app);
  stopping->early = early;
  const std::string before = testsupport::Sha256(sample);
  // The scan's first report takes an event step: the clock is past one
  // step's ticks.
  session->AdvanceTicks(JmScavenge::kEventStepTicks + 1);
  ASSERT_TRUE(broker->SelectVolume(mounted->vRefNum));
  broker->ScanSelectedVolume();
  EXPECT_TRUE(stopping->pressed);
  EXPECT_EQ(stopping->pressedWithStopShown, !early);
  EXPECT_EQ(app->prompts, std::vector<SInt16>{kJMStopScanDialog});
  EXPECT_TRUE(stopping->stoppingShown) << "the stopping window shows while the scan ends";
  EXPECT_EQ(broker->GetStoppingWindow(), nullptr) << "and goes when it has";
  EXPECT_EQ(broker->GetComparisonWindow(), nullptr);
  EXPECT_EQ(broker->GetOptionsWindow(), nullptr);
  EXPECT_FALSE(broker->IsPreviewPresent());
  EXPECT_FALSE(IsOperationBusy());
  EXPECT_FALSE(window->IsResultsPageShown()) << "the disk list again";
  EXPECT_TRUE(ScannedMounted()) << "the volume is mounted again";
  EXPECT_TRUE(NeighbourMounted());
  session.reset();
  DiskArbUnmountRequest_async_auto(neighbour.c_str(), 0);
  mounted.reset();
  EXPECT_EQ(testsupport::Sha256(sample), before) << "a stopped scan writes nothing";
}

TEST_F(ScanTarget, EscapeStopsTheScanAndLeavesTheDiskAsItWas) { ExpectEscapeStopsTheScan(false); }

// The results page's first event step comes before the Stop button shows:
// the key is not lost, the button is pressed once it does.
TEST_F(ScanTarget, EscapeBeforeTheStopButtonShowsStillStopsTheScan) { ExpectEscapeStopsTheScan(true); }

TEST_F(ScanTarget, ADamagedCatalogDiscardedWritesNothingAndRebuiltPassesBothCheckers) {
  if (!testsupport::HaveProgram("fls") || !testsupport::HaveProgram("fsstat")) GTEST_SKIP() << "no sleuthkit";
  {
    // Enough files for the catalog to have index nodes.
    hfstest::MountedImage fill(sample, false, plus.mapIndex);
    ASSERT_TRUE(fill.ok());
    const FSRef folder = hfstest::MakeFolder(fill.root, hfstest::U("Letters"));
    for (int i = 0; i < 60; ++i) {
      const std::string name = "a letter with a fairly long name, number " + std::to_string(i);
      hfstest::MakeFile(i % 2 ? folder : fill.root, hfstest::U(name), "contents of " + name);
    }
  }
  const std::string listed = Fls();
  ASSERT_EQ(listed.find("fls failed"), std::string::npos) << listed;
  ASSERT_NE(listed.find("number 59"), std::string::npos);
  ASSERT_GE(CutCatalogRoot(sample, plus.startBytes), 2) << "the root is an index node";
  ASSERT_EQ(Fls().find("number 59"), std::string::npos) << "the damage hides the files";
  const std::string volume = dir.path() + "/plus.img";
  testsupport::WriteFile(volume, Slice(sample, plus.startBytes, plus.lengthBytes));
  ASSERT_NE(hfstest::CheckVolumeTrees(volume), "") << "our checker sees the damage";

  Start();
  if (HasFatalFailure()) return;
  const std::vector<uint8_t> neighbourBefore = NeighbourBytes();
  const std::string untouched = testsupport::Sha256(sample);
  ScanAndChoose(msg_JMDiscardPreview);
  EXPECT_EQ(testsupport::Sha256(sample), untouched) << "a discarded scan writes nothing";
  EXPECT_TRUE(app->prompts.empty());

  ScanAndChoose(msg_JMRebuildOnDisk);
  EXPECT_TRUE(NeighbourMounted());
  EXPECT_TRUE(NeighbourBytes() == neighbourBefore) << "the other volume is untouched";
  session.reset();
  DiskArbUnmountRequest_async_auto(neighbour.c_str(), 0);
  mounted.reset();

  EXPECT_EQ(Fls(), listed) << "every file listed again";
  // and sleuthkit reads each one's contents back.
  for (int i = 0; i < 60; ++i) {
    const std::string name = "a letter with a fairly long name, number " + std::to_string(i);
    EXPECT_EQ(Icat(listed, name), "contents of " + name);
  }
  testsupport::WriteFile(volume, Slice(sample, plus.startBytes, plus.lengthBytes));
  EXPECT_EQ(hfstest::CheckVolumeTrees(volume), "") << "our checker";
  const testsupport::RunResult fsstat =
      testsupport::Run({"fsstat", "-o", std::to_string(plus.startBytes / 512), sample});
  EXPECT_EQ(fsstat.exitCode, 0) << fsstat.err;
}

}  // namespace

namespace {

// A preview that cannot be built (a volume xorriso wrote with 400 files:
// every block in use, the new catalog finds no room) is said (2011), and
// the options that follow offer nothing that writes (nor the whole-volume
// scan, which cannot make room): Rebuild onto the Disk
// is off, the main window's rebuild writes nothing, Discard ends the scan.
class FailedPreview : public testsupport::ImageDiskTest {};

TEST_F(FailedPreview, OffersNothingThatWrites) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root (an ordinary user's preview goes through the helper)";
  if (!testsupport::HaveProgram("xorriso")) GTEST_SKIP() << "needs xorriso";
  const std::string files = dir.path() + "/files", image = dir.path() + "/full.iso";
  testsupport::MakeDirs(files);
  for (int i = 1; i <= 400; ++i)
    testsupport::WriteFile(files + "/file " + std::to_string(i), std::string(size_t(i) * 37 % 5000 + 1, 'x'));
  const testsupport::RunResult made = testsupport::RunTool(
      {"xorriso", "-as", "mkisofs", "-quiet", "-hfsplus", "-apm-block-size", "2048", "-o", image, files});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  // The HFS Plus volume in its Apple_HFS entry, without the software lock
  // xorriso sets (which would turn the rebuild off by itself).
  std::vector<uint8_t> bytes = testsupport::ReadFile(image);
  UInt64 start = 0, length = 0;
  for (size_t entry = 2048; entry + 512 <= bytes.size() && IsMapEntry(&bytes[entry]); entry += 2048) {
    if (!MapEntryTypeIs(&bytes[entry], "Apple_HFS")) continue;
    start = UInt64(MapEntryPhysicalStart(&bytes[entry])) * 2048;
    length = UInt64(MapEntryBlockCount(&bytes[entry])) * 2048;
  }
  ASSERT_GT(length, 4096u);
  for (UInt64 header : {start + 1024, start + length - 1024}) {
    ASSERT_EQ(GetBE16(&bytes[header]), kHFSPlusSigWord);
    bytes[header + kVHAttributes + 2] &= 0x7F;  // bit 15
  }
  testsupport::WriteFile(image, bytes);
  ASSERT_TRUE(InstallPreviewDiskTools(root.path()));
  ASSERT_GT(Attach(image, 2048), 0);
  const std::string before = testsupport::Sha256(image);

  uitest::Session session;
  session.UseResources(recoverytest::ProgramResourceText());
  auto* app = session.MakeApplication<AnsweringMorrowby>();
  JMBroker* broker = app->GetBroker();
  app->OnInitialize();
  JMMainWindow* window = broker->GetMainWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->GetTable()->GetRowCount(), 1u);
  window->GetTable()->SelectCell(STableCell(1, 1));
  broker->ScanSelectedVolume();
  EXPECT_EQ(app->prompts, std::vector<SInt16>{kDialogScanError});
  auto* options = dynamic_cast<JMRebuildOptionsWindow*>(broker->GetOptionsWindow());
  ASSERT_NE(options, nullptr);
  const auto* rebuild = dynamic_cast<LControl*>(options->FindPaneByID(msg_JMRebuildOnDisk));
  const auto* whole = dynamic_cast<LControl*>(options->FindPaneByID(msg_JMScanWholeVolume));
  const auto* discard = dynamic_cast<LControl*>(options->FindPaneByID(msg_JMDiscardPreview));
  ASSERT_TRUE(rebuild && whole && discard);
  EXPECT_FALSE(rebuild->IsEnabled());
  EXPECT_FALSE(whole->IsEnabled());
  EXPECT_TRUE(discard->IsEnabled());
  window->ListenToMessage(msg_JMRestore, nullptr);  // what the rebuild button would send
  EXPECT_EQ(app->prompts, std::vector<SInt16>{kDialogScanError}) << "no rebuild question";
  dynamic_cast<LListener*>(options)->ListenToMessage(msg_JMDiscardPreview, nullptr);
  EXPECT_FALSE(IsOperationBusy());
  EXPECT_EQ(testsupport::Sha256(image), before) << "the failed preview's volume was written";
}

}  // namespace
