/*
 * Finds or makes Text Encoding Converter objects for both directions and keeps them for reuse. A
 * lookup searches its cache first, then checks that the converter is available, drops the oldest
 * entry if the cache is full and appends the new object, so index 0 is the oldest. Both caches,
 * the Roman fallback and the availability result live in one static state. Objects handed out die
 * on eviction or in DisposeTextConverters, so callers must neither dispose them nor keep them for
 * long.
 */
#include "foundation/TextConverters.h"

#include "platform/text/ScriptManager.h"

namespace {

constexpr int kTextToUnicodeSlots = 20;
constexpr int kUnicodeToTextSlots = 80;

struct TextToUnicodeEntry {
  ScriptCode script;
  TextToUnicodeInfo converter;
  TextEncoding encoding;
};

struct UnicodeToTextEntry {
  TextEncoding encoding;
  UnicodeToTextInfo converter;
};

struct ConverterState {
  UInt8 state = kTextConverterUntested;
  TextToUnicodeEntry toUnicode[kTextToUnicodeSlots];
  int toUnicodeCount = 0;
  UnicodeToTextEntry toText[kUnicodeToTextSlots];
  int toTextCount = 0;
  TextToUnicodeInfo macRoman = nullptr;
};

ConverterState& State() {
  static ConverterState state;
  return state;
}

// Unicode goes first and the other encoding second for both directions; the Create call that
// receives the mapping decides which side is the source.
UnicodeMapping HFSPlusMapping(TextEncoding other) {
  return UnicodeMapping{
      CreateTextEncoding(kTextEncodingUnicodeV2_0, kUnicodeCanonicalDecompVariant, kUnicode16BitFormat), other,
      kUnicodeUseHFSPlusMapping};
}

}  // namespace

UInt8 EnsureTextConverterState() {
  ConverterState& s = State();
  if (s.state == kTextConverterUntested)
    s.state = TextEncodingConverterAvailable() ? kTextConverterPresent : kTextConverterAbsent;
  return s.state;
}

OSStatus GetTextToUnicodeConverter(ScriptCode script, TextToUnicodeInfo* converter, TextEncoding* encoding) {
  if (converter == nullptr || encoding == nullptr) return paramErr;
  *converter = nullptr;
  *encoding = 0;
  // Symbolic scripts are resolved before the lookup, so entries are keyed by the real script and a
  // changed system or keyboard script selects another entry rather than a stale one.
  if (script == smSystemScript || script == smAllScripts)
    script = ScriptCode(GetScriptManagerVariable(smSysScript));
  else if (script == smCurrentScript)
    script = ScriptCode(GetScriptManagerVariable(smKeyScript));
  else if (script == smRSymbol)
    script = ScriptCode(kTextEncodingMacUkrainian);

  ConverterState& s = State();
  for (int i = 0; i < s.toUnicodeCount; ++i) {
    if (s.toUnicode[i].script == script) {
      *converter = s.toUnicode[i].converter;
      *encoding = s.toUnicode[i].encoding;
      return noErr;
    }
  }
  if (EnsureTextConverterState() != kTextConverterPresent) return kNoTextToUnicodeConverterErr;
  // At 20 entries slot 0 is disposed, entries 1 to 19 move down by one and the count drops to 19,
  // which frees the last slot for the append below.
  if (s.toUnicodeCount == kTextToUnicodeSlots) {
    DisposeTextToUnicodeInfo(&s.toUnicode[0].converter);
    for (int i = 1; i < kTextToUnicodeSlots; ++i) s.toUnicode[i - 1] = s.toUnicode[i];
    --s.toUnicodeCount;
  }
  TextEncoding upgraded;
  OSStatus err = UpgradeScriptInfoToTextEncoding(script, kTextLanguageDontCare, kTextRegionDontCare, nullptr, &upgraded);
  if (err != noErr) return err;
  // The base alone goes into the mapping, the cache entry and the caller's encoding.
  TextEncoding base = GetTextEncodingBase(upgraded);
  UnicodeMapping mapping = HFSPlusMapping(base);
  TextToUnicodeInfo made;
  err = CreateTextToUnicodeInfo(&mapping, &made);
  if (err != noErr) return err;
  s.toUnicode[s.toUnicodeCount++] = {script, made, base};
  *converter = made;
  *encoding = base;
  return noErr;
}

