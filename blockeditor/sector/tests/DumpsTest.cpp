// The sector window's dumps and fork paste on copies of the sample disk:
// what they write is compared with dd's extracts of the image, faults come
// from a store that fails past a given byte, and the alerts are answered
// by the test.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "blockeditor/data/QXDevice.h"
#include "blockeditor/data/QXWrite.h"
#include "blockeditor/data/tests/DataTestSupport.h"
#include "blockeditor/sector/QXDeviceList.h"
#include "blockeditor/sector/QXWindow.h"
#include "blockeditor/sector/tests/SectorTestSupport.h"
#include "blockeditor/templates/QXTemplateView.h"
#include "foundation/FileSpecsAndNames.h"
#include "platform/files/Files.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/Clock.h"
#include "platform/ui/core/LEditField.h"
#include "platform/ui/core/Navigation.h"
#include "devices/ZBasicDevice.h"
#include "devices/ZBasicDeviceList.h"
#include "storage/io/ZUsesProxyIO.h"
#include "tests/fixtures/TestSupport.h"

namespace {

// Transfers that reach these bytes of the image end there with an I/O error.
// Each write may take ticks too, as a real disk's do.
struct Faults {
  UInt64 readFrom = UINT64_MAX;
  UInt64 writeFrom = UINT64_MAX;
  UInt32 ticksPerWrite = 0;
};
Faults gFaults;

class FaultyIO : public ZUsesProxyIO {
 public:
  using ZUsesProxyIO::ZUsesProxyIO;
  OSErr Read(void* buffer, UInt32 count, UInt32* outCount) override {
    return Cut(gFaults.readFrom, count, outCount, [&](UInt32 n, UInt32* done) { return ZUsesProxyIO::Read(buffer, n, done); });
  }
  OSErr Write(const void* buffer, UInt32 count, UInt32* outCount) override {
    if (gFaults.ticksPerWrite != 0) SetDrivenTicks(TickCount() + gFaults.ticksPerWrite);
    return Cut(gFaults.writeFrom, count, outCount,
               [&](UInt32 n, UInt32* done) { return ZUsesProxyIO::Write(buffer, n, done); });
  }

 protected:
  ZIO* NewCopy() override { return new FaultyIO(); }

 private:
  template <class Transfer>
  OSErr Cut(UInt64 limit, UInt32 count, UInt32* outCount, Transfer transfer) {
    const UInt64 at = GetPosition();
    if (at + count <= limit) return transfer(count, outCount);
    UInt32 done = 0;
    if (at < limit) transfer(UInt32(limit - at), &done);
    if (outCount != nullptr) *outCount = done;
    return ioErr;
  }
};

using sectortest::Text;

std::vector<uint8_t> Dd(const std::string& image, UInt64 sector, UInt64 count) {
  const testsupport::RunResult r = testsupport::Run(
      {"dd", "if=" + image, "bs=512", "skip=" + std::to_string(sector), "count=" + std::to_string(count), "status=none"});
  return std::vector<uint8_t>(r.out.begin(), r.out.end());
}

void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

struct Alert {
  SInt16 list;
  SInt16 item;
  std::string text;
};

// The window with its alerts recorded and answered from a queue (1 when
// it is empty).
class DumpWindow : public QXWindow {
 public:
  using QXWindow::QXWindow;
  std::vector<Alert> alerts;
  std::deque<DialogItemIndex> answers;
  Boolean touchesMounted = false;
  Boolean mountedAllowed = false;
  Boolean realMountCheck = false;

  std::vector<SInt16> Items() const {
    std::vector<SInt16> items;
    for (const Alert& a : alerts) items.push_back(a.list == kQXProgressCaptionsID ? SInt16(1000 + a.item) : a.item);
    return items;
  }

