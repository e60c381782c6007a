// Stop in the progress window of the Find dialog, pressed by the keyboard
// while a search reads a store whose reads take time (ticks of the test's
// clock): the search ends early, shows nothing, forgets the stop, and a
// stopped Find Again leaves Find Again enabled.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "blockeditor/base/QXEditorUtilities.h"
#include "blockeditor/base/tests/EditorTestResources.h"
#include "blockeditor/data/QXEditorIO.h"
#include "blockeditor/search/QXBlockIterator.h"
#include "blockeditor/search/QXSearch.h"
#include "blockeditor/search/QXSearchDialogBox.h"
#include "blockeditor/search/QXSearchable.h"
#include "blockeditor/search/tests/SearchHitWindow.h"
#include "platform/ui/core/Dialogs.h"
#include "platform/ui/core/LApplication.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "storage/io/ZIO.h"
#include "ui/TextClasses.h"
#include "ui/ToolkitClasses.h"

namespace {

// What every copy of a slow store shares: the bytes put into it, the
// reads made, and what to do on a given read.
struct SlowStoreState {
  UInt64 length = 0;
  std::string marker;
  UInt64 markerAt = 0;
  UInt64 bytesRead = 0;
  std::function<void()> onRead;
};

// A store of zeros but for one marker whose every read runs the hook
// (which advances the clock and types the keys a user would).
class SlowStore : public ZIO {
 public:
  explicit SlowStore(std::shared_ptr<SlowStoreState> state) : fState(std::move(state)) {}
  UInt64 GetLength() override { return fState->length; }
  OSErr SetLength(UInt64) override { return kIOErrFixedLength; }
  OSErr Read(void* buffer, UInt32 count, UInt32* outCount) override {
    Report(outCount, 0);
    if (count == 0) return noErr;
    if (fPosition >= fState->length) return eofErr;
    if (fState->onRead) fState->onRead();
    const UInt32 n = UInt32(std::min<UInt64>(count, fState->length - fPosition));
    auto* bytes = static_cast<UInt8*>(buffer);
    std::memset(bytes, 0, n);
    const SlowStoreState& s = *fState;
    for (size_t i = 0; i < s.marker.size(); ++i)
      if (s.markerAt + i >= fPosition && s.markerAt + i < fPosition + n)
        bytes[s.markerAt + i - fPosition] = UInt8(s.marker[i]);
    fPosition += n;
    fState->bytesRead += n;
    Report(outCount, n);
    return n == count ? noErr : eofErr;
  }
  OSErr Write(const void*, UInt32, UInt32* outCount) override {
    Report(outCount, 0);
    return wPrErr;
  }

 protected:
  ZIO* NewCopy() override { return new SlowStore(fState); }

 private:
  std::shared_ptr<SlowStoreState> fState;
};

constexpr UInt64 kLength = UInt64(64) << 20;

class SearchStop : public ::testing::Test {
 protected:
  void SetUp() override {
    fSession.UseResources(editortest::ProgramResourceText());
    fSession.MakeApplication();
    RegisterToolkitClasses();
    RegisterAllTextClasses();
    InstallBlockIteratorMakers();
    ResetYieldDeadline();
    SetModalDialogShownHook([this](DialogRef d) { fAlerts.push_back(DialogText(d)); });
    fState->length = kLength;
    fState->marker = "needle";
    fState->markerAt = 3 * 512 + 20;
    fStore = new SlowStore(fState);
    fView = std::make_unique<QXLogicalDiskIO>(fStore);
    fWindow.SetIO(fView.get());
    fWindow.commander = LApplication::GetApplication();
  }
  void TearDown() override {
    SetModalDialogShownHook(nullptr);
    fWindow.ReleaseSearch();
    fView.reset();
    fStore->Release();
  }

  bool Enabled(SInt32 command) {
    Boolean enabled = false, usesMark = false;
    UInt16 mark = 0;
    Str255 name;
    fWindow.FindCommandStatus(command, enabled, usesMark, mark, name);
    return enabled;
  }

