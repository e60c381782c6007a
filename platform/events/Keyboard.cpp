/*
 * Turns key codes into characters through the keyboard script's layout, and characters back into
 * keys. LoadKeyboardLayoutCache makes one locked copy of the layout and gives its address to the
 * Script Manager; KeyTranslate accepts that address or the resource's own, reads the layout again
 * and leaves the work to KeyTranslateLayout. The copy stays in use until ResetKeyboardLayoutCache.
 */
#include "platform/events/Keyboard.h"

#include "platform/events/EventModifiers.h"
#include "platform/resources/ResourceManager.h"
#include "platform/text/ScriptManager.h"
#include "platform/toolbox/MemoryManager.h"

namespace {

Handle gCache = nullptr;  // a locked copy of the layout
bool gCacheTried = false;

SInt16 KeyScriptLayoutID() {
  return SInt16(GetScriptVariable(ScriptCode(GetScriptManagerVariable(smKeyScript)), smScriptKeys));
}

// The layout at a known address, read again each time (a resource handle
// may have been changed or resized since).
bool LayoutAt(const void* transData, KeyboardLayout* layout) {
  if (transData == nullptr) return false;
  // The caller's address is only compared with known handles, and the data is read through the
  // handle, so an unknown address is never followed.
  if (gCache && *gCache == transData) return ReadKeyboardLayout(gCache, layout) == noErr;
  Handle h = GetResource(kKeyboardLayoutType, KeyScriptLayoutID());
  return h && *h == transData && ReadKeyboardLayout(h, layout) == noErr;
}

}  // namespace

UInt32 KeyTranslateLayout(const KeyboardLayout& layout, UInt16 keycode, UInt32* state) {
  const UInt8 key = keycode & 0x7F;
  const bool up = keycode & 0x80;
  const UInt8 table = layout.modifierTables[keycode >> 8];
  if (table >= layout.tables.size()) return 0;  // the reader never lets this through
  const UInt8 ch = layout.tables[table][key];
  if (up) return ch;
  if (state && *state != 0) {
    const UInt32 pending = *state;
    *state = 0;
    // The state holds the dead key's index plus one. A value beyond this layout's list is dropped
    // and the key is translated as if none were pending.
    if (pending <= layout.deadKeys.size()) {
      const KeyboardDeadKey& dk = layout.deadKeys[pending - 1];
      for (auto [next, result] : dk.completions)
        if (next == ch) return result;
      // A dead key's own character 0xAB followed by an unmatched "x" (0x78) gives 0x00AB0078. A
      // second dead key ends here too, and does not become pending itself.
      return UInt32(dk.noMatch) << 16 | ch;
    }
  }
  if (state) {
    for (size_t i = 0; i < layout.deadKeys.size(); ++i)
      if (layout.deadKeys[i].table == table && layout.deadKeys[i].keyCode == key) {
        *state = UInt32(i + 1);
        return 0;
      }
  }
  return ch;
}

UInt32 KeyTranslate(const void* transData, UInt16 keycode, UInt32* state) {
  LoadKeyboardLayoutCache();
  KeyboardLayout layout;
  if (!LayoutAt(transData, &layout)) {
    if (state) *state = 0;
    return 0;
  }
  return KeyTranslateLayout(layout, keycode, state);
}

bool LoadKeyboardLayoutCache() {
  if (gCacheTried) return gCache != nullptr;
  // Set before the attempt, so a failure is remembered as well and not tried again until the cache
  // is reset.
  gCacheTried = true;
  Handle h = GetResource(kKeyboardLayoutType, KeyScriptLayoutID());
  KeyboardLayout layout;
  if (h == nullptr || ReadKeyboardLayout(h, &layout) != noErr) return false;
  Handle copy = h;
  if (HandToHand(&copy) != noErr || copy == nullptr) return false;
  // The Script Manager is given the bare address of the data, so the block must not move.
  HLock(copy);
  gCache = copy;
  SetScriptManagerKCHRCache(*gCache);
  return true;
}

void ResetKeyboardLayoutCache() {
  // The Script Manager lets go of the address before the block behind it is disposed of.
  SetScriptManagerKCHRCache(nullptr);
  if (gCache) DisposeHandle(gCache);
  gCache = nullptr;
  gCacheTried = false;
}

bool FindKeyForCharacter(UInt8 character, UInt8* keyCode, UInt16* modifiers) {
  if (character == 0 || !LoadKeyboardLayoutCache()) return false;
  KeyboardLayout layout;
  if (ReadKeyboardLayout(gCache, &layout) != noErr) return false;
  static const UInt16 kTries[] = {0, shiftKey, optionKey, shiftKey | optionKey, controlKey};
  // The main keys first: a digit or a period is typed on them, not on the keypad.
  auto keypad = [](UInt8 key) { return key == 65 || key == 67 || key == 69 || key == 75 || (key >= 78 && key <= 92); };
  // Every modifier combination is tried on the main keys before the keypad is looked at: a
  // character typed with Shift on a main key wins over a plain keypad key.
  for (bool onKeypad : {false, true})
    for (UInt16 mods : kTries) {
      const UInt8 table = layout.modifierTables[mods >> 8];
      for (UInt8 key = 0; key < 128; ++key) {
        if (keypad(key) != onKeypad || layout.tables[table][key] != character) continue;
        bool dead = false;
        for (const KeyboardDeadKey& dk : layout.deadKeys) dead = dead || (dk.table == table && dk.keyCode == key);
        // A dead key types nothing by itself, so it cannot give the character in one stroke.
        if (dead) continue;
        if (keyCode) *keyCode = key;
        if (modifiers) *modifiers = mods;
        return true;
      }
    }
  return false;
}
