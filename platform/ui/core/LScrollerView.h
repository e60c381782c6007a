// Scroll bars and the scroller view that scrolls another view with them.
//
// A scroll bar's arrows and pages broadcast msg_ScrollBarAction at every
// step while pressed (ioParam: SScrollBarAction*); a thumb moved broadcasts
// msg_ControlClicked (203, ioParam: the bar) when the button goes up, or
// msg_ScrollBarAction with the thumb part at every step when live.
//
// The scroller view ('sclv') holds up to two bars along its bottom and
// right edges (an indent below 0 leaves that bar out) and the view it
// scrolls (found by pane ID when built). Bar values count scroll units of
// the scrolling view's image: 0 at its top (left) edge, up to the units
// the image is longer than the frame. Arrows move one unit, pages the
// frame's length less one unit (at least one unit); scrolling is pinned
// to the image's edges.
#pragma once

#include "platform/ui/core/LControl.h"
#include "platform/ui/core/LView.h"

class LScrollBar;

struct SScrollBarAction {
  LScrollBar* scrollBar;
  SInt16 part;
};

enum : MessageT {
  msg_ScrollBarAction = FourCC("sbac"),  // ioParam: SScrollBarAction*
};

class LScrollBar : public LControlPane {
 public:
  // Stream data: control, liveTracking.
  explicit LScrollBar(LStream* stream, ClassIDT impID = FourCC("isba"));
  LScrollBar(const SPaneInfo& info, MessageT valueMessage, SInt32 value, SInt32 minValue, SInt32 maxValue,
             Boolean liveTracking, ClassIDT impID = FourCC("isba"));
  Boolean IsLive() const { return fLive; }
  void DoTrackAction(SInt16 hotSpot, SInt32 value) override;
  void HotSpotResult(SInt16 hotSpot) override;
  // The values one page shows (0: none given). With one, the thumb's
  // length is the page's share of the track.
  void SetViewSize(SInt32 viewSize);
  SInt32 GetViewSize() const { return fViewSize; }

 private:
  Boolean fLive = false;
  SInt32 fViewSize = 0;
};

class LScrollerView : public LView, public LListener {
 public:
  // Stream data: view, horizLeftIndent, horizRightIndent, vertTopIndent,
  // vertBottomIndent, barThickness, scrollingView, liveScrolling.
  explicit LScrollerView(LStream* stream);
  LScrollerView(const SPaneInfo& paneInfo, const SViewInfo& viewInfo, SInt16 horizLeftIndent,
                SInt16 horizRightIndent, SInt16 vertTopIndent, SInt16 vertBottomIndent, SInt16 barThickness,
                LView* scrollingView, Boolean liveScrolling);
  ~LScrollerView() override;

  LView* GetScrollingView() const { return fScrollingView; }
  // The view to scroll (one of this view's subpanes); the bars follow it.
  virtual void InstallView(LView* scrollingView);
  LScrollBar* GetHorizScrollBar() const { return fHorizBar; }
  LScrollBar* GetVertScrollBar() const { return fVertBar; }

  // Sets the bars from the scrolling view's image, frame and place. Call
  // it after the image moved or changed size by other means.
  virtual void AdjustScrollBars();
  // One step of an arrow or page part along each axis.
  virtual void HorizScroll(SInt16 part);
  virtual void VertScroll(SInt16 part);
  // The image goes where the bars' values say.
  virtual void ThumbScroll(LScrollBar* bar, SInt32 value);

  void ListenToMessage(MessageT message, void* ioParam) override;
  void FinishCreateSelf() override;
  void ResizeFrameBy(SInt16 dWidth, SInt16 dHeight, Boolean refresh) override;
  void RemoveSubPane(LPane* sub) override;

 protected:
  // Steps of `part` along an axis of frame length `frame` and unit `unit`.
  static SInt32 StepsForPart(SInt16 part, SInt32 frame, SInt32 unit);
  Boolean fAdjusting = false;  // set while the bars are set from the image

 private:
  void MakeScrollBars(SInt16 horizLeftIndent, SInt16 horizRightIndent, SInt16 vertTopIndent,
                      SInt16 vertBottomIndent, SInt16 barThickness, Boolean live);

  LView* fScrollingView = nullptr;
  PaneIDT fScrollingViewID = 0;
  LScrollBar* fHorizBar = nullptr;
  LScrollBar* fVertBar = nullptr;
};

// Scrolls every scroller's view, and every view whose image outgrows its
// frame, that holds `pane` (innermost first), in
// whole scroll units, so that the pane shows: the keyboard focus never
// stays on something the screen does not show. Down the least it can,
// across as near the image's left edge as it can; a pane larger than the
// view shows from its top-left corner.
void ScrollPaneIntoView(LPane* pane);
