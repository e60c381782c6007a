// The 'KCHR' reader with KeyTranslate. Input: a stroke count, that many
// strokes (modifier byte, key code with bit 7 for a key going up), then the
// layout's bytes. Whatever the reader accepts is translated stroke by
// stroke: every answer must come from the layout's characters and the
// dead-key state must name one of its dead keys or none.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>

#include "platform/events/Keyboard.h"
#include "platform/resources/KeyboardLayoutResource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t strokes = data[0];
  if (size < 1 + 2 * strokes) return 0;
  const uint8_t* layoutData = data + 1 + 2 * strokes;
  const size_t layoutSize = size - 1 - 2 * strokes;
  KeyboardLayout layout;
  if (ReadKeyboardLayout(layoutData, layoutSize, &layout) != noErr) return 0;

  std::set<UInt32> characters = {0}, deadCharacters = {0};
  for (const auto& table : layout.tables) characters.insert(table.begin(), table.end());
  for (const KeyboardDeadKey& dk : layout.deadKeys) {
    deadCharacters.insert(dk.noMatch);
    for (auto [next, result] : dk.completions) characters.insert(result);
  }
  UInt32 state = 0;
  for (size_t i = 0; i < strokes; ++i) {
    const UInt16 keycode = UInt16(data[1 + 2 * i] << 8 | data[2 + 2 * i]);
    const UInt32 answer = KeyTranslateLayout(layout, keycode, &state);
    if (state > layout.deadKeys.size()) std::abort();
    if (answer >> 24) std::abort();
    if (!characters.count(answer & 0xFF) || ((answer >> 8) & 0xFF)) std::abort();
    if (!deadCharacters.count(answer >> 16)) std::abort();
  }
  return 0;
}
