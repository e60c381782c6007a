// The last locations a sector window left, newest first (at most six),
// behind the window's Back and Forward buttons and its history menu; and
// the Home, End, Page Up and Page Down keys of its scrolling view.
#pragma once

#include <vector>

#include "platform/ui/core/LAttachment.h"
#include "platform/ui/core/LBroadcaster.h"

class LControl;
class LPane;
class LPopupButton;
class LView;

constexpr MessageT kQXHistoryBack = FourCC("BACK");
constexpr MessageT kQXHistoryForward = FourCC("FRWD");
constexpr MessageT kQXHistoryMenu = FourCC("HIST");
constexpr PaneIDT kQXHistoryCaptionPane = FourCC("HCAP");
constexpr SInt32 kQXHistoryLimit = 6;

class QXHistory : public LListener {
 public:
  QXHistory() = default;
  ~QXHistory() override;
  QXHistory(const QXHistory&) = delete;
  QXHistory& operator=(const QXHistory&) = delete;

  // Before a move that does not come from the history's controls.
  virtual void Record(UInt64 location);
  // After every move.
  virtual void Visit(UInt64 location);
  virtual void Clear();
  virtual void Step(bool backwards);
  virtual void GoToEntry(SInt32 index);
  // The entries Back and Forward would go to, or null.
  virtual const UInt64* PeekBack();
  virtual const UInt64* PeekForward();
  virtual SInt32 Count() { return SInt32(fEntries.size()); }
  // 1-based, newest first; 0 when absent.
  virtual SInt32 IndexOf(UInt64 location);
  virtual void SelectMenuItem(SInt32 index);
  virtual void RebuildMenu();
  // Finds the window's 'HCAP', 'FRWD', 'BACK' and 'HIST' panes (throws
  // 'nilP' for a missing one), listens to the three controls and disables
  // them.
  virtual void AttachControls(LView* window);
  virtual void UpdateControls();
  // The window moves there.
  virtual void GoToLocation(UInt64 location) = 0;
  virtual void HandleControlMessage(MessageT message, void* parameter);

  void ListenToMessage(MessageT message, void* parameter) override { HandleControlMessage(message, parameter); }
  SInt32 GetCurrentIndex() const { return fCurrentIndex; }
  UInt64 GetCurrentLocation() const { return fCurrentLocation; }
  const std::vector<UInt64>& GetEntries() const { return fEntries; }

 protected:
  std::vector<UInt64> fEntries;  // newest first
  SInt32 fCurrentIndex = 0;
  UInt64 fCurrentLocation = 0;
  LPopupButton* fMenu = nullptr;
  LControl* fForward = nullptr;
  LControl* fBack = nullptr;
  LPane* fCaption = nullptr;
};

// Home, End, Page Up and Page Down scroll the view; the host then handles
// the key as well.
class QXHexwrightWindowNavAttach : public LAttachment {
 public:
  explicit QXHexwrightWindowNavAttach(LView* view);

 protected:
  void ExecuteSelf(MessageT message, void* ioParam) override;

 private:
  LView* fView;
};