 protected:
  DialogItemIndex ShowDumpAlert(SInt16 list, SInt16 item, ConstStr255Param text, AlertLayout, AlertIcon) override {
    alerts.push_back({list, item, Text(text)});
    if (answers.empty()) return 1;
    const DialogItemIndex answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void ShowListAlert(SInt16 item) override { alerts.push_back({2001, item, ""}); }
  // The leave question, recorded as its alert number.
  SInt16 RunLeaveAlert(ResIDT id) override {
    alerts.push_back({0, SInt16(id), ""});
    if (answers.empty()) return 2;
    const DialogItemIndex answer = answers.front();
    answers.pop_front();
    return SInt16(answer);
  }
  void Beep() override {}
  Boolean IsWritingMountedAllowed() override { return mountedAllowed; }
  Boolean TouchesMountedVolume(UInt64 first, UInt64 count) override {
    return realMountCheck ? QXWindow::TouchesMountedVolume(first, count) : touchesMounted;
  }
};

// What Save Key Structures of a partition must write, from dd extracts:
// sectors 0 and 2, the extents and catalog header nodes (at most 8192
// bytes), the alternate header.
std::vector<uint8_t> ExpectedKeyStructures(const std::string& image, UInt64 start, UInt64 length) {
  std::vector<uint8_t> out = Dd(image, start, 1);
  const std::vector<uint8_t> header = Dd(image, start + 2, 1);
  Append(out, header);
  std::vector<UInt64> nodes;
  if (header[0] == 'H' && header[1] == '+') {
    const UInt64 perBlock = GetBE32(&header[40]) / 512;
    for (size_t fork : {192u, 272u}) nodes.push_back(GetBE32(&header[fork + 16]) * perBlock);
  } else {  // the master directory block: extents of 16-bit numbers
    const UInt64 perBlock = GetBE32(&header[20]) / 512, first = GetBE16(&header[28]);
    for (size_t record : {134u, 150u}) nodes.push_back(first + GetBE16(&header[record]) * perBlock);
  }
  for (UInt64 node : nodes) {
    const std::vector<uint8_t> head = Dd(image, start + node, 1);
    const UInt64 size = std::min<UInt64>(GetBE16(&head[32]), 8192);
    std::vector<uint8_t> bytes = Dd(image, start + node, (size + 511) / 512);
    bytes.resize(size);
    Append(out, bytes);
  }
  Append(out, Dd(image, start + length - 2, 1));
  return out;
}

class DumpsTest : public sectortest::EditorSessionTest {
 protected:
  void SetUp() override {
    if (!testsupport::HaveProgram("mmls")) GTEST_SKIP() << "no sleuthkit";
    EditorSessionTest::SetUp();
    if (HasFatalFailure()) return;
    NavClearScriptedAnswers();
    gFaults = Faults{};
    fImage = fDir / "disk.img";
    std::filesystem::copy_file(sImage, fImage);
    testsupport::MakeDirs(fDir / "out");
  }
  void TearDown() override {
    delete fWindow;
    fWindow = nullptr;
    NavClearScriptedAnswers();
    QXWindow::SetCopyFileLimit(0);
    gFaults = Faults{};
    EditorSessionTest::TearDown();
  }

  // partition 0: the whole disk; n: its n-th HFS partition; -1: the first
  // HFS partition as a volume.
  DumpWindow* Open(SInt32 partition) {
    delete fWindow;
    fWindow = nullptr;
    auto* device = new QXDevice;
    ZIO* file = datatest::FileStore(fImage, true);
    ZIO* store = new FaultyIO(file);
    file->Release();
    device->OpenDeviceStore(store, 512, partition == -1 ? 1 : partition, false);
    fWindow = new DumpWindow(fApp, device, partition == 0, partition != -1);
    fWindow->FinishCreate();
    return fWindow;
  }
  void SaveAs(const std::string& name) {
    NavScriptedAnswer answer;
    FSRef folder{};
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>((fDir / "out").c_str()), &folder, nullptr), noErr);
    answer.items.push_back(folder);
    answer.saveName = name;
    NavPushScriptedAnswer(answer);
  }
  std::vector<uint8_t> Out(const std::string& name) { return testsupport::ReadFile(fDir / "out" + "/" + name); }
  std::vector<std::string> OutNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(fDir / "out"))
      if (entry.path().filename().string()[0] != '.') names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  FSSpec Fork(const std::string& name, const std::vector<uint8_t>& bytes) {
    testsupport::WriteFile(fDir / name, bytes);
    FSSpec spec{};
    Boolean folder = false;
    EXPECT_EQ(PathToFSSpec((fDir / name).c_str(), &spec, &folder), noErr);
    return spec;
  }
  // A file with both forks (the resource fork in the host's companion file).
  FSSpec TwoForks(const std::string& name, const std::vector<uint8_t>& data, const std::vector<uint8_t>& resource) {
    FSSpec spec = Fork(name, data);
    FSRef ref{};
    HFSUniStr255 forkName{};
    EXPECT_EQ(FSpMakeFSRef(&spec, &ref), noErr);
    EXPECT_EQ(FSGetResourceForkName(&forkName), noErr);
    FSCreateFork(&ref, forkName.length, forkName.unicode);  // may be there already
    FSIORefNum refNum = 0;
    EXPECT_EQ(FSpOpenRF(&spec, fsRdWrPerm, &refNum), noErr);
    SInt32 count = SInt32(resource.size());
    EXPECT_EQ(FSWrite(refNum, &count, resource.data()), noErr);
    EXPECT_EQ(FSClose(refNum), noErr);
    return spec;
  }
  static std::vector<uint8_t> Pattern(size_t n, UInt8 seed) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = UInt8(i * 7 + seed + i / 251);
    return bytes;
  }
  UInt64 Sectors() { return std::filesystem::file_size(fImage) / 512; }
  // Changes bytes of the block shown in the working copy (on the hex page,
  // which keeps them as they are) and returns the block as changed.
  std::vector<uint8_t> EditShownBlock(std::initializer_list<size_t> offsets) {
    fWindow->ObeyCommand(4000, nullptr);
    QXTemplateView* view = fWindow->GetContentView();
    for (size_t offset : offsets) view->GetBuffer()[offset] ^= 0xFF;
    fWindow->ListenToMessage(msg_BlockEdited, nullptr);
    EXPECT_TRUE(fWindow->IsModified());
    return std::vector<uint8_t>(view->GetBuffer(), view->GetBuffer() + view->GetBufferSize());
  }

  testsupport::TempDir fDir{"qxdump"};
  std::string fImage;
  DumpWindow* fWindow = nullptr;
};