OSStatus GetMacRomanToUnicodeConverter(TextToUnicodeInfo* converter) {
  if (converter == nullptr) return paramErr;
  ConverterState& s = State();
  // Made on first use and held outside the script cache, so eviction there does not touch it.
  if (s.macRoman == nullptr) {
    // The fallback needs the converter as much as any other.
    if (EnsureTextConverterState() != kTextConverterPresent) {
      *converter = nullptr;
      return kNoTextToUnicodeConverterErr;
    }
    UnicodeMapping mapping = HFSPlusMapping(kTextEncodingMacRoman);
    if (OSStatus err = CreateTextToUnicodeInfo(&mapping, &s.macRoman)) {
      *converter = nullptr;
      return err;
    }
  }
  *converter = s.macRoman;
  return noErr;
}

OSStatus GetUnicodeToTextConverter(TextEncoding encoding, UnicodeToTextInfo* converter) {
  if (converter == nullptr) return paramErr;
  *converter = nullptr;
  ConverterState& s = State();
  for (int i = 0; i < s.toTextCount; ++i) {
    if (s.toText[i].encoding == encoding) {
      *converter = s.toText[i].converter;
      return noErr;
    }
  }
  if (EnsureTextConverterState() != kTextConverterPresent) return kNoUnicodeToTextConverterErr;
  if (s.toTextCount == kUnicodeToTextSlots) {
    DisposeUnicodeToTextInfo(&s.toText[0].converter);
    for (int i = 1; i < kUnicodeToTextSlots; ++i) s.toText[i - 1] = s.toText[i];
    --s.toTextCount;
  }
  UnicodeMapping mapping = HFSPlusMapping(encoding);
  UnicodeToTextInfo made;
  OSStatus err = CreateUnicodeToTextInfo(&mapping, &made);
  // The test is on the base, so variants of Mac Unicode take the retry too. Only the other side of
  // the mapping changes; the entry is still stored under the requested encoding, and the next call
  // finds it without repeating the failed attempt.
  if (err == kTextUnsupportedEncodingErr && GetTextEncodingBase(encoding) == kTextEncodingMacUnicode) {
    mapping.otherEncoding = kTextEncodingMacRoman;
    err = CreateUnicodeToTextInfo(&mapping, &made);
  }
  if (err != noErr) return err;
  s.toText[s.toTextCount++] = {encoding, made};
  *converter = made;
  return noErr;
}

void DisposeTextConverters() {
  ConverterState& s = State();
  // Objects are made only after the test has answered "present", so an untested state means there
  // is nothing to dispose.
  if (s.state == kTextConverterUntested) return;
  for (int i = 0; i < s.toUnicodeCount; ++i) DisposeTextToUnicodeInfo(&s.toUnicode[i].converter);
  for (int i = 0; i < s.toTextCount; ++i) DisposeUnicodeToTextInfo(&s.toText[i].converter);
  if (s.macRoman != nullptr) DisposeTextToUnicodeInfo(&s.macRoman);
  s.toUnicodeCount = 0;
  s.toTextCount = 0;
  s.state = kTextConverterUntested;
}

// Zero is also the number of Mac OS Roman, so that encoding gives -1 as well.
SInt16 TextEncodingBaseOrNone(TextEncoding encoding) {
  return encoding == 0 ? -1 : SInt16(GetTextEncodingBase(encoding));
}

int TextToUnicodeCacheCount() { return State().toUnicodeCount; }
int UnicodeToTextCacheCount() { return State().toTextCount; }
