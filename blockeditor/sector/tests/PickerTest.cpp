// The device picker over attached images: the sample disk mounted and a
// wrapped HFS Plus volume found on its partition; one row per volume, the
// wrapper box only for the wrapper, renames and detaches followed, Unmount
// and Mount of the selected volume, a double click as OK, and volume events
// during a rebuild cut at three rebuilds.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "blockeditor/base/QXVolRenameDetector.h"
#include "blockeditor/base/QXVolumeBroadcast.h"
#include "blockeditor/base/tests/EditorTestResources.h"
#include "blockeditor/data/QXDevice.h"
#include "blockeditor/data/tests/DataTestSupport.h"
#include "blockeditor/sector/QXDeviceList.h"
#include "blockeditor/sector/QXEditorOpeners.h"
#include "blockeditor/templates/QXTemplateView.h"
#include "blockeditor/templates/SmartFieldText.h"
#include "formats/HFSFormat.h"
#include "platform/files/Files.h"
#include "platform/ui/core/LControl.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/URegistrar.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "tests/fixtures/ApplePartitionMapBuilder.h"
#include "tests/fixtures/TestSupport.h"
#include "ui/TextClasses.h"
#include "ui/ToolkitClasses.h"
#include "volumes/hfs/ZMacFsVolume.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"

// Named, so that the unity batch keeps it apart from the window tests.
namespace pickertest {
namespace {

const std::string kMakeSample = std::string(HALVIK_BINARY_DIR) + "/tools/sampledisk/make-sample-disk";

// The mounted volumes of the disk table: partition node -> mount point.
std::map<std::string, std::string> Mounts() {
  std::map<std::string, std::string> mounts;
  std::istringstream lines(testsupport::Run({datatest::kHdiutil, "info"}).out);
  for (std::string line; std::getline(lines, line);) {
    const size_t first = line.find('\t'), last = line.rfind('\t');
    if (line.find("Apple_HFS") != std::string::npos && last + 1 < line.size())
      mounts[line.substr(0, first)] = line.substr(last + 1);
  }
  return mounts;
}

class PickerTest : public ::testing::Test {
 protected:
  // One platform root for the suite: its tests attach the disks one after
  // another in one process, which the File Manager follows only under the
  // root it started with.
  static void SetUpTestSuite() { sRoot = new testsupport::ScopedPlatformRoot(); }
  static void TearDownTestSuite() {
    delete sRoot;
    sRoot = nullptr;
  }
  void SetUp() override {
    RegisterToolkitClasses();
    RegisterAllTextClasses();
    RegisterTemplateViewClasses();
    RegisterSectorWindowClasses();
    URegistrar::RegisterClass<QXDeviceList>(QXDeviceList::class_ID);
    fSession.UseResources(editortest::ProgramResourceText());
    fApp = fSession.MakeApplication();
    fPreviousSink = SetSmartFieldAlertSink([](SInt16, SInt16, ConstStr255Param) {});
    // The sample disk, mounted; a wrapped HFS Plus volume in a map, not.
    fSample = *fDir / "sample.img";
    ASSERT_EQ(testsupport::Run({kMakeSample, fSample}).exitCode, 0);
    const std::string volume = *fDir / "wrapped.vol";
    ASSERT_TRUE(datatest::Newfs(volume, 16ull << 20, "Wrapped", true));
    fWrapped = *fDir / "wrapped.img";
    datatest::WriteInAppleMap(volume, fWrapped, "Wrapped");
    fSampleDisk = Attach({fSample});
    fWrappedDisk = Attach({"-nomount", fWrapped});
  }
  void TearDown() override {
    for (const std::string& disk : {fSampleDisk, fWrappedDisk})
      if (!disk.empty()) testsupport::Run({datatest::kHdiutil, "detach", disk});
    SetSmartFieldAlertSink(fPreviousSink);
  }
  std::string Attach(std::vector<std::string> args) {
    args.insert(args.begin(), {datatest::kHdiutil, "attach"});
    const testsupport::RunResult attached = testsupport::Run(args);
    EXPECT_EQ(attached.exitCode, 0) << attached.out << attached.err;
    return attached.out.substr(0, attached.out.find('\t'));
  }
  static std::vector<std::string> Rows(QXDeviceList* list) {
    std::vector<std::string> rows;
    for (SInt16 row = 0; row < list->CountRows(); ++row) rows.push_back(list->RowText(row));
    return rows;
  }
  static SInt16 RowNamed(QXDeviceList* list, const std::string& name) {
    for (SInt16 row = 0; row < list->CountRows(); ++row)
      if (list->RowText(row) == name) return row;
    return -1;
  }
  // A minute passes: the list's watch of the names runs.
  void AMinuteLater() {
    fSession.AdvanceTicks(kQXVolumeCheckTicks);
    fSession.RunUntilIdle();
  }