// A whole device: its first 32768 bytes. A partition or volume: boot
// blocks, header, both trees' header nodes and the alternate header.
TEST_F(DumpsTest, KeyStructuresAreTheDdExtracts) {
  const auto partitions = testsupport::MmlsHFSPartitions(fImage);
  ASSERT_GE(partitions.size(), 2u);
  Open(0);
  SaveAs("device");
  fWindow->SaveKeyStructures();
  EXPECT_EQ(Out("device"), Dd(fImage, 0, 64));
  EXPECT_EQ(fWindow->Items(), std::vector<SInt16>{26});

  for (SInt32 which : {1, 2, -1}) {
    SCOPED_TRACE(which);
    const testsupport::MmlsRow& partition = partitions[size_t(which == -1 ? 0 : which - 1)];
    Open(which);
    const std::string name = "keys" + std::to_string(which);
    SaveAs(name);
    fWindow->SaveKeyStructures();
    const std::vector<uint8_t> expected = ExpectedKeyStructures(fImage, partition.start, partition.length);
    EXPECT_GT(expected.size(), 3u * 512u);
    EXPECT_EQ(Out(name), expected);
    EXPECT_EQ(fWindow->Items(), std::vector<SInt16>{26});
  }
}

// A read error part of the way gives the failure note, and the file keeps
// what came before it.
TEST_F(DumpsTest, AFailedKeyStructureReadIsReported) {
  Open(0);
  gFaults.readFrom = 3 * 4096 + 100;
  SaveAs("device");
  fWindow->SaveKeyStructures();
  EXPECT_EQ(fWindow->Items(), std::vector<SInt16>{25});
  std::vector<uint8_t> expected = Dd(fImage, 0, 3 * 8);
  Append(expected, Dd(fImage, 3 * 8, 1));
  expected.resize(3 * 4096 + 100);
  EXPECT_EQ(Out("device"), expected);
}

// One file: the range as dd reads it, named after the range.
TEST_F(DumpsTest, CopyBlocksToFileIsTheRange) {
  Open(0);
  SaveAs("copy");
  fWindow->CopyRangeToFile(3, 200);
  EXPECT_EQ(Out("copy"), Dd(fImage, 3, 198));
  EXPECT_EQ(fWindow->Items(), std::vector<SInt16>{33});

  // Replacing the file the dialog named; cancelling writes nothing.
  fWindow->alerts.clear();
  SaveAs("copy");
  fWindow->CopyRangeToFile(0, 0);
  EXPECT_EQ(Out("copy"), Dd(fImage, 0, 1));
  NavPushScriptedAnswer(NavScriptedAnswer{true, {}, "", true});
  fWindow->CopyRangeToFile(7, 8);
  EXPECT_EQ(Out("copy"), Dd(fImage, 0, 1));
  EXPECT_EQ(fWindow->Items(), (std::vector<SInt16>{33, 34}));
}

// Split copies: files named by their blocks counted from the range's
// start; a failing file ends the copy and its alert.
TEST_F(DumpsTest, ASplitCopyNamesItsFilesAndStopsAtAFailure) {
  QXWindow::SetCopyFileLimit(10 * 512);
  Open(0);
  SaveAs("part");
  fWindow->CopyRangeToFile(5, 29);
  EXPECT_EQ(OutNames(), (std::vector<std::string>{"part 0-9", "part 10-19", "part 20-24"}));
  EXPECT_EQ(Out("part 0-9"), Dd(fImage, 5, 10));
  EXPECT_EQ(Out("part 10-19"), Dd(fImage, 15, 10));
  EXPECT_EQ(Out("part 20-24"), Dd(fImage, 25, 5));
  EXPECT_EQ(fWindow->Items(), (std::vector<SInt16>{32, 33}));

  std::filesystem::remove_all(fDir / "out");
  testsupport::MakeDirs(fDir / "out");
  fWindow->alerts.clear();
  gFaults.readFrom = (5 + 13) * 512;
  SaveAs("part");
  fWindow->CopyRangeToFile(5, 29);
  EXPECT_EQ(OutNames(), (std::vector<std::string>{"part 0-9", "part 10-19"})) << "no file after the failing one";
  EXPECT_EQ(Out("part 0-9"), Dd(fImage, 5, 10));
  EXPECT_EQ(fWindow->Items(), (std::vector<SInt16>{32, 35}));
}