  // Find with the text typed into the dialog.
  void Find(const std::string& text) {
    fWindow.ObeyCommand(kQXCmdFind);
    QXSearchDialogBox* dialog = fWindow.GetSearchDialog();
    ASSERT_NE(dialog, nullptr);
    Str255 typed;
    typed[0] = UInt8(text.size());
    std::memcpy(typed + 1, text.data(), text.size());
    dialog->GetWindow()->FindPaneByID(kQXPaneText)->SetDescriptor(typed);
    dialog->ObeyCommand(900, nullptr);
  }

  // From the next read on, every read takes a second; the second such read
  // finds Escape typed in the progress window.
  void PressStopDuringTheSearch() {
    fReadsSeen = 0;
    fState->onRead = [this] {
      ++fReadsSeen;
      fSession.AdvanceTicks(61);
      if (fReadsSeen == 2) {
        QXSearchDialogBox* dialog = fWindow.GetSearchDialog();
        fProgressShownAtStop = dialog != nullptr && dialog->GetProgressWindow()->IsVisible();
        fSession.Key(0x1B, 0x35);
      }
    };
  }

  uitest::Session fSession;
  std::shared_ptr<SlowStoreState> fState = std::make_shared<SlowStoreState>();
  SlowStore* fStore = nullptr;
  std::unique_ptr<QXLogicalDiskIO> fView;
  searchtest::HitWindow fWindow;
  std::vector<std::string> fAlerts;
  int fReadsSeen = 0;
  bool fProgressShownAtStop = false;
};

// A Find stopped before its hit shows nothing, rings no bell, puts up no
// alert and leaves the window's search without a result.
TEST_F(SearchStop, StopEndsAFindAndShowsNothing) {
  fState->markerAt = kLength - 512 + 100;  // the last sector: read last
  PressStopDuringTheSearch();
  const UInt32 beeps = fSession.Beeps();
  Find("needle");
  QXSearchDialogBox* dialog = fWindow.GetSearchDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(fProgressShownAtStop) << "the progress window is up while the search reads";
  EXPECT_FALSE(dialog->GetProgressWindow()->IsVisible());
  EXPECT_TRUE(fWindow.hits.empty());
  EXPECT_LT(fState->bytesRead, kLength) << "stopped before the end";
  EXPECT_EQ(fSession.Beeps(), beeps);
  EXPECT_TRUE(fAlerts.empty()) << fAlerts.front();
  ASSERT_NE(fWindow.GetSearch(), nullptr);
  EXPECT_FALSE(fWindow.GetSearch()->IsCancelled()) << "the report forgets the stop";
  EXPECT_FALSE(Enabled(kQXCmdFindAgain)) << "nothing was found to go on from";
  EXPECT_TRUE(Enabled(kQXCmdFind));
}

// Find shows the hit; a Find Again stopped on its way keeps that hit, so
// Find Again stays enabled and, run to the end, rings the bell once.
TEST_F(SearchStop, AStoppedFindAgainKeepsFindAgain) {
  Find("needle");
  ASSERT_EQ(fWindow.hits, (std::vector<std::pair<UInt64, UInt32>>{{3, 20}}));
  ASSERT_TRUE(Enabled(kQXCmdFindAgain));
  PressStopDuringTheSearch();
  fState->bytesRead = 0;
  const UInt32 beeps = fSession.Beeps();
  fWindow.ObeyCommand(kQXCmdFindAgain);
  EXPECT_TRUE(fProgressShownAtStop);
  EXPECT_LT(fState->bytesRead, kLength - 4 * 512) << "stopped before the end";
  EXPECT_EQ(fWindow.hits.size(), 1u);
  EXPECT_EQ(fSession.Beeps(), beeps);
  EXPECT_TRUE(fAlerts.empty());
  EXPECT_FALSE(fWindow.GetSearch()->IsCancelled());
  EXPECT_TRUE(Enabled(kQXCmdFindAgain));

  // Not stopped, Find Again reads on to the end: the bell and the alert.
  fState->onRead = nullptr;
  fWindow.ObeyCommand(kQXCmdFindAgain);
  EXPECT_EQ(fWindow.hits.size(), 1u);
  EXPECT_EQ(fSession.Beeps(), beeps + 1);
  EXPECT_EQ(fAlerts.size(), 1u);
  EXPECT_FALSE(Enabled(kQXCmdFindAgain));
}

}  // namespace
