// Script Manager variables, as far as the suite reads them. Only the values
// are modelled: the system and keyboard scripts start as Roman and tests or
// settings may change them.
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
  smRegionCode = 40,
};

// 0 for a selector that is not modelled.
SInt32 GetScriptManagerVariable(SInt16 selector);
// smSysScript, smKeyScript and smRegionCode can be set; others give -50.
OSErr SetScriptManagerVariable(SInt16 selector, SInt32 value);
// Back to a Roman system with the U.S. region.
void ResetScriptManagerVariables();
