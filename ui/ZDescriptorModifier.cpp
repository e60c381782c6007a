/*
 * Keeps up to eight titles for a pane and shows the one that matches the modifier keys held. Both
 * constructors take the pane's present title as text 0, then fill the rest through SetText, which
 * filters them. A key change runs from ModifiersChanged to ApplyCombination, which compares with
 * the pane's current title before it writes.
 */
#include "ui/ZDescriptorModifier.h"

#include <cstring>

#include "platform/ui/core/LPane.h"
#include "platform/ui/core/LStream.h"
#include "ui/ZModifierTester.h"

namespace {

UInt8 AsciiLower(UInt8 c) { return (c >= 'A' && c <= 'Z') ? UInt8(c + ('a' - 'A')) : c; }

// Length-prefixed strings, equal ignoring ASCII case.
bool SameIgnoringCase(const UInt8* a, const UInt8* b) {
  if (a[0] != b[0]) return false;
  for (int i = 1; i <= a[0]; ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

}  // namespace

ZDescriptorModifier::ZDescriptorModifier(LPane* pane, UInt16 watchedMask, const ConstStringPtr* texts)
    : ZPaneModifier(pane, watchedMask) {
  TakePaneDescriptor();
  for (UInt16 i = 1; i < 8; ++i) SetText(i, texts ? texts[i - 1] : nullptr);
}

ZDescriptorModifier::ZDescriptorModifier(LStream* stream) : ZPaneModifier(stream) {
  TakePaneDescriptor();
  for (UInt16 i = 1; i < 8; ++i) {
    Str255 text;
    stream->ReadPString(text);
    // The text is read even if SetText then drops it, which keeps the stream in step for the next
    // one.
    SetText(i, text);
  }
}

ZDescriptorModifier::~ZDescriptorModifier() = default;

void ZDescriptorModifier::TakePaneDescriptor() {
  if (!fPane) return;
  Str255 title;
  title[0] = 0;
  fPane->GetDescriptor(title);
  // The length byte is stored with the characters: "abc" takes four bytes, so even an empty title
  // has an element 0.
  fTexts[0].emplace(title, title + 1 + title[0]);
}

// With Command and Shift watched the allowed bits are 3, so combination 5 (Command+Option) is
// dropped: 5 & ~3 leaves 4.
void ZDescriptorModifier::SetText(UInt16 number, ConstStringPtr text) {
  if (number == 0 || number > 7 || !text) return;
  // Only combinations made of watched keys.
  if ((number & ~ModifierCombinationNumber(fWatchedMask)) != 0) return;
  fTexts[number].emplace(text, text + 1 + text[0]);
}

Boolean ZDescriptorModifier::GetText(UInt16 number, Str255 outText) const {
  if (number > 7 || !fTexts[number]) return false;
  // At most 256 bytes, length byte included, so the copy fits a Str255.
  std::memcpy(outText, fTexts[number]->data(), fTexts[number]->size());
  return true;
}

void ZDescriptorModifier::ModifiersChanged() { ApplyCombination(ModifierCombinationNumber(fState)); }

void ZDescriptorModifier::ApplyCombination(UInt16 number) {
  if (!fPane || number > 7) return;
  const std::vector<UInt8>* text = nullptr;
  // An empty text for 1 to 7 counts as none and falls through to text 0.
  if (fTexts[number] && (*fTexts[number])[0] != 0) text = &*fTexts[number];
  // Combination 0 is the pane's own title, even an empty one: back to it
  // whatever showed before.
  else if (fTexts[0]) text = &*fTexts[0];
  if (!text) return;
  Str255 current;
  current[0] = 0;
  fPane->GetDescriptor(current);
  // Titles that differ only in ASCII case count as equal and are not written.
  if (!SameIgnoringCase(text->data(), current)) fPane->SetDescriptor(text->data());
}
