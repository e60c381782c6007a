// A descriptor modifier on a control that also swaps the control's value
// message: message 0 is the one it had when the modifier was made, 1 to 7
// belong to the combinations (0: the control sends nothing then).
//
// Class ID 'ZCtM'. Stream data after the descriptor modifier's: seven
// 32-bit value messages for combinations 1 to 7.
#pragma once

#include <array>

#include "ui/ZDescriptorModifier.h"

class LControl;

constexpr ClassIDT kZControlModifierClassID = FourCC("ZCtM");

class ZControlModifier : public ZDescriptorModifier {
 public:
  // `messages` holds combinations 1 to 7 (null: all 0).
  ZControlModifier(LControl* control, UInt16 watchedMask, const ConstStringPtr* texts, const MessageT* messages);
  explicit ZControlModifier(LStream* stream);

  void ApplyCombination(UInt16 number) override;
  MessageT GetValueMessage(UInt16 number) const { return number < 8 ? fMessages[number] : 0; }

 private:
  LControl* Control() const;

  std::array<MessageT, 8> fMessages{};
};
