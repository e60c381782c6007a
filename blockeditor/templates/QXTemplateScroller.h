// The scroller of the template view: its vertical bar scrolls the
// template's image, and its horizontal bar is the sector bar, which stands
// for the position of the shown sector on the device. A 64-bit sector
// number is scaled onto the control's 15-bit range.
#pragma once

#include "platform/ui/core/LAttachment.h"
#include "platform/ui/core/LScrollerView.h"
#include "ui/ZAcceleratingScroller.h"

// What the sector bar asks of the view that shows the blocks (pane 1002 of
// the window): the sector its field names, a move, and where it stands.
class QXSectorBarClient {
 public:
  virtual ~QXSectorBarClient() = default;
  // The sector the view's sector field holds.
  virtual UInt64 GetSectorFieldValue() const = 0;
  // Moves the view to the sector; false when it did not move (the user
  // kept a changed block, or the sector lies past the end).
  virtual Boolean GoToBlock(UInt64 sector, Boolean quiet) = 0;
  // The sector it shows.
  virtual UInt64 GetLastSector() const = 0;
};

constexpr PaneIDT kTemplateViewPaneID = 1002;
constexpr PaneIDT kSectorBarPaneID = -3;

class QXTemplateHScroller : public LScrollBar {
 public:
  explicit QXTemplateHScroller(LStream* stream);
  explicit QXTemplateHScroller(const SPaneInfo& info);

  void SetPageStep(SInt32 sectors) { fPageStep = sectors; }
  SInt32 GetPageStep() const { return fPageStep; }
  // Pane 1002 of the window that holds the bar, when it answers the bar.
  virtual QXSectorBarClient* GetTemplateView() const;
  // Above 0x7FFF the bar is scaled: the smallest scale that brings every
  // sector below the maximum onto the control.
  virtual void SetMaxValue64(UInt64 maximum);
  virtual void SetValue64(UInt64 sector);
  virtual void StepBackSectors(UInt64 n);
  virtual void StepForwardSectors(UInt64 n);
  virtual void StepBackPages(UInt64 n);
  virtual void StepForwardPages(UInt64 n);
  void DoTrackAction(SInt16 part, SInt32 value) override;

  Boolean IsScaled() const { return fScaled; }
  UInt64 GetScale() const { return fScale; }
  UInt64 GetMaxValue64() const { return fMaximum; }
  // The sector a control value stands for.
  UInt64 SectorOfValue(SInt32 value) const;
  // For tests and tools: the view asked, instead of pane 1002.
  void SetClient(QXSectorBarClient* client) { fClient = client; }

 private:
  void Move(UInt64 sector);

  SInt32 fPageStep = 0;
  Boolean fScaled = false;
  UInt64 fScale = 1;
  UInt64 fMaximum = 0;
  SInt32 fLastThumb = 0;
  QXSectorBarClient* fClient = nullptr;
};

// The vertical bar's settings for a view with scroll unit u, scroll
// position v, image height H in a frame of height F.
struct QXTemplateScrollRange {
  SInt32 maximum = 0;
  SInt32 value = 0;
  SInt32 pageSize = 0;
};
QXTemplateScrollRange TemplateScrollRange(SInt32 unit, SInt32 position, SInt32 imageHeight, SInt32 frameHeight);

// Stream data ('QXts'): the accelerating scroller's. A horizontal bar asked
// for becomes the sector bar.
class QXTemplateScroller : public ZAcceleratingScroller {
 public:
  static constexpr ClassIDT class_ID = FourCC("QXts");

  explicit QXTemplateScroller(LStream* stream);

  virtual void MakeSectorBar(SInt16 leftIndent, SInt16 rightIndent);
  QXTemplateHScroller* GetSectorBar() const { return fSectorBar; }
  void AdjustScrollBars() override;
  void DrawSelf() override;
  void ActivateSelf() override { RefreshFrameEdges(); }
  void DeactivateSelf() override { RefreshFrameEdges(); }
  void RemoveSubPane(LPane* sub) override;

 private:
  // The frame takes the active or inactive grey: only its edges are drawn again.
  void RefreshFrameEdges();
  QXTemplateHScroller* fSectorBar = nullptr;
};

// An attachment to mouse-downs that always lets its host take the click.
class QXClickAttachment : public LAttachment {
 public:
  explicit QXClickAttachment(SInt32 value);
  SInt32 GetValue() const { return fValue; }

 protected:
  void ExecuteSelf(MessageT message, void* ioParam) override;

 private:
  SInt32 fValue = 0;
};