  static testsupport::ScopedPlatformRoot* sRoot;
  std::unique_ptr<testsupport::TempDir> fDir = std::make_unique<testsupport::TempDir>("qxpicker");
  uitest::Session fSession;
  LApplication* fApp = nullptr;
  SmartFieldAlertSink fPreviousSink = nullptr;
  std::string fSample, fWrapped, fSampleDisk, fWrappedDisk;
};

testsupport::ScopedPlatformRoot* PickerTest::sRoot = nullptr;

// One row per volume, mounted or found on its partition; the wrapper box
// on for the wrapper only; a rename and a detach reach the rows; a double
// click confirms as OK does.
TEST_F(PickerTest, VolumeRowsFollowTheDisks) {
  ASSERT_EQ(Mounts().size(), 2u) << "the sample disk's two volumes mounted";
  QXDevicePickerDialog picker(fApp);
  picker.FinishCreate();
  QXDeviceList* list = picker.GetList();
  std::vector<std::string> rows = Rows(list);
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (std::vector<std::string>{"Sample HFS", "Sample HFS+", "Wrapped"}));

  LPane* box = picker.GetWindow()->FindPaneByID(kQXWrapperBoxPane);
  ASSERT_NE(box, nullptr);
  for (const char* name : {"Sample HFS", "Sample HFS+", "Wrapped"}) {
    SCOPED_TRACE(name);
    list->SelectOnly(Cell{RowNamed(list, name), 0});
    picker.UpdateWrapperCheckBox();
    EXPECT_EQ(box->IsEnabled(), std::string(name) == "Wrapped");
  }

  // Renamed through the File Manager: the row follows within a minute.
  const std::string point = Mounts().begin()->second;
  const FSVolumeRefNum vRefNum = hfstest::VolumeAt(point);
  ASSERT_NE(vRefNum, 0);
  FSRef root{};
  ASSERT_EQ(FSGetVolumeInfo(vRefNum, 0, nullptr, kFSVolInfoNone, nullptr, nullptr, &root), noErr);
  HFSUniStr255 oldName{};
  ASSERT_EQ(FSGetCatalogInfo(&root, kFSCatInfoNone, nullptr, &oldName, nullptr, nullptr), noErr);
  const std::u16string renamed = u"Renamed Volume";
  ASSERT_EQ(FSRenameUnicode(&root, renamed.size(), reinterpret_cast<const UniChar*>(renamed.data()), 0, nullptr),
            noErr);
  AMinuteLater();
  EXPECT_NE(RowNamed(list, "Renamed Volume"), -1) << testing::PrintToString(Rows(list));
  EXPECT_EQ(list->CountRows(), 3);

  // A double click on a row confirms as OK.
  list->SelectOnly(Cell{RowNamed(list, "Wrapped"), 0});
  EXPECT_TRUE(picker.Step(msg_QXListDoubleClicked));
  EXPECT_TRUE(picker.IsConfirmed());
  EXPECT_EQ(picker.GetMode(), kQXVolumesMode);

