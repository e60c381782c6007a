/*
 * Builds a view that can carry a separator line along its top edge and another along its bottom
 * edge. The constructors gather an SExpandPanelLines, from a stream, from the caller or from an
 * existing panel, and hand it to AddLines, which makes the line panes. The lines are found again
 * by their pane IDs, so the copying constructor can work out their insets.
 */
#include "ui/ZExpandPanel.h"

#include "platform/ui/core/LButtons.h"
#include "platform/ui/core/LStream.h"

ZExpandPanel::ZExpandPanel(LStream* stream) : LView(stream) {
  SExpandPanelLines lines;
  *stream >> lines.top >> lines.topLeftInset >> lines.topRightInset >> lines.bottom >> lines.bottomLeftInset >>
      lines.bottomRightInset;
  AddLines(lines);
}

ZExpandPanel::ZExpandPanel(const SPaneInfo& paneInfo, const SViewInfo& viewInfo, const SExpandPanelLines& lines)
    : LView(paneInfo, viewInfo) {
  AddLines(lines);
}

namespace {
SPaneInfo InfoOf(const LView& source, LView* superView) {
  SPaneInfo info;
  info.paneID = source.GetPaneID();
  info.width = source.GetFrameSize().width;
  info.height = source.GetFrameSize().height;
  info.visible = source.IsVisible();
  info.enabled = source.IsEnabled();
  info.bindings = source.GetFrameBinding();
  info.left = source.GetPositionInSuperImage().h;
  info.top = source.GetPositionInSuperImage().v;
  info.userCon = source.GetUserCon();
  info.superView = superView;
  return info;
}

// The presence and insets of a line of `panel`, from its frame.
void LineOf(const LView& panel, PaneIDT id, Boolean& present, SInt16& left, SInt16& right) {
  LPane* line = const_cast<LView&>(panel).FindPaneByID(id);
  // A panel whose own ID equals the line's ID must not count as its own line.
  present = line != nullptr && line != &panel;
  if (!present) return;
  left = SInt16(line->GetPositionInSuperImage().h);
  right = SInt16(SInt32(panel.GetFrameSize().width) - left - line->GetFrameSize().width);
}
}  // namespace

ZExpandPanel::ZExpandPanel(const ZExpandPanel& source, LView* superView)
    : LView(InfoOf(source, superView), SViewInfo{}) {
  SExpandPanelLines lines;
  LineOf(source, kExpandPanelTopLineID, lines.top, lines.topLeftInset, lines.topRightInset);
  LineOf(source, kExpandPanelBottomLineID, lines.bottom, lines.bottomLeftInset, lines.bottomRightInset);
  AddLines(lines);
}

void ZExpandPanel::AddLines(const SExpandPanelLines& lines) {
  if (lines.top) AddSeparatorLine(false, lines.topLeftInset, lines.topRightInset);
  if (lines.bottom) AddSeparatorLine(true, lines.bottomLeftInset, lines.bottomRightInset);
}

void ZExpandPanel::AddSeparatorLine(Boolean bottom, SInt16 leftInset, SInt16 rightInset) {
  SPaneInfo info;
  info.paneID = bottom ? kExpandPanelBottomLineID : kExpandPanelTopLineID;
  // Worked out in 32 bits; insets wider than the panel give a line of width 0, not a negative one.
  const SInt32 width = SInt32(GetFrameSize().width) - leftInset - rightInset;
  info.width = SInt16(width < 0 ? 0 : width);
  info.height = 2;
  info.visible = true;
  info.enabled = true;
  info.left = leftInset;
  info.top = bottom ? SInt32(GetFrameSize().height) - 2 : 0;
  // Bound left and right, the line stretches with the panel, and it stays at its own edge when the
  // height changes.
  info.bindings = SBooleanRect{true, !bottom, true, bottom};
  info.superView = this;
  new LSeparatorLine(info);
}