// The fork's bytes land at the shown block and nowhere else; the view then
// shows the block after them.
TEST_F(DumpsTest, PasteForkWritesExactlyTheFork) {
  const std::vector<uint8_t> original = testsupport::ReadFile(fImage);
  const UInt64 at = 40;
  for (size_t length : {size_t(1024), size_t(1025), size_t(70000)}) {
    SCOPED_TRACE(length);
    std::filesystem::copy_file(sImage, fImage, std::filesystem::copy_options::overwrite_existing);
    Open(0);
    fWindow->GoToBlock(at);
    const std::vector<uint8_t> fork = Pattern(length, UInt8(length));
    const FSSpec spec = Fork("fork", fork);
    fWindow->answers = {2};  // confirmed
    fWindow->PasteFork(spec);
    const UInt64 blocks = (length + 511) / 512;
    EXPECT_EQ(fWindow->Items(), (std::vector<SInt16>{36, 40}));
    EXPECT_EQ(fWindow->alerts[0].text.find(std::to_string(blocks) + " blocks") != std::string::npos, true)
        << fWindow->alerts[0].text;
    std::vector<uint8_t> expected = original;
    std::copy(fork.begin(), fork.end(), expected.begin() + long(at * 512));
    EXPECT_TRUE(testsupport::ReadFile(fImage) == expected) << "the fork at block 40, every other byte as it was";
    EXPECT_EQ(fWindow->GetContentView()->Document().GetLastSector(), at + blocks);
  }
}

