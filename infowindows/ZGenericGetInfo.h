// The common base of the information windows (files, applications, folders,
// volume roots, devices). It keeps the item's name, knows whether the user
// changed anything, offers Save (command 5) while changed, asks before a
// changed window closes or the program quits, and staggers the windows on
// the screen. The concrete windows register their own class IDs, load the
// item (LoadItem, or their device loaders) and write the edits back
// (SaveChanges); every pane here is looked up by ID and may be missing.
//
// Change tracking: any pane that broadcasts 'InfC' to the window marks it
// changed. Loading runs with listening off (StLoadingInfo), so filling the
// panes marks nothing.
#pragma once

#include "platform/files/FilesTypes.h"
#include "platform/ui/canvas/IconServices.h"
#include "platform/ui/core/LBroadcaster.h"
#include "ui/ZDialogBox.h"

class LControl;
class LStream;
class ZMLTEPane;
class ZEditField;
class ZNewIconRefPane;

// The common panes.
enum : PaneIDT {
  kInfoIconPaneID = 8000,
  kInfoNamePaneID = 8001,
  kInfoKindPaneID = 8002,
  kInfoSizePaneID = 8003,
  kInfoCreatedPaneID = 8004,
  kInfoModifiedPaneID = 8005,
  kInfoCustomIconBoxID = 8006,
  kInfoNameLockedBoxID = 8007,
  kInfoSecondSizePaneID = 8010,
};

// Sent by edited panes to their window, and by a window after a file or
// folder was saved (parameter: its FSSpec).
constexpr MessageT msg_InfoChanged = FourCC("InfC");
// Sent after a volume was saved (parameter: the volume reference number).
constexpr MessageT msg_InfoVolumeSaved = 8060;
constexpr CommandT cmd_InfoSave = 5;

// The Finder flags of the common check boxes.
constexpr UInt16 kInfoCustomIconFlag = 0x0400;
constexpr UInt16 kInfoNameLockedFlag = 0x1000;

// The windows' texts (string list 25248).
constexpr SInt16 kInfoStringsID = 25248;
enum : SInt16 {
  kInfoStrHFS = 1,
  kInfoStrHFSPlus = 2,
  kInfoStrControlPanelKind = 4,
  kInfoStrExtensionKind = 5,
  kInfoStrOtherKind = 6,
  kInfoStrYes = 7,
  kInfoStrNo = 8,
  kInfoStrCapacityJoin1 = 9,
  kInfoStrCapacityJoin2 = 10,
  kInfoStrCapacityUnreadable = 11,
  kInfoStrNone = 13,
  kInfoStrWhereFromVolume = 14,
  kInfoStrWhereFromServer = 15,
  kInfoStrSaveQuestion = 16,
  kInfoStrRenameFailed = 17,
  kInfoStrSaveFailed = 18,
};

// Thrown by a changed window's close request when the user did not let it
// close. It has no base on purpose: nothing that catches standard
// exceptions takes it for an error.
class ZRefusedClose {
 public:
  virtual ~ZRefusedClose();
  virtual const char* what() const;  // "Get Info refused close"
};

class ZGenericGetInfo : public ZDialogBox, public LBroadcaster {
 public:
  explicit ZGenericGetInfo(LStream* stream);
  ~ZGenericGetInfo() override;

  // Operations of their own, in this order; the concrete windows append.
  // Fills the window from the item; the base has none.
  virtual void LoadItem(const FSSpec& spec);
  // True when the program may quit: at once when unchanged; 'ask ' asks,
  // 'yes ' and 'save' save, any other option quits without saving. A true
  // answer clears the changed flag.
  Boolean AttemptQuitSelf(SInt32 saveOption) override;
  virtual const HFSUniStr255& GetItemName() const;
  // Writes the edits back; true on success. The base has nothing to save.
  virtual Boolean SaveChanges();
  // The FSSpec of the file or folder shown; the base shows none (zeros).
  virtual void GetItemFSSpec(FSSpec& specOut) const;

