// Script Manager variables, as far as the suite reads them. Only the values
// are modelled: the system and keyboard scripts start as Roman and tests or
// settings may change them. The keyboard layout of the Roman script is the
// one the setting file names; its cached copy is the event layer's.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

// Implicit script codes.
enum : ScriptCode {
  smSystemScript = -1,
  smCurrentScript = -2,
  smAllScripts = -3,
};

enum : ScriptCode {
  smRoman = 0,
  smJapanese = 1,
  smTradChinese = 2,
  smKorean = 3,
  smArabic = 4,
  smHebrew = 5,
  smGreek = 6,
  smCyrillic = 7,
  smRSymbol = 8,
  smUninterp = 32,
};

// Selectors of GetScriptManagerVariable.
enum : SInt16 {
  smVersion = 0,
  smEnabled = 4,
  smSysScript = 18,
  smKeyScript = 22,
  smDoubleByte = 36,
  smKCHRCache = 38,  // the current keyboard layout's data (a pointer)
  smRegionCode = 40,
};

// Selectors of GetScriptVariable.
enum : SInt16 {
  smScriptKeys = 32,  // the script's keyboard layout ('KCHR' ID)
};

// 0 for a selector that is not modelled. Pointer-sized: smKCHRCache
// answers an address.
long GetScriptManagerVariable(SInt16 selector);
// smSysScript, smKeyScript and smRegionCode can be set; others give -50.
OSErr SetScriptManagerVariable(SInt16 selector, SInt32 value);
// Back to a Roman system with the U.S. region (the cached layout stays).
void ResetScriptManagerVariables();

// smScriptKeys of the Roman script (and of the implicit scripts while the
// keyboard script is Roman); 0 for other selectors and scripts.
long GetScriptVariable(ScriptCode script, SInt16 selector);

// The keyboard layout setting: this file under the platform root holds
// "U.S." (or "US"), "French", or a 'KCHR' ID; without a readable setting
// the layout is U.S.
constexpr const char* kKeyboardLayoutSettingPath = "/etc/halvik/keyboard";
constexpr SInt16 kUSKeyboardLayoutID = 0;
constexpr SInt16 kFrenchKeyboardLayoutID = 1;
SInt16 KeyboardLayoutSetting();

// The event layer keeps the cache smKCHRCache answers (null: none yet).
void SetScriptManagerKCHRCache(const void* layoutData);
