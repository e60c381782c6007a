// A row of tabs ('tabs'; data: control, tabsID, textTraits, size,
// direction). The tabs' titles are the strings of 'STR#' tabsID (up to the
// first missing one). The value is the chosen tab, from 1; a click on a tab
// chooses it, which broadcasts the value message when it changes. Tabs sit
// in one row at the frame's top, one line high, each as wide as its title
// plus two cells; the pane below them is framed.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/core/LControlImp.h"

class LTabsControl : public LControlPane {
 public:
  explicit LTabsControl(LStream* stream, ClassIDT impID = FourCC("itab"));
  LTabsControl(const SPaneInfo& info, MessageT valueMessage, const std::vector<std::string>& titles,
               ClassIDT impID = FourCC("itab"));
  SInt32 CountTabs() const { return SInt32(fTitles.size()); }
  const std::vector<std::string>& GetTitles() const { return fTitles; }
  void SetTitles(const std::vector<std::string>& titles);
  void HotSpotResult(SInt16 hotSpot) override;
  // The keyboard's way to the tabs: with the focus, Left and Right choose
  // the previous and next tab, Space the next one (after the last, the
  // first). The focus shows as the chosen tab's title in reverse.
  Boolean HandleFocusKey(const EventRecord& keyEvent) override;

 private:
  std::vector<std::string> fTitles;  // Mac Roman
};

class LAMTabsImp : public LControlImp {
 public:
  using LControlImp::LControlImp;
  // Tab `index` (from 1) in local coordinates; empty when there is none.
  Rect TabRect(SInt32 index) const;
  void DrawSelf() override;
  SInt16 GetKeyFocusPart() const override;
  Rect GetKeyFocusMark() const override;
  SInt16 FindHotSpot(Point local) const override;
  Boolean PointInHotSpot(Point local, SInt16 hotSpot) const override;

 private:
  const LTabsControl* Tabs() const { return dynamic_cast<const LTabsControl*>(fPane); }
};
