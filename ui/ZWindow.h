// The base of every window and dialog of the suite's programs. On top of the
// class library's window it keeps the window's placement (captured when it
// closes, applied when it is built, if the saved place is really on the
// screens), lets its contents follow activation (enabling deferred to the
// next update while one is pending), redraws on activation when its theme
// background differs between the states, erases its background around the
// panes registered as clip panes, stores its placement when it closes, and
// tells its attachments when its activation or title changes.
//
// Built from layouts by class ID 'Zwnd': the window data, then two flag
// bytes (record select, contents follow activation). The 'WIND' ID is read
// again from the head of the raw layout (ReadWindowResourceID).
//
// Programs keep the placement by overriding SaveWindowState and
// LoadWindowState, storing the block as the preferences item 'Wrct' whose
// ID is the window resource ID.
#pragma once

#include <cstddef>

#include "foundation/ZGenericPtrArray.h"
#include "platform/ui/core/LWindow.h"

class LStream;

constexpr ClassIDT kZWindowClassID = FourCC("Zwnd");

// Attachment messages of a window (parameter nil).
enum : MessageT {
  msg_WindowActivationChanged = 24051,
  msg_WindowTitleChanged = 24052,
};

// A saved placement: at most this many bytes, big-endian; the window writes
// the content rectangle in the first 8 (top, left, bottom, right, global).
constexpr UInt32 kMaxWindowStateSize = 128;
constexpr UInt32 kWindowStateRectSize = 8;
// The preferences item type programs keep the block as.
constexpr ResType kWindowStatePrefType = FourCC("Wrct");

// The title band above the content that the placement test wants a
// quarter of on the screens.
constexpr SInt16 kWindowTitleBandHeight = 20;

// What a window is made from when it is built directly.
struct SWindowInfo {
  ResIDT windID = 0;  // its 'WIND'
  SInt32 layer = windLayer_Regular;
  UInt32 attributes = 0;
  SDimension16 minSize{0, 0};
  SDimension16 maxSize{32767, 32767};
  LCommander* superCommander = nullptr;
};

class ZWindow : public LWindow {
 public:
  ZWindow(const SWindowInfo& info, Boolean recordSelect, Boolean contentsFollowActivation);
  ZWindow(ResIDT windID, UInt32 attributes, LCommander* superCommander, Boolean recordSelect,
          Boolean contentsFollowActivation);
  explicit ZWindow(LStream* stream);
  ~ZWindow() override;

  // Class library operations.
  void FinishCreate() override;
  void SetDescriptor(ConstStringPtr title) override;
  void SetCFDescriptor(CFStringRef title) override;
  void Deactivate() override;
  void UpdatePort() override;
  void Draw(RgnHandle updateRgn) override;
  void DrawSelf() override;
  void ActivateSelf() override;
  void Select() override;
  void AttemptClose() override;
  void DoClose() override;

  // Reads the saved state (LoadWindowState) and applies it.
  virtual void RestoreWindowState();
  // Erases the region (port coordinates; nil: the port's visible region)
  // less the frames of the clip panes, screen by screen.
  virtual void EraseBackground(RgnHandle region);
  // Stores the state, records 'core'/'clos', deletes the window.
  virtual void FinishAttemptClose();
  // Stores the state and deletes the window.
  virtual void FinishDoClose();
  // The content rectangle in the first 8 bytes; `outSize` 8. `outBlock`
  // holds at least kMaxWindowStateSize bytes.
  virtual void CaptureWindowState(UInt8* outBlock, UInt32& outSize);
  // Keeps the block for the window resource ID; the base keeps nothing.
  virtual void SaveWindowState(ResIDT windID, const UInt8* block, UInt32 size);
  // Fetches a kept block of at most `ioSize` bytes; the base has none.
  virtual Boolean LoadWindowState(ResIDT windID, UInt8* outBlock, UInt32& ioSize);
  // Moves (and, when it may, sizes) the window to the saved rectangle when
  // enough of it is on the screens.
  virtual void ApplyWindowState(const UInt8* block, UInt32 size);

  // Panes whose frames the background erase leaves out (not owned).
  void AddClipPane(LPane* pane);
  void RemoveClipPane(LPane* pane);
  // A non-movable modal kind ('WIND' definition ID 1, 2, 3, 1040, 1041,
  // 1042 or 1044 on a modal window): no saved placement applies.
  Boolean IsFixedModalKind();
  // Captures the state and saves it, for windows with a 'WIND' ID.
  void StoreWindowState();

  ResIDT GetWindowResourceID() const { return fWindowResID; }
  Boolean GetRecordSelect() const { return fRecordSelect; }
  void SetRecordSelect(Boolean recordSelect) { fRecordSelect = recordSelect; }
  Boolean GetContentsFollowActivation() const { return fContentsFollowActivation; }
  void SetContentsFollowActivation(Boolean follow) { fContentsFollowActivation = follow; }
  Boolean IsEnablePending() const { return fEnablePending; }
  Boolean GetThemeRedraw() const { return fThemeRedraw; }
  // The registered clip panes, in order.
  UInt32 CountClipPanes() const;
  LPane* GetClipPane(UInt32 index) const;

 protected:
  ResIDT fWindowResID = 0;

 private:
  void InitZWindow(Boolean recordSelect, Boolean contentsFollowActivation);
  RgnHandle MakeClipPanesRegion() const;

  ZGenericPtrArray<LPane*>* fClipPanes = nullptr;
  Boolean fRecordSelect = false;
  Boolean fContentsFollowActivation = false;
  Boolean fEnablePending = false;
  UInt8 fFixedModalKind = 2;  // 2 not yet known, 1 yes, 0 no
  Boolean fThemeRedraw = false;
  Boolean fUpdateErase = false;  // the erase-on-update attribute, during UpdatePort
};

// The 'WIND' ID at the head of a raw layout stream: version 2, an optional
// 'dopl' and an optional 'user' record (in either order), then an 'objd'
// record of at least 30 bytes whose data
// starts with the ID. 0 when the head is anything else. The stream's
// position is left where it was.
ResIDT ReadWindowResourceID(LStream& stream);
ResIDT ReadWindowResourceID(const UInt8* layout, size_t size);

// Whether the content rectangle is placed well enough on the active screens:
// a quarter of its title band and a quarter of its content on them (the main
// screen's menu bar not counting).
Boolean WindowPlacementIsVisible(const Rect& content);

// Sets a window's record select flag while it lives (nothing without a window).
class StWindowRecordSelect {
 public:
  StWindowRecordSelect(ZWindow* window, Boolean recordSelect);
  ~StWindowRecordSelect();
  StWindowRecordSelect(const StWindowRecordSelect&) = delete;
  StWindowRecordSelect& operator=(const StWindowRecordSelect&) = delete;

 private:
  ZWindow* fWindow;
  Boolean fSaved = false;
};

// Makes a resource file current while it lives (none for -1) and the one
// that was current again when it goes.
class StCurrentResFile {
 public:
  explicit StCurrentResFile(SInt16 refNum);
  ~StCurrentResFile();
  StCurrentResFile(const StCurrentResFile&) = delete;
  StCurrentResFile& operator=(const StCurrentResFile&) = delete;

 private:
  SInt16 fSaved;
};
