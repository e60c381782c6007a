// The program's windows: the base of its dialogs, the progress window every
// wipe shows, and the main window with its wipe buttons.
#pragma once

#include <initializer_list>
#include <string>

#include "platform/ui/core/LControl.h"
#include "ui/ZDialogBox.h"
#include "ui/ZWindow.h"
#include "wipe/engine/WipeProgress.h"

class YBObject;

// Class IDs and layouts.
constexpr ClassIDT kYBWindowClassID = FourCC("YBwn");
constexpr ClassIDT kYBProgressWindowClassID = FourCC("PWin");
constexpr ResIDT kYBProgressLayoutID = 130;
constexpr ResIDT kYBFolderProgressLayoutID = 131;
constexpr SInt16 kYBProgressCaptionsID = 130;  // 1 file, 2 free space, 3 volume, 4 device
// 1 pass, 2 bytes written, 3 share done; 4 and 5 a stopped wipe (with and
// without a pass).
constexpr SInt16 kYBProgressTextsID = 131;
enum : PaneIDT {
  kYBProgressBarPane = 2,
  kYBProgressItemTextPane = 3,
  kYBProgressItemCountPane = 4,
  kYBCancelButtonPane = 5,
  kYBProgressStatusPane = 6,
  kYBProgressItemCaptionPane = 10,
  kYBMainNotePane = 12,
};
// The progress line is written again at most this often (ticks), so that
// it moves at least twice a second while a wipe runs.
constexpr UInt32 kYBStatusInterval = 20;

// A string-list item with "^0", "^1"... replaced by the values (text as it
// is shown: Mac OS Roman).
std::string FillTextItem(SInt16 listID, SInt16 item, std::initializer_list<std::string> values);
// The progress line: the pass (when the wipe tells one), the bytes written
// and the share done, apart by three spaces.
std::string ProgressStatusText(const WipeProgress& progress);
// What a wipe of the named item that was stopped had done.
std::string WipeStoppedText(ConstStr255Param itemName, const WipeProgress& progress);

// The base of the program's dialogs. Its place is kept in the preferences
// as 'Wrct' under its layout's ID, except for a window of variant code 1
// (a fixed dialog frame).
class YBDialogBox : public ZDialogBox {
 public:
  using ZDialogBox::ZDialogBox;
  void SaveWindowState(ResIDT windID, const UInt8* block, UInt32 size) override;
  Boolean LoadWindowState(ResIDT windID, UInt8* outBlock, UInt32& ioSize) override;

 protected:
  bool KeepsWindowState();
};

// The progress window of one wipe: its bar, item text and item count. The
// wipe sees it through YBWipeProgress.
class YBProgressWindow : public YBDialogBox {
 public:
  explicit YBProgressWindow(LStream* stream);

  void SetObject(YBObject* object) { fObject = object; }
  YBObject* GetObject() const { return fObject; }
  void ShowBar(UInt32 value, UInt32 maximum);
  void ShowItemText(ConstStr255Param text);
  void ShowItemText(const HFSUniStr255& text);
  void ShowItemCount(UInt32 count);
  // A wipe of a volume or a device counts no items: the count is not shown.
  void HideItemCount();
  void ShowStatus(const std::string& text);
  // The cancel key's simulated click on Stop.
  void ClickCancel();

  // Cancel (the button, Escape or Command-period) marks the object
  // cancelled and records a cancel event; the window stays until the
  // wipe ends.
  void OnCancel() override;
  void OnOK() override {}

 private:
  YBObject* fObject = nullptr;
};

// The progress operations over a progress window, which it owns. Its check
// takes events at most every 30 ticks: the cancel key clicks Cancel, other
// events are handled as during modal dialogs, and a queued task of a
// higher priority runs after each.
class YBWipeProgress : public WipeProgress {
 public:
  explicit YBWipeProgress(YBProgressWindow* window) : fWindow(window) {}
  ~YBWipeProgress() override;

  OSErr Check() override;
  UInt32 GetItemCount() override { return fItemCount; }
  OSErr SetItemCount(UInt32 count) override;
  OSErr SetItemText(ConstStr255Param text) override;
  OSErr SetItemText(const HFSUniStr255& text) override;
  YBProgressWindow* GetWindow() const { return fWindow; }

  // The tick of the last event pass (all progress windows share it).
  static void ResetCheckTick();

 protected:
  void ShowBar(UInt32 value, UInt32 maximum) override { fWindow->ShowBar(value, maximum); }

 private:
  // The progress line again when kYBStatusInterval ticks have passed (or
  // `now`) and it reads otherwise.
  void ShowStatus(bool now);

  YBProgressWindow* fWindow;
  UInt32 fItemCount = 0;
  UInt32 fStatusTick = 0;
  std::string fShownStatus;
};

// The main window: placed from 'Wrct' 128 of the preferences when there is
// one. Its four buttons and the menu commands of the same numbers run the
// wipe commands while it is in front.
class YBWindow : public ZWindow, public LListener {
 public:
  explicit YBWindow(LStream* stream);
  ~YBWindow() override;
  void FinishCreateSelf() override;
  Boolean ObeyCommand(CommandT command, void* ioParam) override;
  void FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                         StringPtr outName) override;
  void ListenToMessage(MessageT message, void* ioParam) override;
  // Closing it quits the program.
  void AttemptClose() override;
  // The placement is 'Wrct' 128 of the preferences.
  void SaveWindowState(ResIDT windID, const UInt8* block, UInt32 size) override;
  Boolean LoadWindowState(ResIDT windID, UInt8* outBlock, UInt32& ioSize) override;
  // The line below the buttons: how the last wipe that was stopped ended.
  void ShowNote(const std::string& text);
};

// The wipe commands: each asks, confirms and sends the program its wipe
// event; a cancel or a refused authorization ends it without a word.
void WipeItemCommand();
void WipeFreeSpaceCommand();
void WipeDiskCommand();
// Items handed over at launch are confirmed through these dialogs.
void InstallDragWipeConfirmation();
// Queues the offers to finish each whole-volume wipe a program that died
// left unfinished; each one the user takes (Finish, once authorised) is
// queued as a wipe task. Apple events are answered while an offer is up.
void OfferUnfinishedWipes();

// The program's icon families ('SysD', 'AppD', 'WFil', 'WDsk', 'WFre',
// 'Note', 'Nerd', 'WFol', 'WFoF') from its .icns files, under its creator.
constexpr OSType kYBCreator = FourCC("HybX");
void RegisterWipeIcons();

// The engine's progress windows come from here.
OSErr MakeProgressWindow(YBObject* object, bool freeSpace, WipeProgress** outWindow);
