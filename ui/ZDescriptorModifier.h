// Swaps its pane's descriptor (its title) among eight texts, one per
// combination of Command, Shift and Option: text 0 is the title the pane
// had when the modifier was made; a combination with no text of its own
// shows text 0. Texts for combinations that use keys not watched are
// dropped.
//
// Class ID 'ZDsM'. Stream data after the pane modifier's: seven
// length-prefixed texts for combinations 1 to 7 (Command, Shift,
// Command+Shift, Option, Command+Option, Shift+Option, all three).
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "ui/ZPaneModifier.h"

constexpr ClassIDT kZDescriptorModifierClassID = FourCC("ZDsM");

class ZDescriptorModifier : public ZPaneModifier {
 public:
  // `texts` holds combinations 1 to 7 (null or any entry null: none).
  ZDescriptorModifier(LPane* pane, UInt16 watchedMask, const ConstStringPtr* texts);
  explicit ZDescriptorModifier(LStream* stream);
  ~ZDescriptorModifier() override;

  void ModifiersChanged() override;
  virtual void ApplyCombination(UInt16 number);

  // The text kept for combination 0 to 7; false when none.
  Boolean GetText(UInt16 number, Str255 outText) const;

 protected:
  void SetText(UInt16 number, ConstStringPtr text);
  void TakePaneDescriptor();

  std::array<std::optional<std::vector<UInt8>>, 8> fTexts;
};
