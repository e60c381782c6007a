// A bevel button ('SrtD', implementation 'ibbt') that toggles between the
// system's ascending and descending icons ('asnd' and 'dsnd', creator
// 'macs'; without them the icon suites 24152 and 24151). Its value is the
// direction: 0 ascending, 1 descending. Stream data: the bevel button's,
// then the direction (1 byte).
#pragma once

#include "platform/ui/core/LButtons.h"

enum : ResIDT {
  kSortAscendingIconSuite = 24152,
  kSortDescendingIconSuite = 24151,
};

class ZSortDirectionButton : public LBevelButton {
 public:
  ZSortDirectionButton(const SPaneInfo& info, MessageT valueMessage, SInt16 bevelSize, UInt8 direction,
                       ClassIDT impID = FourCC("ibbt"));
  explicit ZSortDirectionButton(LStream* stream, ClassIDT impID = FourCC("ibbt"));
  ~ZSortDirectionButton() override;

  SInt32 GetValue() const override { return fDirection; }
  // Descending for any value above 0; a change shows the other icon and is
  // broadcast.
  void SetValue(SInt32 value) override;
  // A click turns the direction round.
  void HotSpotResult(SInt16 hotSpot) override;
  // The value message (when not 0) with a pointer to the direction as a
  // 32-bit value.
  void BroadcastValueMessage() override;

  const ControlButtonContentInfo& GetAscendingContent() const { return fAscending; }
  const ControlButtonContentInfo& GetDescendingContent() const { return fDescending; }

 private:
  void LoadIcons();

  ControlButtonContentInfo fAscending{0, {0}};
  ControlButtonContentInfo fDescending{0, {0}};
  UInt8 fDirection = 0;
};