// The fork asked for when a file has both; a file with only a resource
// fork pastes that one without a question.
TEST_F(DumpsTest, PasteForkChoosesTheFork) {
  const UInt64 at = 40;
  const std::vector<uint8_t> data = Pattern(700, 1), resource = Pattern(1300, 2);
  struct Case {
    std::vector<uint8_t> data;
    std::deque<DialogItemIndex> answers;
    std::vector<SInt16> items;
    bool resource;
  } cases[] = {
      {data, {1, 2}, {37, 36, 40}, false},
      {data, {2, 2}, {37, 36, 40}, true},
      {{}, {2}, {36, 40}, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    std::filesystem::copy_file(sImage, fImage, std::filesystem::copy_options::overwrite_existing);
    Open(0);
    fWindow->GoToBlock(at);
    fWindow->answers = c.answers;
    fWindow->PasteFork(TwoForks("both" + std::to_string(n++), c.data, resource));
    EXPECT_EQ(fWindow->Items(), c.items);
    const std::vector<uint8_t>& pasted = c.resource ? resource : data;
    EXPECT_EQ(datatest::Bytes(fImage, at * 512, pasted.size()), pasted);
  }
}

// Cancel in the confirmation, a file without data, and a mounted volume in
// the way write nothing.
TEST_F(DumpsTest, PasteForkRefusalsWriteNothing) {
  const std::vector<uint8_t> original = testsupport::ReadFile(fImage);
  Open(0);
  fWindow->GoToBlock(40);
  const FSSpec spec = Fork("fork", Pattern(2000, 1));
  fWindow->answers = {1};
  fWindow->PasteFork(spec);
  EXPECT_EQ(fWindow->Items(), std::vector<SInt16>{36});

  fWindow->alerts.clear();
  fWindow->PasteFork(Fork("empty", {}));
  EXPECT_EQ(fWindow->Items(), std::vector<SInt16>{38});

  for (SInt32 which : {0, 1}) {
    Open(which);
    fWindow->touchesMounted = true;
    fWindow->PasteFork(spec);
    EXPECT_EQ(fWindow->Items(), std::vector<SInt16>{14}) << "a device or partition window over a mounted volume";
  }
  EXPECT_TRUE(testsupport::ReadFile(fImage) == original);
}

// A fork longer than what is left of the disk: the question, then only up
// to the disk's end; No writes nothing.
TEST_F(DumpsTest, AForkThatDoesNotFitAsksAndStopsAtTheEnd) {
  const std::vector<uint8_t> original = testsupport::ReadFile(fImage);
  const UInt64 sectors = Sectors();
  const std::vector<uint8_t> fork = Pattern(3000, 9);
  const FSSpec spec = Fork("fork", fork);
  Open(0);
  fWindow->GoToBlock(sectors - 2);
  ASSERT_EQ(fWindow->GetContentView()->Document().GetLastSector(), sectors - 2);
  fWindow->answers = {2, 2};
  fWindow->PasteFork(spec);
  EXPECT_EQ(fWindow->Items(), (std::vector<SInt16>{36, 39}));
  EXPECT_NE(fWindow->alerts[1].text.find("2 blocks"), std::string::npos) << fWindow->alerts[1].text;
  EXPECT_TRUE(testsupport::ReadFile(fImage) == original);

  fWindow->alerts.clear();
  fWindow->answers = {2, 1};
  fWindow->PasteFork(spec);
  EXPECT_EQ(fWindow->Items(), (std::vector<SInt16>{36, 39, 40}));
  std::vector<uint8_t> expected = original;
  std::copy(fork.begin(), fork.begin() + 1024, expected.begin() + long((sectors - 2) * 512));
  EXPECT_TRUE(testsupport::ReadFile(fImage) == expected) << "the last two blocks, nothing past the end";

  // A fork above 2 GiB (sparse) counts its blocks in full and asks too.
  const std::string big = fDir / "big";
  testsupport::WriteFile(big, std::vector<uint8_t>{});
  std::filesystem::resize_file(big, (UInt64(1) << 31) + 1);
  FSSpec bigSpec{};
  Boolean folder = false;
  ASSERT_EQ(PathToFSSpec(big.c_str(), &bigSpec, &folder), noErr);
  fWindow->GoToBlock(40);
  fWindow->alerts.clear();
  fWindow->answers = {2, 2};
  fWindow->PasteFork(bigSpec);
  ASSERT_EQ(fWindow->Items(), (std::vector<SInt16>{36, 39}));
  EXPECT_NE(fWindow->alerts[0].text.find("4194305 blocks"), std::string::npos) << fWindow->alerts[0].text;
  EXPECT_NE(fWindow->alerts[1].text.find(std::to_string(sectors - 40) + " blocks"), std::string::npos)
      << fWindow->alerts[1].text;
  EXPECT_TRUE(testsupport::ReadFile(fImage) == expected);
}

// A write error: the error alert with its number, and the view at the
// first block not written. Stop (Escape in the progress window): item 41.
TEST_F(DumpsTest, PasteForkErrorsAndStop) {
  const UInt64 at = 40;
  Open(0);
  fWindow->GoToBlock(at);
  const FSSpec spec = Fork("fork", Pattern(100000, 3));
  gFaults.writeFrom = (at + 70) * 512 + 100;
  fWindow->answers = {2};
  fWindow->PasteFork(spec);
  ASSERT_EQ(fWindow->Items(), (std::vector<SInt16>{36, 1003}));
  EXPECT_NE(fWindow->alerts[1].text.find(std::to_string(ioErr)), std::string::npos) << fWindow->alerts[1].text;
  EXPECT_NE(fWindow->alerts[1].text.find(std::to_string(at + 70)), std::string::npos) << fWindow->alerts[1].text;
  EXPECT_EQ(fWindow->GetContentView()->Document().GetLastSector(), at + 70);

  gFaults = Faults{};
  fWindow->GoToBlock(at);
  fWindow->alerts.clear();
  fWindow->answers = {2};
  // Escape, the progress window's Stop key, comes in an event step after
  // the window's activation.
  fSession.RunUntilIdle();
  fSession.Key(27, 0x35);
  gFaults.ticksPerWrite = 16;
  fWindow->PasteFork(Fork("other", Pattern(100000, 4)));  // not the bytes shown now
  EXPECT_EQ(fWindow->Items(), (std::vector<SInt16>{36, 41}));
  EXPECT_EQ(fWindow->GetContentView()->Document().GetLastSector(), at);
  // The view shows what the paste left there, not the bytes from before.
  QXTemplateView* view = fWindow->GetContentView();
  EXPECT_EQ(std::vector<uint8_t>(view->GetBuffer(), view->GetBuffer() + 512), datatest::Bytes(fImage, at * 512, 512));
  EXPECT_FALSE(fWindow->IsModified());
}

// A changed block where the paste starts is settled first with the leave
// question: Write puts it on the disk before the fork (which wins where
// both reach), Don't Write drops it, Stay cancels the paste and writes
// nothing. A device window (queued writes) and a volume window (direct).
TEST_F(DumpsTest, PasteForkSettlesAChangedBlockFirst) {
  const std::vector<uint8_t> original = testsupport::ReadFile(fImage);
  const UInt64 at = 40;
  const std::vector<uint8_t> fork = Pattern(300, 6);  // ends inside the block
  const FSSpec forkFile = Fork("fork", fork);
  struct Case {
    SInt32 window;
    DialogItemIndex answer;
  } cases[] = {{0, 3}, {0, 1}, {0, 2}, {-1, 3}, {-1, 1}, {-1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.window) + " answer " + std::to_string(c.answer));
    testsupport::WriteFile(fImage, original);
    Open(c.window);
    fWindow->GoToBlock(at);
    const UInt64 first = fWindow->GetContentView()->Document().GetCurrentSector();
    const UInt64 base = (fWindow->IsPhysical() ? 0 : testsupport::MmlsHFSPartitions(fImage).at(0).start * 512) + first * 512;
    const std::vector<uint8_t> edited = EditShownBlock({10, 400});
    fWindow->answers = {2, c.answer};
    fWindow->PasteFork(forkFile);

    std::vector<uint8_t> expected = original;
    if (c.answer == 3) std::copy(edited.begin(), edited.end(), expected.begin() + long(base));
    if (c.answer != 2) std::copy(fork.begin(), fork.end(), expected.begin() + long(base));
    EXPECT_TRUE(testsupport::ReadFile(fImage) == expected);
    if (c.answer == 2) {
      EXPECT_EQ(fWindow->Items(), (std::vector<SInt16>{36, kQXLeaveOnMoveAlertID}));
      EXPECT_TRUE(fWindow->IsModified()) << "the change stays for the user";
      EXPECT_EQ(fWindow->GetContentView()->Document().GetCurrentSector(), first);
    } else {
      EXPECT_EQ(fWindow->Items(), (std::vector<SInt16>{36, kQXLeaveOnMoveAlertID, 40}));
      EXPECT_FALSE(fWindow->IsModified());
    }
    QXWrite* writer = fWindow->GetContentView()->Document().GetWriter();
    EXPECT_EQ(writer->GetPendingCount(), 0u) << "no stale block left to write over the fork";
  }
}

