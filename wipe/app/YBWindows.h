// The program's windows that exist before its wipe commands do: the base of
// its dialogs, the progress window every wipe shows, and the main window
// (its wipe buttons stay disabled until their commands exist).
#pragma once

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
enum : PaneIDT {
  kYBProgressBarPane = 2,
  kYBProgressItemTextPane = 3,
  kYBProgressItemCountPane = 4,
  kYBCancelButtonPane = 5,
};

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
  // The cancel key's simulated click on Cancel.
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
  YBProgressWindow* fWindow;
  UInt32 fItemCount = 0;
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
};

// The wipe commands: each asks, confirms and sends the program its wipe
// event; a cancel or a refused authorization ends it without a word.
void WipeItemCommand();
void WipeFreeSpaceCommand();
void WipeDiskCommand();
// Items handed over at launch are confirmed through these dialogs.
void InstallDragWipeConfirmation();

// The program's icon families ('SysD', 'AppD', 'WFil', 'WDsk', 'WFre',
// 'Note', 'Nerd', 'WFol', 'WFoF') from its .icns files, under its creator.
constexpr OSType kYBCreator = FourCC("HybX");
void RegisterWipeIcons();

// The engine's progress windows come from here.
OSErr MakeProgressWindow(YBObject* object, bool freeSpace, WipeProgress** outWindow);
