#include "platform/text/ScriptManager.h"

namespace {

struct ScriptState {
  SInt32 systemScript = smRoman;
  SInt32 keyboardScript = smRoman;
  SInt32 region = 0;  // U.S.
};

ScriptState& State() {
  static ScriptState state;
  return state;
}

}  // namespace

SInt32 GetScriptManagerVariable(SInt16 selector) {
  const ScriptState& s = State();
  switch (selector) {
    case smVersion:
      return 0x0710;
    case smEnabled:
      return s.systemScript == smRoman ? 1 : 2;
    case smSysScript:
      return s.systemScript;
    case smKeyScript:
      return s.keyboardScript;
    case smDoubleByte:
      return (s.systemScript >= smJapanese && s.systemScript <= smKorean) ? 1 : 0;
    case smRegionCode:
      return s.region;
    default:
      return 0;
  }
}

OSErr SetScriptManagerVariable(SInt16 selector, SInt32 value) {
  ScriptState& s = State();
  switch (selector) {
    case smSysScript:
      s.systemScript = value;
      return noErr;
    case smKeyScript:
      s.keyboardScript = value;
      return noErr;
    case smRegionCode:
      s.region = value;
      return noErr;
    default:
      return paramErr;
  }
}

void ResetScriptManagerVariables() { State() = ScriptState(); }
