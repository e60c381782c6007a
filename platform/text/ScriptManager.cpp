/*
 * Keeps a few script variables in one process-wide state and answers queries about them by
 * selector. Setters change that state and getters read it back, while the keyboard layout comes
 * from a setting file. The cached layout pointer lives outside the state, so a reset leaves it
 * alone.
 */
#include "platform/text/ScriptManager.h"

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/toolbox/PlatformRoot.h"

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

// Borrowed: nothing here reads through it or frees it.
const void* gKCHRCache = nullptr;

}  // namespace

long GetScriptManagerVariable(SInt16 selector) {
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
    case smKCHRCache:
      return reinterpret_cast<long>(gKCHRCache);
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

long GetScriptVariable(ScriptCode script, SInt16 selector) {
  if (script == smSystemScript) script = ScriptCode(State().systemScript);
  if (script == smCurrentScript) script = ScriptCode(State().keyboardScript);
  if (script != smRoman || selector != smScriptKeys) return 0;
  return KeyboardLayoutSetting();
}

SInt16 KeyboardLayoutSetting() {
  // Opened on each call, so a changed setting shows at the next query. The first line is the one
  // that counts.
  std::ifstream in(PlatformPath(kKeyboardLayoutSettingPath));
  std::string text;
  if (!in || !std::getline(in, text)) return kUSKeyboardLayoutID;
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\t')) text.pop_back();
  if (text == "U.S." || text == "US") return kUSKeyboardLayoutID;
  if (text == "French") return kFrenchKeyboardLayoutID;
  char* end = nullptr;
  const long id = std::strtol(text.c_str(), &end, 10);
  // The empty test is needed because strtol then stops on the terminator, just as after a complete
  // number. 12x falls back to U.S., and the range test keeps the cast from changing the ID.
  if (text.empty() || *end != 0 || id < -32768 || id > 32767) return kUSKeyboardLayoutID;
  return SInt16(id);
}

void SetScriptManagerKCHRCache(const void* layoutData) { gKCHRCache = layoutData; }