  // Class library operations.
  void FinishCreateSelf() override;
  Boolean ObeyCommand(CommandT command, void* ioParam) override;
  void FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                         StringPtr outName) override;
  // A changed window asks first; throws ZRefusedClose when it may not close.
  void AttemptClose() override;
  void ListenToMessage(MessageT message, void* ioParam) override;
  // Closes by the close box; a refused close ends there.
  void HandleClick(const EventRecord& event, WindowPartCode part) override;

  // The save question (string 16 with the item's name, three buttons):
  // true when the window may close (saved, or not to be saved).
  virtual Boolean ConfirmSave();

  Boolean IsChanged() const { return fChanged; }
  void SetChanged(Boolean changed) { fChanged = changed; }

  // Setters for the concrete windows; each does nothing when its pane is
  // missing.
  void SetIcon(IconRef icon);
  // The item's name into the name field and the kept name.
  void SetName(const FSSpec& spec);
  void SetName(const HFSUniStr255& name);
  // The name field's text (at most 255 units); empty without the field.
  void GetNameField(HFSUniStr255& nameOut) const;
  void SetKind(ConstStringPtr kind);
  // FormatByteSize text followed by the text the pane shows from its layout.
  void SetSize(UInt64 bytes);
  void SetSecondSize(UInt64 bytes);
  void SetSizeText(ConstStringPtr text);
  // Seconds since 1904: abbreviated date, a space, the time with seconds.
  void SetCreationDate(UInt32 seconds);
  void SetModificationDate(UInt32 seconds);
  void SetCustomIcon(Boolean on);
  Boolean GetCustomIcon() const;
  void SetNameLocked(Boolean on);
  Boolean GetNameLocked() const;

  // Listening off for the lifetime of the loader, back to what it was:
  // filling the panes marks nothing changed. OpenFileInfoWindow loads
  // under one; loaders of other kinds take one themselves.
  class StLoadingInfo {
   public:
    explicit StLoadingInfo(ZGenericGetInfo* window);
    ~StLoadingInfo();
    StLoadingInfo(const StLoadingInfo&) = delete;
    StLoadingInfo& operator=(const StLoadingInfo&) = delete;

   private:
    ZGenericGetInfo* fWindow;
    bool fWasListening;
  };

  // The process-wide counters.
  static SInt16 GetOpenWindowCount() { return sOpenWindows; }
  static SInt16 GetStaggerCount() { return sStaggerCount; }

  // The common panes (null when the layout has none).
  ZNewIconRefPane* GetIconPane() const { return fIconPane; }
  ZMLTEPane* GetNamePane() const { return fNamePane; }
  ZEditField* GetNameEditField() const { return fNameField; }

 protected:
  // Tell the listeners that a file or folder, or a volume, was saved.
  void BroadcastItemSaved(const FSSpec& spec);
  void BroadcastVolumeSaved(FSVolumeRefNum vRefNum);
  // Moves the window by the stagger counter and counts it among the open
  // ones: pair n/2 (mod 16) goes 24 px right and 32 px down per step, odd
  // windows half the main screen's width further right.
  void Stagger();
  // Text into a text pane by ID (nothing when missing).
  void SetPaneText(PaneIDT paneID, ConstStringPtr text);

  HFSUniStr255 fItemName{};
  Boolean fChanged = false;
  ZNewIconRefPane* fIconPane = nullptr;
  ZMLTEPane* fNamePane = nullptr;
  ZEditField* fNameField = nullptr;  // a layout's plain name field instead
  LPane* fKindPane = nullptr;
  LPane* fSizePane = nullptr;
  LPane* fSecondSizePane = nullptr;
  LPane* fCreatedPane = nullptr;
  LPane* fModifiedPane = nullptr;
  LControl* fCustomIconBox = nullptr;
  LControl* fNameLockedBox = nullptr;

 private:
  void SetSizePane(LPane* pane, ConstStringPtr suffix, UInt64 bytes);
  void SetDatePane(LPane* pane, UInt32 seconds);
  // The save of the first button: validate the current field, then save.
  Boolean ValidateAndSave();

  // The size panes' texts from the layout.
  Str255 fSizeSuffix{};
  Str255 fSecondSizeSuffix{};
  // Counted among the open windows (finished).
  bool fCounted = false;

  static SInt16 sOpenWindows;
  static SInt16 sStaggerCount;
};