// Queued writes of a device window that the paste would cover are written
// first, oldest first, so the fork lands over them; others stay queued. A
// queue that cannot be written cancels the paste. The window's caption
// counts what stays queued.
TEST_F(DumpsTest, PasteForkWritesAnOverlappingQueueFirst) {
  const std::vector<uint8_t> original = testsupport::ReadFile(fImage);
  auto caption = [this] {
    Str255 text;
    fWindow->GetWindow()->FindPaneByID(kQXQueueCaptionPaneID)->GetDescriptor(text);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
  };
  const UInt64 at = 40;
  const std::vector<uint8_t> fork = Pattern(1000, 8);  // block 40 and most of 41
  const FSSpec forkFile = Fork("fork", fork);
  for (const bool failing : {false, true}) {
    SCOPED_TRACE(failing);
    testsupport::WriteFile(fImage, original);
    Open(0);
    std::vector<uint8_t> expected = original;
    for (const UInt64 block : {at + 1, at + 5}) {  // under the paste, beside it
      fWindow->GoToBlock(block);
      const std::vector<uint8_t> edited = EditShownBlock({0, 511});
      fWindow->ObeyCommand(cmd_QXWriteBlock, nullptr);
      if (!failing) std::copy(edited.begin(), edited.end(), expected.begin() + long(block * 512));
    }
    QXWrite* writer = fWindow->GetContentView()->Document().GetWriter();
    ASSERT_EQ(writer->GetPendingCount(), 2u);
    ASSERT_TRUE(testsupport::ReadFile(fImage) == original) << "queued only";
    EXPECT_EQ(caption(), "2 blocks queued; File > Write Queued Blocks writes them");
    fWindow->GoToBlock(at);
    if (failing) gFaults.writeFrom = (at + 1) * 512;
    fWindow->answers = {2};
    fWindow->PasteFork(forkFile);
    gFaults = Faults{};
    if (!failing) std::copy(fork.begin(), fork.end(), expected.begin() + long(at * 512));
    EXPECT_TRUE(testsupport::ReadFile(fImage) == expected);
    EXPECT_EQ(fWindow->Items(), (std::vector<SInt16>{36, SInt16(failing ? 15 : 40)}));
    EXPECT_EQ(writer->GetPendingCount(), failing ? 2u : 0u);
    EXPECT_EQ(caption(), failing ? "2 blocks queued; File > Write Queued Blocks writes them" : "");
  }

  // A queue wholly outside the paste is not written by it.
  testsupport::WriteFile(fImage, original);
  Open(0);
  fWindow->GoToBlock(at + 5);
  EditShownBlock({3});
  fWindow->ObeyCommand(cmd_QXWriteBlock, nullptr);
  fWindow->GoToBlock(at);
  fWindow->answers = {2};
  fWindow->PasteFork(forkFile);
  EXPECT_EQ(fWindow->GetContentView()->Document().GetWriter()->GetPendingCount(), 1u);
  EXPECT_EQ(caption(), "1 block queued; File > Write Queued Blocks writes it");
  EXPECT_EQ(datatest::Bytes(fImage, (at + 5) * 512, 512), datatest::Bytes(sImage, (at + 5) * 512, 512));
}