  // The sample disk detached: its rows go.
  ASSERT_EQ(testsupport::Run({datatest::kHdiutil, "detach", fSampleDisk}).exitCode, 0);
  fSampleDisk.clear();
  AMinuteLater();
  EXPECT_EQ(Rows(list), std::vector<std::string>{"Wrapped"});
}

// Unmount Volume on the selected mounted volume, then Mount Volume; the
// item's text follows.
// Each row names its size and where it lies, so that copies of one disk
// read apart: a volume the node of its partition and its disk's image
// file, mounted or found on its partition; a device its node and file.
TEST_F(PickerTest, EachRowNamesItsSizeAndWhereItLies) {
  QXDevicePickerDialog picker(fApp);
  picker.FinishCreate();
  QXDeviceList* list = picker.GetList();
  auto node = [](const std::string& disk) { return disk.substr(disk.rfind('/') + 1); };
  const struct {
    const char* row;
    std::string place;  // a pattern
  } cases[] = {
      {"Sample HFS+", node(fSampleDisk) + "s[0-9]+ on a [0-9.]+ MB sample\\.img"},
      {"Sample HFS", node(fSampleDisk) + "s[0-9]+ on a [0-9.]+ MB sample\\.img"},
      {"Wrapped", node(fWrappedDisk) + "s[0-9]+ on a [0-9.]+ MB wrapped\\.img"},
  };
  for (const auto& c : cases) {
    const SInt16 row = RowNamed(list, c.row);
    ASSERT_NE(row, -1) << c.row;
    EXPECT_TRUE(std::regex_match(list->RowPlaceText(row), std::regex(c.place))) << list->RowPlaceText(row);
    EXPECT_TRUE(std::regex_match(list->RowSizeText(row), std::regex("[0-9.]+ MB"))) << list->RowSizeText(row);
  }
  ASSERT_EQ(list->Rebuild(kQXDevicesMode), noErr);
  std::set<std::string> places;
  for (SInt16 row = 0; row < list->CountRows(); ++row) places.insert(list->RowPlaceText(row));
  EXPECT_EQ(places.count(node(fSampleDisk) + ", sample.img"), 1u);
  EXPECT_EQ(places.count(node(fWrappedDisk) + ", wrapped.img"), 1u);
}

TEST_F(PickerTest, UnmountAndMountTheSelectedVolume) {
  QXDevicePickerDialog picker(fApp);
  picker.FinishCreate();
  QXDeviceList* list = picker.GetList();
  const SInt16 row = RowNamed(list, "Sample HFS");
  ASSERT_NE(row, -1);
  list->SelectOnly(Cell{row, 0});
  auto item = [&] {
    Boolean enabled = false, usesMark = false;
    UInt16 mark = 0;
    Str255 name;
    name[0] = 0;
    list->FindCommandStatus(FourCC("UNmt"), enabled, usesMark, mark, name);
    return std::string(enabled ? "E " : "- ") + std::string(reinterpret_cast<const char*>(name + 1), name[0]);
  };
  EXPECT_EQ(item(), "E Unmount Volume");
  list->ObeyCommand(FourCC("UNmt"), nullptr);
  EXPECT_EQ(Mounts().size(), 1u);
  list->SelectOnly(Cell{RowNamed(list, "Sample HFS"), 0});
  EXPECT_EQ(item(), "E Mount Volume");
  list->ObeyCommand(FourCC("UNmt"), nullptr);
  EXPECT_EQ(Mounts().size(), 2u);
}

// The view changed from Devices back to Volumes: the partition popup
// Devices showed leaves nothing behind, as a draw from nothing shows.
TEST_F(PickerTest, TheVolumesViewShowsNoPartitionPopup) {
  QXDevicePickerDialog picker(fApp);
  picker.FinishCreate();
  LWindow* window = picker.GetWindow();
  auto* mode = dynamic_cast<LControl*>(window->FindPaneByID(kQXModePopupPane));
  LPane* partitions = window->FindPaneByID(kQXPartitionPopupPane);
  ASSERT_NE(mode, nullptr);
  ASSERT_NE(partitions, nullptr);
  fSession.RunUntilIdle();
  for (const SInt16 view : {kQXDevicesMode, kQXVolumesMode}) {
    SCOPED_TRACE(view);
    mode->SetValue(view);
    picker.Step(msg_QXModeChanged);
    fSession.RunUntilIdle();
    EXPECT_EQ(partitions->IsVisible(), view == kQXDevicesMode);
    EXPECT_EQ(uitest::StaleAgainstFreshDraw(window), "");
  }
}

// Volume events arriving while the list is rebuilt: the rebuild starts
// again, three times in a row at most, and never recursively.
TEST_F(PickerTest, VolumeEventsDuringARebuild) {
  QXDevicePickerDialog picker(fApp);
  picker.FinishCreate();
  struct Injector : LListener {
    QXDevicePickerDialog* picker = nullptr;
    int heard = 0;
    void ListenToMessage(MessageT message, void*) override {
      if (message != msg_QXListRebuilt) return;
      ++heard;
      picker->ListenToMessage(msg_QXVolumesChanged, nullptr);
    }
  } injector;
  injector.picker = &picker;
  picker.GetList()->AddListener(&injector);
  picker.Step(msg_QXModeChanged);
  EXPECT_EQ(picker.GetRebuildCount(), 3);
  EXPECT_EQ(injector.heard, 3);
  picker.GetList()->RemoveListener(&injector);
  // A quiet rebuild is one.
  picker.Step(msg_QXModeChanged);
  EXPECT_EQ(picker.GetRebuildCount(), 1);
  EXPECT_EQ(picker.GetList()->CountRows(), 3);
}

// Volumes that fill their disk (hformat's HFS, our HFS Plus, a wrapped
// one) and the same volumes alone in a map, mounted or not: the volumes
// list shows each once with its name and size (a wrapper's: the volume
// inside it), and in the devices list the disk offers it as its one
// partition, which opens whole. A disk of zeros or of random bytes is a
// device without volumes or partitions.
TEST_F(PickerTest, VolumesThatFillTheirDiskAsInAMap) {
  if (!testsupport::HaveProgram("hformat")) GTEST_SKIP() << "needs hfsutils";
  for (std::string* disk : {&fSampleDisk, &fWrappedDisk}) {
    ASSERT_EQ(testsupport::Run({datatest::kHdiutil, "detach", *disk}).exitCode, 0);
    disk->clear();
  }
  struct Kind {
    const char* name;
    bool hformat, wrapped;
  } kinds[] = {{"Old Disk", true, false}, {"Plus Disk", false, false}, {"Wrapped Disk", false, true}};
  for (const Kind& kind : kinds) {
    const std::string volume = *fDir / "volume.img";
    if (kind.hformat) {
      testsupport::WriteFile(volume, std::vector<uint8_t>(4 << 20, 0));
      testsupport::TempDir home("hfsutils-home");
      ASSERT_EQ(testsupport::Run({"hformat", "-l", kind.name, volume}, "", {{"HOME", home.path()}}).exitCode, 0);
    } else {
      ASSERT_TRUE(datatest::Newfs(volume, 8 << 20, kind.name, kind.wrapped));
    }
    const std::vector<uint8_t> bytes = testsupport::ReadFile(volume);
    HFSMasterDirectoryBlock mdb;
    DecodeMasterDirectoryBlock(bytes.data() + 1024, &mdb);
    const UInt64 size = kind.wrapped ? EmbeddedVolumeSectorCount(mdb) * 512 : bytes.size();
    for (const bool mapped : {false, true}) {
      for (const bool mounted : {true, false}) {
        SCOPED_TRACE(std::string(kind.name) + (mapped ? " in a map" : " alone on its disk") +
                     (mounted ? ", mounted" : ", not mounted"));
        const std::string image = *fDir / "disk.img";
        if (mapped) datatest::WriteInAppleMap(volume, image, "Volume");
        else testsupport::WriteFile(image, bytes);
        std::vector<std::string> args = {image};
        if (!mounted) args.insert(args.begin(), "-nomount");
        const std::string disk = Attach(args);
        ASSERT_FALSE(disk.empty());
        EXPECT_EQ(Mounts().size(), mounted ? 1u : 0u);
        {
          QXDevicePickerDialog picker(fApp);
          picker.FinishCreate();
          QXDeviceList* list = picker.GetList();
          ASSERT_EQ(Rows(list), std::vector<std::string>{kind.name});
          list->SelectOnly(Cell{0, 0});
          ZMacFsVolume* chosen = list->CopySelectedVolume();
          ASSERT_NE(chosen, nullptr);
          EXPECT_EQ(chosen->GetSectorCount() * 512, size);
          chosen->Release();

          ASSERT_EQ(list->Rebuild(kQXDevicesMode), noErr);
          ASSERT_EQ(list->CountRows(), 1);
          list->SelectOnly(Cell{0, 0});
          ZBasicDevice* device = list->CopySelectedDevice();
          ASSERT_NE(device, nullptr);
          const std::vector<QXHFSPartition> partitions = ListHFSPartitionsOf(device);
          ASSERT_EQ(partitions.size(), 1u);
          EXPECT_EQ(partitions[0].index, 1);
          EXPECT_EQ(partitions[0].count, bytes.size() / 512);
          EXPECT_EQ(partitions[0].wrapped, kind.wrapped);
          // Opened as the volume inside a wrapper, as the partition window does.
          QXDevice opened(device, partitions[0].index, false);
          EXPECT_EQ(opened.GetSectorCount() * 512, size);
          EXPECT_EQ(opened.GetFileSystemKind(), kind.hformat ? kQXFileSystemHFS : kQXFileSystemHFSPlus);
          device->Release();
        }
        ASSERT_EQ(testsupport::Run({datatest::kHdiutil, "detach", disk}).exitCode, 0);
      }
    }
  }

  std::vector<uint8_t> noise(1 << 20);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t((i * 2654435761u) >> 13);
  for (const std::vector<uint8_t>& bytes : {std::vector<uint8_t>(1 << 20, 0), noise}) {
    const std::string image = *fDir / "blank.img";
    testsupport::WriteFile(image, bytes);
    const std::string disk = Attach({image});
    ASSERT_FALSE(disk.empty());
    {
      QXDevicePickerDialog picker(fApp);
      picker.FinishCreate();
      QXDeviceList* list = picker.GetList();
      EXPECT_EQ(list->CountRows(), 0);
      ASSERT_EQ(list->Rebuild(kQXDevicesMode), noErr);
      ASSERT_EQ(list->CountRows(), 1);
      list->SelectOnly(Cell{0, 0});
      ZBasicDevice* device = list->CopySelectedDevice();
      ASSERT_NE(device, nullptr);
      EXPECT_TRUE(ListHFSPartitionsOf(device).empty());
      device->Release();
    }
    ASSERT_EQ(testsupport::Run({datatest::kHdiutil, "detach", disk}).exitCode, 0);
  }
}

}  // namespace
}  // namespace pickertest
