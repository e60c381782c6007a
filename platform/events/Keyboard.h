// Keyboard layouts: KeyTranslate over 'KCHR' data with dead-key state, the
// Script Manager's cached layout, and the reverse lookup the terminal front
// end uses to give a typed character its key code and modifiers.
//
// The layout is the 'KCHR' resource of the keyboard script's layout ID
// (GetScriptVariable(smScriptKeys): the setting, default U.S.); the system
// resources hold U.S. (0) and French (1). A layout the reader refuses (a
// table number, count or dead-key record outside the resource) is not used.
#pragma once

#include "platform/resources/KeyboardLayoutResource.h"
#include "platform/toolbox/ToolboxTypes.h"

// keycode: bits 0-6 the virtual key code, bit 7 set for a key going up,
// bits 8-15 the modifier byte (the high byte of the event's modifiers).
// Answers the character in bits 0-7; after a dead key that nothing
// completes, the dead key's own character in bits 16-23 as well. A dead key
// answers 0 and keeps itself in *state (0 to begin with); a key going up
// leaves the state alone. `transData` must be a layout this layer knows:
// the Script Manager's cache (smKCHRCache) or the keyboard script's 'KCHR'
// resource as GetResource answers it; for any other address the answer is 0.
UInt32 KeyTranslate(const void* transData, UInt16 keycode, UInt32* state);
// The same over a layout the reader made (tests, fuzzing).
UInt32 KeyTranslateLayout(const KeyboardLayout& layout, UInt16 keycode, UInt32* state);

// Fills the Script Manager's cache with a copy of the keyboard script's
// layout, once (again after ResetKeyboardLayoutCache, as when the setting
// changed). False when there is no usable layout: the cache stays empty.
bool LoadKeyboardLayoutCache();
void ResetKeyboardLayoutCache();

// The key and modifiers (shiftKey, optionKey, controlKey; none when the
// plain key gives it) that type `character` on the current layout in one
// stroke, preferring fewer modifiers and lower key codes. False when no key
// does (a character made with a dead key, or none of the layout's).
bool FindKeyForCharacter(UInt8 character, UInt8* keyCode, UInt16* modifiers);