// Closing or quitting with a block queued asks first. Cancel (the
// default, as Escape) keeps the window and its queue; Don't Write goes;
// Write puts the queue on the disk and goes, unless the queue cannot be
// written (an I/O error, a mounted volume): then the window stays.
TEST_F(DumpsTest, ClosingWithQueuedBlocksAsks) {
  const std::vector<uint8_t> original = testsupport::ReadFile(fImage);
  const UInt64 at = 40;
  enum Fault { kNone, kWriteFails, kMounted };
  const struct Case {
    bool quit;
    DialogItemIndex answer;
    Fault fault;
    bool closed, written;
  } cases[] = {
      {false, 2, kNone, false, false},     {true, 2, kNone, false, false},      {false, 1, kNone, true, false},
      {true, 1, kNone, true, false},       {false, 3, kNone, true, true},       {true, 3, kNone, true, true},
      {false, 3, kWriteFails, false, false}, {true, 3, kMounted, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.quit ? "quit" : "close") << " answer " << c.answer << " fault " << c.fault);
    testsupport::WriteFile(fImage, original);
    Open(0);
    fWindow->GoToBlock(at);
    std::vector<uint8_t> expected = original;
    const std::vector<uint8_t> edited = EditShownBlock({0, 511});
    fWindow->ObeyCommand(cmd_QXWriteBlock, nullptr);
    ASSERT_EQ(fWindow->GetContentView()->Document().GetWriter()->GetPendingCount(), 1u);
    if (c.written) std::copy(edited.begin(), edited.end(), expected.begin() + long(at * 512));
    fWindow->answers = {c.answer};
    fWindow->touchesMounted = c.fault == kMounted;
    if (c.fault == kWriteFails) gFaults.writeFrom = at * 512;
    if (c.quit) fWindow->AttemptQuitSelf(0);
    else fWindow->AllowSubRemoval(fWindow->GetWindow());
    gFaults = Faults{};
    const auto& open = QXWindow::AllWindows();
    const bool closed = std::find(open.begin(), open.end(), fWindow) == open.end();
    EXPECT_EQ(closed, c.closed);
    EXPECT_TRUE(testsupport::ReadFile(fImage) == expected);
    if (closed) {
      fWindow = nullptr;
      continue;
    }
    std::vector<SInt16> items{kQXQueueOnCloseAlertID};
    if (c.fault != kNone) items.push_back(c.fault == kMounted ? kQXMountedVolumeItem : 15);
    EXPECT_EQ(fWindow->Items(), items);
    EXPECT_EQ(fWindow->GetContentView()->Document().GetWriter()->GetPendingCount(), 1u) << "the queue is kept";
  }
}

// Write in the question a typed location asks writes the changed block
// where it was read, not at the sector typed.
TEST_F(DumpsTest, WriteBeforeATypedMoveWritesTheChangedBlock) {
  Open(0);
  fWindow->GoToBlock(3);
  EditShownBlock({0});
  auto* field = dynamic_cast<LEditField*>(fWindow->GetWindow()->FindPaneByID(kQXSectorFieldPaneID));
  ASSERT_NE(field, nullptr);
  LCommander::SwitchTarget(field);
  field->SelectAll();
  fWindow->answers = {3};
  for (const UInt8 key : {UInt8('9'), UInt8('\r')}) {
    EventRecord typed{};
    typed.what = keyDown;
    typed.message = key;
    field->HandleKeyPress(typed);
  }
  EXPECT_EQ(fWindow->Items(), std::vector<SInt16>{kQXLeaveOnMoveAlertID});
  const std::vector<QXWrite::PendingRange> queued = fWindow->GetContentView()->Document().GetWriter()->GetPendingRanges();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].blockNumber, 3u);
  EXPECT_EQ(fWindow->GetCurrentBlock(), 9u) << "then the window moves";
}

