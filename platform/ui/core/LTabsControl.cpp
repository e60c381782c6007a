/*
 * Keeps a list of titles as a row of tabs and the chosen tab as the control's value. SetTitles
 * stores the titles and fits the value range to them. LAMTabsImp reads them back through its pane
 * and works out each tab's place afresh in TabRect, which drawing, hit testing and the focus mark
 * share, so they agree. A hot spot's number is the tab's number, so clicks and focus keys both end
 * in SetValue.
 */
#include "platform/ui/core/LTabsControl.h"

#include <algorithm>

#include "platform/events/Events.h"
#include "platform/events/KeyCodes.h"
#include "platform/resources/TextResources.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/canvas/Text.h"
#include "platform/ui/core/LStream.h"

namespace {

constexpr SInt32 kTabHeight = 16;
constexpr SInt32 kMaxTabs = 256;

// Pins before narrowing, so a long row stops at the edge instead of wrapping round: 40000 becomes
// 32767.
SInt16 PinTabCoord(SInt32 v) { return SInt16(std::clamp<SInt32>(v, -32768, 32767)); }

}  // namespace

LTabsControl::LTabsControl(LStream* stream, ClassIDT impID) : LControlPane(stream) {
  ResIDT tabsID = 0, traits = 0;
  SInt16 size = 0, direction = 0;
  *stream >> tabsID >> traits >> size >> direction;
  std::vector<std::string> titles;
  for (SInt16 i = 1; i <= kMaxTabs; ++i) {
    Str255 s;
    GetIndString(s, tabsID, i);
    // The first byte is the length, so an empty string also ends the list.
    if (s[0] == 0) break;
    titles.emplace_back(reinterpret_cast<const char*>(s + 1), s[0]);
  }
  SControlImpInfo info;
  info.textTraitsID = traits;
  info.kind = size;
  MakeControlImp(impID, info);
  // SetTitles changes the value's range, so the value from the stream is kept here and set again
  // once the range fits the titles.
  const SInt32 initial = fValue;
  SetTitles(titles);
  if (initial >= 1) SetValue(initial);
}

LTabsControl::LTabsControl(const SPaneInfo& info, MessageT valueMessage, const std::vector<std::string>& titles,
                           ClassIDT impID)
    : LControlPane(info, valueMessage, 1, 1, 1) {
  MakeControlImp(impID, SControlImpInfo{});
  SetTitles(titles);
}

void LTabsControl::SetTitles(const std::vector<std::string>& titles) {
  fTitles = titles;
  if (fTitles.size() > size_t(kMaxTabs)) fTitles.resize(kMaxTabs);
  // DrawSelf copies a title into a Str255, whose length byte holds at most 255.
  for (std::string& t : fTitles)
    if (t.size() > 255) t.resize(255);
  const SInt32 count = SInt32(fTitles.size());
  SetMaxValue(std::max<SInt32>(count, 1));
  // Three titles give the range 1 to 3; no titles give 0 to 1, where 0 means no tab.
  SetMinValue(count > 0 ? 1 : 0);
  Refresh();
}

void LTabsControl::HotSpotResult(SInt16 hotSpot) { SetValue(hotSpot); }

// An arrow at either end of the row changes nothing but still counts as handled. With Command,
// Option or Control down the key is left to others.
Boolean LTabsControl::HandleFocusKey(const EventRecord& keyEvent) {
  if (!TakesKeyFocus() || (keyEvent.modifiers & (cmdKey | optionKey | controlKey))) return false;
  const UInt8 ch = UInt8(keyEvent.message & charCodeMask);
  const SInt32 count = CountTabs(), value = GetValue();
  if (ch == kLeftArrowCharCode) {
    if (value > 1) SetValue(value - 1);
  } else if (ch == kRightArrowCharCode) {
    if (value < count) SetValue(value + 1);
  } else if (ch == kSpaceCharCode) {
    SetValue(value < count ? value + 1 : 1);
  } else {
    return false;
  }
  return true;
}

Rect LAMTabsImp::TabRect(SInt32 index) const {
  const LTabsControl* tabs = Tabs();
  if (!tabs || index < 1 || index > tabs->CountTabs()) return Rect{0, 0, 0, 0};
  const Rect frame = LocalFrame();
  SInt32 left = frame.left + 8;
  // Eight units a character plus 16, after a margin of 8: with the frame's left at 0, titles of 3
  // and 5 characters give tabs from 8 to 48 and 48 to 104.
  for (SInt32 i = 1; i < index; ++i) left += SInt32(tabs->GetTitles()[size_t(i - 1)].size()) * 8 + 16;
  const SInt32 width = SInt32(tabs->GetTitles()[size_t(index - 1)].size()) * 8 + 16;
  Rect r{frame.top, PinTabCoord(left), PinTabCoord(std::min<SInt32>(frame.bottom, frame.top + kTabHeight)),
         PinTabCoord(std::min<SInt32>(frame.right, left + width))};
  if (r.right <= r.left) return Rect{0, 0, 0, 0};  // beyond the frame's right edge
  return r;
}

void LAMTabsImp::DrawSelf() {
  const LTabsControl* tabs = Tabs();
  if (!tabs) return;
  const Rect frame = LocalFrame();
  Rect body = frame;
  // The pane's top line shares the tabs' last row, and the tabs are drawn after it, over it.
  body.top = PinTabCoord(std::min<SInt32>(frame.bottom, frame.top + kTabHeight - 1));
  EraseRect(&frame);
  FrameRect(&body);
  ApplyTextTraits();
  for (SInt32 i = 1; i <= tabs->CountTabs(); ++i) {
    const Rect r = TabRect(i);
    // Later tabs start further right, so they are empty too.
    if (EmptyRect(&r)) break;
    const ThemeButtonDrawInfo info{DrawState(SInt16(i)), i == fPane->GetValue() ? kThemeButtonOn : kThemeButtonOff,
                                   kThemeAdornmentNone};
    DrawThemeButton(&r, kThemeBevelButton, &info, nullptr, nullptr, nullptr, 0);
    const std::string& t = tabs->GetTitles()[size_t(i - 1)];
    Str255 s;
    s[0] = UInt8(t.size());
    std::copy(t.begin(), t.end(), s + 1);
    Rect text = r;
    text.left = PinTabCoord(r.left + 8);
    DrawTitleIn(text, s);
  }
}

SInt16 LAMTabsImp::GetKeyFocusPart() const {
  const LTabsControl* tabs = Tabs();
  // A value below 1 still gives part 1 while there are tabs.
  return tabs != nullptr && tabs->CountTabs() > 0 ? SInt16(std::max<SInt32>(1, fPane->GetValue())) : 0;
}

// The chosen tab's title.
Rect LAMTabsImp::GetKeyFocusMark() const {
  const LTabsControl* tabs = Tabs();
  const SInt32 index = fPane->GetValue();
  Rect r = TabRect(index);
  // TabRect is empty for an index out of range, so the title lookup below only sees a valid one.
  if (tabs == nullptr || EmptyRect(&r)) return Rect{0, 0, 0, 0};
  r.left = PinTabCoord(r.left + 8);
  // Uses the left edge already moved in: a 3-character tab from 8 to 48 is marked from 16 to 40.
  r.right = PinTabCoord(std::min<SInt32>(r.right, r.left + SInt32(tabs->GetTitles()[size_t(index - 1)].size()) * 8));
  return r.right > r.left ? r : Rect{0, 0, 0, 0};
}

SInt16 LAMTabsImp::FindHotSpot(Point local) const {
  const LTabsControl* tabs = Tabs();
  if (!tabs) return 0;
  for (SInt32 i = 1; i <= tabs->CountTabs(); ++i) {
    const Rect r = TabRect(i);
    if (PtInRect(local, &r)) return SInt16(i);
  }
  return 0;
}

Boolean LAMTabsImp::PointInHotSpot(Point local, SInt16 hotSpot) const {
  // A number without a tab gives an empty rectangle, which holds no point.
  const Rect r = TabRect(hotSpot);
  return PtInRect(local, &r);
}