// The menu commands reach the three: Save Key Structures, Copy Blocks to
// File after the block range dialog (keys), Paste Fork after the open
// dialog.
TEST_F(DumpsTest, MenuCommandsRunTheDumps) {
  Open(0);
  SaveAs("keys");
  fWindow->ObeyCommand(cmd_QXSaveKeyStructures, nullptr);
  EXPECT_EQ(Out("keys"), Dd(fImage, 0, 64));

  // The first field starts selected; the last then shows first + 1 and
  // is emptied before the 9.
  for (const char key : std::string("5\t\b\b9\r"))
    fSession.Key(UInt8(key), key == '\t' ? 0x30 : key == '\r' ? 0x24 : key == '\b' ? 0x33 : 0);
  SaveAs("range");
  fWindow->ObeyCommand(cmd_QXCopyToFile, nullptr);
  EXPECT_EQ(Out("range").size(), 5u * 512);
  EXPECT_EQ(Out("range"), Dd(fImage, 5, 5));

  const std::vector<uint8_t> fork = Pattern(600, 4);
  Fork("fork", fork);
  NavScriptedAnswer choice;
  FSRef ref{};
  ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>((fDir / "fork").c_str()), &ref, nullptr), noErr);
  choice.items.push_back(ref);
  NavPushScriptedAnswer(choice);
  fWindow->answers = {2};
  fWindow->ObeyCommand(cmd_QXPasteFork, nullptr);
  EXPECT_EQ(fWindow->Items(), (std::vector<SInt16>{26, 33, 36, 40}));
  EXPECT_EQ(datatest::Bytes(fImage, 0, fork.size()), fork);
}

// The sample disk attached and mounted: a whole-device window refuses a
// paste into the mounted volume's blocks unless the preferences allow it,
// and offers one outside every volume.
TEST_F(DumpsTest, AWholeDeviceWindowRefusesToPasteOverAMountedVolume) {
  testsupport::ScopedPlatformRoot root;
  const testsupport::RunResult attached = testsupport::Run({datatest::kHdiutil, "attach", fImage});
  ASSERT_EQ(attached.exitCode, 0) << attached.err;
  const std::string node = attached.out.substr(0, attached.out.find('\t'));
  struct Detach {
    std::string node;
    ~Detach() { testsupport::Run({datatest::kHdiutil, "detach", node}); }
  } detach{node};
  ZBasicDeviceList* list = nullptr;
  ASSERT_EQ(CollectAllDevices(&list), noErr);
  ZBasicDevice* device = nullptr;
  ZBasicDeviceList::Iterator devices(list);
  while (ZBasicDevice* d = devices.NextValue())
    if (d->GetBSDName() != nullptr && node.ends_with(std::string("/") + d->GetBSDName())) device = d;
  ASSERT_NE(device, nullptr) << node;
  fWindow = new DumpWindow(fApp, device, 0, false);
  fWindow->FinishCreate();
  fWindow->realMountCheck = true;

  const UInt64 start = testsupport::MmlsHFSPartitions(fImage).at(0).start;
  const FSSpec spec = Fork("fork", Pattern(1000, 5));
  fWindow->GoToBlock(start + 10);
  fWindow->PasteFork(spec);
  EXPECT_EQ(fWindow->Items(), std::vector<SInt16>{14});

  fWindow->alerts.clear();
  fWindow->GoToBlock(1);
  fWindow->answers = {1};  // Cancel
  fWindow->PasteFork(spec);
  EXPECT_EQ(fWindow->Items(), std::vector<SInt16>{36}) << "the partition map lies in no volume";

  fWindow->alerts.clear();
  fWindow->mountedAllowed = true;
  fWindow->GoToBlock(start + 10);
  fWindow->answers = {1};
  fWindow->PasteFork(spec);
  EXPECT_EQ(fWindow->Items(), std::vector<SInt16>{36}) << "allowed by the preferences";
  delete fWindow;
  fWindow = nullptr;
  delete list;
}

// Output files that cannot grow (a file size limit stands in for a full
// disk): the copy and the key structures say they failed, keeping what was
// written.
TEST_F(DumpsTest, AFullOutputDiskIsReported) {
  struct FileSizeLimit {
    explicit FileSizeLimit(rlim_t bytes) {
      getrlimit(RLIMIT_FSIZE, &old);
      previous = signal(SIGXFSZ, SIG_IGN);
      rlimit limit = old;
      limit.rlim_cur = bytes;
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
      setrlimit(RLIMIT_FSIZE, &old);
      signal(SIGXFSZ, previous);
    }
    rlimit old{};
    void (*previous)(int) = nullptr;
  };
  Open(-1);
  {
    FileSizeLimit limit(40000);
    SaveAs("copy");
    fWindow->CopyRangeToFile(0, 199);
    SaveAs("small");
    fWindow->CopyRangeToFile(0, 3);
  }
  {
    FileSizeLimit limit(2000);  // the header nodes do not fit
    SaveAs("keys");
    fWindow->SaveKeyStructures();
  }
  EXPECT_EQ(fWindow->Items(), (std::vector<SInt16>{35, 33, 25}));
  EXPECT_LE(Out("copy").size(), 40000u);
  EXPECT_EQ(Out("small").size(), 4u * 512);
  EXPECT_LE(Out("keys").size(), 2000u);
}

}  // namespace
