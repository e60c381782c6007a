/*
 * Turns raw terminal bytes into key, mouse, paste and focus events. Feed adds bytes to a pending
 * buffer and runs Decode over it until a sequence is cut; the cut tail stays for the next Feed, or
 * for Timeout, which decodes it as final. Decode tries the terminal's own key sequences first on
 * an escape, then the CSI, SS3 and Alt-prefix forms. The paste and skipping flags, the held
 * modifiers and the button state last between calls, so bytes must be fed in the order they
 * arrived. PostTerminalInput is a separate step that queues one event.
 */
#include "platform/ui/terminal/TerminalInput.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/events/EventModifiers.h"
#include "platform/events/EventQueue.h"
#include "platform/events/Keyboard.h"
#include "platform/text/TextTables.h"

namespace terminal {
namespace {

constexpr char kPasteEnd[] = "\x1b[201~";
constexpr size_t kPasteEndLength = sizeof kPasteEnd - 1;
// Low enough that one more digit cannot overflow an int: 9999 * 10 + 9 is 99999 before it is cut
// back.
constexpr int kMaxParameter = 9999;

// The Mac Roman code of a character, or 0 when it has none.
UInt8 MacRoman(char32_t c) {
  // NUL gives 0 too, the same as "no code", but both callers keep control characters away from
  // here.
  if (c < 0x80) return static_cast<UInt8>(c);
  for (int i = 0x80; i < 0x100; ++i)
    if (text_tables::kMacRomanToUnicode[i] == c) return static_cast<UInt8>(i);
  return 0;
}

// Length of the UTF-8 sequence a lead byte starts, 0 for a byte that starts none.
size_t Utf8Length(UInt8 lead) {
  if (lead < 0x80) return 1;
  // C0 and C1 could only start overlong forms, and F5 and above would pass U+10FFFF, so they start
  // nothing, like a stray continuation byte.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Decodes one UTF-8 character at p. Answers the bytes it takes: 0 when the
// sequence is cut (more may come), and sets *c to U+FFFD for an invalid one.
size_t DecodeUtf8(const UInt8* p, size_t n, char32_t* c) {
  const size_t length = Utf8Length(p[0]);
  if (length == 0) { *c = 0xFFFD; return 1; }
  if (length == 1) { *c = p[0]; return 1; }
  // The mask keeps the lead byte's payload bits. For E2 82 AC the length is 3, the mask 0x0F and
  // the value 2, then 0x82, then 0x20AC, the euro sign.
  char32_t value = p[0] & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if (i >= n) return 0;
    // Only the bytes before the offender are taken, so an ESC or a letter that breaks a sequence
    // is still decoded on its own.
    if ((p[i] & 0xC0) != 0x80) { *c = 0xFFFD; return i; }
    value = value << 6 | (p[i] & 0x3F);
  }
  const char32_t minimum = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  // Overlong forms, surrogates and values past the Unicode range have well-formed bytes, so they
  // are caught only here, and the whole sequence is taken.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) value = 0xFFFD;
  *c = value;
  return length;
}

// The parameters of a CSI sequence as numbers (sub-parameters after ':' are
// left out; empty ones are 0; each saturates).
std::vector<int> Numbers(const std::string& params) {
  // Starts with one 0, so callers can read numbers[0] even for empty parameters. "1:2;5" gives 1
  // and 5.
  std::vector<int> numbers(1, 0);
  bool sub = false;
  for (char ch : params) {
    if (ch == ';') { numbers.push_back(0); sub = false; }
    else if (ch == ':') sub = true;
    else if (ch >= '0' && ch <= '9' && !sub) numbers.back() = std::min(kMaxParameter, numbers.back() * 10 + (ch - '0'));
  }
  return numbers;
}

// The modifiers of a CSI modifier parameter (1 + bits: Shift 1, Alt 2,
// Control 4, Meta 8); Alt and Meta are Command.
UInt16 ModifierParameter(int value) {
  if (value < 2) return 0;
  // A parameter of 6 leaves bits 5, which is Shift and Control; 3 leaves 2, which is Command.
  const int bits = value - 1;
  UInt16 mods = 0;
  if (bits & 1) mods |= shiftKey;
  if (bits & (2 | 8)) mods |= cmdKey;
  if (bits & 4) mods |= controlKey;
  return mods;
}

// Adds to *mods what the layout needs to type the character, keeping what is already there. `mods`
// may be null when only the key code matters.
UInt8 KeyCodeFor(UInt8 character, UInt16* mods) {
  UInt8 keyCode = 0;
  UInt16 extra = 0;
  if (FindKeyForCharacter(character, &keyCode, &extra) && mods) *mods |= extra;
  return keyCode;
}

}  // namespace

void TerminalInputDecoder::SetScreenCells(int columns, int rows) {
  // At least one cell each way, because Mouse clamps to 0 .. count - 1 and std::clamp needs a
  // range that is not reversed.
  fColumns = std::max(1, columns);
  fRows = std::max(1, rows);
}

std::vector<TerminalInputEvent> TerminalInputDecoder::Feed(const void* bytes, size_t length, UInt32 now) {
  std::vector<TerminalInputEvent> out;
  if (length == 0) return out;
  // The wait is timed from when the buffer stopped being empty. Bytes that only lengthen a cut
  // sequence do not restart it; line by line progress through the buffer does, below.
  if (fPending.empty()) fPendingSince = now;
  fPending.append(static_cast<const char*>(bytes), length);
  size_t at = 0;
  while (at < fPending.size()) {
    const size_t used = Decode(reinterpret_cast<const UInt8*>(fPending.data()) + at, fPending.size() - at, false, &out);
    if (used == 0) break;
    at += used;
  }
  fPending.erase(0, at);
  // Something was decoded, so what is left is a new sequence with its own full wait.
  if (at > 0) fPendingSince = now;
  return out;
}

std::vector<TerminalInputEvent> TerminalInputDecoder::Timeout(UInt32 now) {
  std::vector<TerminalInputEvent> out;
  // The unsigned difference stays right when the tick count wraps around.
  if (fPending.empty() || now - fPendingSince < kEscapeTicks) return out;
  size_t at = 0;
  while (at < fPending.size())
    at += Decode(reinterpret_cast<const UInt8*>(fPending.data()) + at, fPending.size() - at, true, &out);
  fPending.clear();
  return out;
}

// Decodes what starts at p; answers the bytes taken, 0 to wait for more
// (never when `final`).
size_t TerminalInputDecoder::Decode(const UInt8* p, size_t n, bool final, std::vector<TerminalInputEvent>* out) {
  // Comes before all else: the rest of an over-long sequence would otherwise be read as typed
  // characters. The byte in 0x40 .. 0x7E that ends it is swallowed too.
  if (fSkipping) {
    size_t i = 0;
    while (i < n && !(p[i] >= 0x40 && p[i] <= 0x7E)) ++i;
    if (i < n) { fSkipping = false; return i + 1; }
    return n;
  }
  if (fInPaste) {
    if (p[0] == kEscapeCharCode) {
      // Compares as much of the end mark as has arrived. A partial match waits, since the mark may
      // be split between two reads; once final, the ESC falls through and is dropped as a control
      // byte.
      const size_t k = std::min(n, kPasteEndLength);
      if (std::memcmp(p, kPasteEnd, k) == 0) {
        if (k == kPasteEndLength) { fInPaste = false; return k; }
        if (!final) return 0;
      }
    }
    char32_t c = 0;
    size_t used = DecodeUtf8(p, n, &c);
    if (used == 0) {
      if (!final) return 0;
      c = 0xFFFD;
      used = n;
    }
    // Text: its characters, line breaks and tabs, no modifier; other
    // control bytes are nothing anybody typed.
    if (c == '\r' || c == '\n') out->push_back({InputKind::kKeyDown, kReturnCharCode, kReturnKeyCode, 0, 0, {0, 0}});
    else if (c == '\t') out->push_back({InputKind::kKeyDown, kTabCharCode, kTabKeyCode, 0, 0, {0, 0}});
    else if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
    } else {
      TerminalInputEvent e;
      const UInt8 code = MacRoman(c);
      e.charCode = code;
      if (!code) e.unicode = c <= 0xFFFF ? UniChar(c) : UniChar(0xFFFD);
      UInt16 mods = 0;
      // The layout's own modifiers are set, but fHeld is neither applied nor released, so a
      // modifier held with F5 to F7 outlasts the paste.
      if (code) e.keyCode = KeyCodeFor(code, &mods);
      e.modifiers = mods;
      out->push_back(e);
    }
    return used;
  }
  if (p[0] == kEscapeCharCode) return DecodeEscape(p, n, final, out);
  if (p[0] < 0x20 || p[0] == 0x7F) {
    Control(p[0], 0, out);
    return 1;
  }
  char32_t c = 0;
  const size_t used = DecodeUtf8(p, n, &c);
  if (used == 0) return final ? n : 0;  // a cut character at the end is dropped
  if (c != 0xFFFD) Character(c, 0, out);
  return used;
}

size_t TerminalInputDecoder::DecodeEscape(const UInt8* p, size_t n, bool final,
                                          std::vector<TerminalInputEvent>* out) {
  // A lone ESC may be the Escape key or the start of a sequence; only the timeout can tell them
  // apart.
  if (n == 1) {
    if (!final) return 0;
    Key(kEscapeCharCode, kEscapeKeyCode, 0, out);
    return 1;
  }
  // SIZE_MAX means no described key matched. Zero has to be passed on, because it asks for more
  // bytes.
  if (const size_t used = DescribedKey(p, n, final, out); used != SIZE_MAX) return used;
  const UInt8 second = p[1];
  if (second == '[') {
    size_t i = 2;
    while (i < n && p[i] >= 0x20 && p[i] <= 0x3F) ++i;
    if (i < n && p[i] >= 0x40 && p[i] <= 0x7E) {
      // A complete but over-long sequence is taken whole without being interpreted, so nothing of
      // it leaks out as keys.
      if (i - 2 <= kMaxSequence) Csi(std::string(reinterpret_cast<const char*>(p + 2), i - 2), p[i], out);
      return i + 1;
    }
    if (i < n) return i;  // broken by a byte that cannot be in it: dropped up to there
    // The end has not come yet, so the buffer is given up now and Decode drops the rest as it
    // arrives. This bounds how much a sequence without an end can store.
    if (i - 2 > kMaxSequence) { fSkipping = true; return n; }
    if (!final) return 0;
    if (n == 2) Character('[', cmdKey, out);  // Alt-[
    return n;
  }
  if (second == 'O') {
    if (n == 2) {
      if (!final) return 0;
      Character('O', cmdKey, out);  // Alt-Shift-O
      return 2;
    }
    size_t i = 2;
    UInt16 mods = 0;
    // Some terminals put a modifier digit after the O: ESC O 5 P is Control-F1. The digit may be
    // the last byte so far, hence the second length check.
    if (p[i] >= '0' && p[i] <= '9') {
      mods = ModifierParameter(p[i] - '0');
      if (++i >= n) return final ? n : 0;
    }
    if (p[i] >= 0x40 && p[i] <= 0x7E) {
      Ss3(p[i], mods, out);
      return i + 1;
    }
    // The byte that does not fit is left in place and decoded next.
    return i;
  }
  if (second == kEscapeCharCode) {
    // Takes only the first ESC as the Escape key; the second may begin a sequence of its own, such
    // as an arrow key.
    Key(kEscapeCharCode, kEscapeKeyCode, 0, out);
    return 1;
  }
  if (second < 0x20 || second == 0x7F) {
    Control(second, cmdKey, out);
    return 2;
  }
  char32_t c = 0;
  const size_t used = DecodeUtf8(p + 1, n - 1, &c);
  if (used == 0) return final ? n : 0;
  if (c != 0xFFFD) Character(c, cmdKey, out);
  // The 1 is the ESC in front of the character.
  return 1 + used;
}

size_t TerminalInputDecoder::DescribedKey(const UInt8* p, size_t n, bool final,
                                          std::vector<TerminalInputEvent>* out) {
  const KeySequence* hit = nullptr;
  bool longer = false;
  for (const KeySequence& k : fKeys) {
    const size_t length = k.bytes.size();
    if (n >= length && std::memcmp(p, k.bytes.data(), length) == 0) {
      // The longest match wins when one key's sequence is the beginning of another's.
      if (hit == nullptr || length > hit->bytes.size()) hit = &k;
    } else if (n < length && std::memcmp(p, k.bytes.data(), n) == 0) {
      longer = true;
    }
  }
  // Waits even when a shorter key already matched, as the next bytes may complete the longer one.
  // At the timeout the shorter match is taken.
  if (longer && !final) return 0;
  if (hit == nullptr) return SIZE_MAX;
  switch (hit->key) {
    case NamedKey::kUp: Key(kUpArrowCharCode, kUpArrowKeyCode, 0, out); break;
    case NamedKey::kDown: Key(kDownArrowCharCode, kDownArrowKeyCode, 0, out); break;
    case NamedKey::kLeft: Key(kLeftArrowCharCode, kLeftArrowKeyCode, 0, out); break;
    case NamedKey::kRight: Key(kRightArrowCharCode, kRightArrowKeyCode, 0, out); break;
    case NamedKey::kHome: Key(kHomeCharCode, kHomeKeyCode, 0, out); break;
    case NamedKey::kEnd: Key(kEndCharCode, kEndKeyCode, 0, out); break;
    case NamedKey::kPageUp: Key(kPageUpCharCode, kPageUpKeyCode, 0, out); break;
    case NamedKey::kPageDown: Key(kPageDownCharCode, kPageDownKeyCode, 0, out); break;
    case NamedKey::kForwardDelete: Key(kDeleteCharCode, kForwardDeleteKeyCode, 0, out); break;
    case NamedKey::kHelp: Key(kHelpCharCode, kHelpKeyCode, 0, out); break;
    case NamedKey::kBackTab: Key(kTabCharCode, kTabKeyCode, shiftKey, out); break;
    // The function keys are numbered by their distance from kF1, so the enumerators from kF1 on
    // must stay consecutive and in order, with no other key after them.
    default: Function(1 + int(hit->key) - int(NamedKey::kF1), 0, out); break;
  }
  return hit->bytes.size();
}

void TerminalInputDecoder::Csi(const std::string& params, UInt8 final, std::vector<TerminalInputEvent>* out) {
  if (!params.empty() && params[0] == '<') {
    if (final == 'M' || final == 'm') Mouse(params.substr(1), final == 'm', out);
    return;
  }
  if (!params.empty() && (params[0] < '0' || params[0] > ';')) return;  // private replies: not keys
  const std::vector<int> numbers = Numbers(params);
  // The second number holds the modifiers: in ESC [ 1;5C it is 5, so the result is Control with
  // the right arrow.
  const UInt16 mods = numbers.size() > 1 ? ModifierParameter(numbers[1]) : 0;
  if (LetterKey(final, mods, out)) return;
  switch (final) {
    case 'Z': Key(kTabCharCode, kTabKeyCode, mods | shiftKey, out); return;
    // Focus reports carry no parameters; the same final byte with parameters is something else and
    // is ignored.
    case 'I': if (params.empty()) out->push_back({InputKind::kResume, 0, 0, 0, 0, {0, 0}}); return;
    case 'O': if (params.empty()) out->push_back({InputKind::kSuspend, 0, 0, 0, 0, {0, 0}}); return;
    case '~': break;
    default: return;
  }
  switch (numbers[0]) {
    case 1: case 7: Key(kHomeCharCode, kHomeKeyCode, mods, out); return;
    case 4: case 8: Key(kEndCharCode, kEndKeyCode, mods, out); return;
    case 2: Key(kHelpCharCode, kHelpKeyCode, mods, out); return;
    case 3: Key(kDeleteCharCode, kForwardDeleteKeyCode, mods, out); return;
    case 5: Key(kPageUpCharCode, kPageUpKeyCode, mods, out); return;
    case 6: Key(kPageDownCharCode, kPageDownKeyCode, mods, out); return;
    // From here on Decode treats the bytes as pasted text until the end mark turns the flag off.
    case 200: fInPaste = true; return;
    default: break;
  }
  // The codes skip 16 and 22, so a table is used instead of arithmetic: 17 is F6 and 23 is F11. A
  // code not listed gives no event.
  static constexpr struct { int code, number; } kFunctions[] = {
      {11, 1}, {12, 2}, {13, 3}, {14, 4}, {15, 5}, {17, 6},
      {18, 7}, {19, 8}, {20, 9}, {21, 10}, {23, 11}, {24, 12}};
  for (auto f : kFunctions)
    if (f.code == numbers[0]) Function(f.number, mods, out);
}

// The keys CSI and SS3 both end in a letter: arrows, Home, End, F1 to F4.
bool TerminalInputDecoder::LetterKey(UInt8 final, UInt16 mods, std::vector<TerminalInputEvent>* out) {
  switch (final) {
    case 'A': Key(kUpArrowCharCode, kUpArrowKeyCode, mods, out); return true;
    case 'B': Key(kDownArrowCharCode, kDownArrowKeyCode, mods, out); return true;
    case 'C': Key(kRightArrowCharCode, kRightArrowKeyCode, mods, out); return true;
    case 'D': Key(kLeftArrowCharCode, kLeftArrowKeyCode, mods, out); return true;
    case 'H': Key(kHomeCharCode, kHomeKeyCode, mods, out); return true;
    case 'F': Key(kEndCharCode, kEndKeyCode, mods, out); return true;
    // The letters run in order, so 'R' is 1 + 2, which is F3.
    case 'P': case 'Q': case 'R': case 'S': Function(1 + final - 'P', mods, out); return true;
    default: return false;
  }
}

void TerminalInputDecoder::Ss3(UInt8 final, UInt16 mods, std::vector<TerminalInputEvent>* out) {
  if (LetterKey(final, mods, out)) return;
  if (final == 'M') Key(kEnterCharCode, kEnterKeyCode, mods, out);
}

void TerminalInputDecoder::Mouse(const std::string& params, bool release, std::vector<TerminalInputEvent>* out) {
  // Numbers skips characters it does not know, so a malformed report is refused here before it
  // could pass for a valid one.
  for (char ch : params)
    if (ch != ';' && (ch < '0' || ch > '9')) return;
  const std::vector<int> numbers = Numbers(params);
  if (numbers.size() != 3) return;
  const int b = numbers[0];
  if (b & 128) return;  // extra buttons
  const int col = std::clamp(numbers[1] - 1, 0, fColumns - 1);
  const int row = std::clamp(numbers[2] - 1, 0, fRows - 1);
  TerminalInputEvent e;
  // Reports count from 1 and cells are 8 by 16 pixels. Column 10, row 5 becomes cell 9, 4 and the
  // point h 76, v 72; Point takes v first.
  e.where = {SInt16(row * 16 + 8), SInt16(col * 8 + 4)};
  // Wheel steps carry no modifiers and leave the held ones for the next key or click.
  if (b & 64) {
    // The wheel: up (64) and down (65); sideways (66, 67) is not used.
    if (release || (b & 3) > 1) return;
    e.kind = InputKind::kWheel;
    e.charCode = (b & 3) == 0 ? 1 : 0;
    out->push_back(e);
    return;
  }
  UInt16 mods = 0;
  if (b & 4) mods |= shiftKey;
  if (b & 8) mods |= cmdKey;
  if (b & 16) mods |= controlKey;
  const int button = b & 3;
  if (b & 32) {
    e.kind = InputKind::kMouseMove;
    // Moving does not use up the held modifiers either; they must last until the click is
    // finished.
    e.modifiers = mods | fHeld;
    out->push_back(e);
    return;
  }
  if (button == 1 || button == 3) return;  // the middle button; a release with no button
  if (button == 2) mods |= controlKey;      // the right button: a contextual click
  e.modifiers = mods | fHeld;
  if (!release) {
    e.kind = InputKind::kMouseDown;
    fButtonDown = true;
    out->push_back(e);
    return;
  }
  // A release without a press that was reported, for example one begun before reports were on,
  // would give the program an unmatched mouse-up.
  if (!fButtonDown) return;
  fButtonDown = false;
  e.kind = InputKind::kMouseUp;
  out->push_back(e);
  // Released after the mouse-up and not the mouse-down, so both halves of a click and the drag
  // between them carry the same modifiers.
  ReleaseHeld(out);
}

void TerminalInputDecoder::Character(char32_t c, UInt16 mods, std::vector<TerminalInputEvent>* out) {
  if (c >= 0x80 && c < 0xA0) return;  // C1 controls: no key types them
  const UInt8 code = MacRoman(c);
  TerminalInputEvent e;
  e.charCode = code;
  if (!code) e.unicode = c <= 0xFFFF ? UniChar(c) : UniChar(0xFFFD);
  if (code) e.keyCode = KeyCodeFor(code, &mods);
  e.modifiers = mods | fHeld;
  out->push_back(e);
  ReleaseHeld(out);
}

void TerminalInputDecoder::Control(UInt8 byte, UInt16 mods, std::vector<TerminalInputEvent>* out) {
  switch (byte) {
    case '\r': Key(kReturnCharCode, kReturnKeyCode, mods, out); return;
    case '\t': Key(kTabCharCode, kTabKeyCode, mods, out); return;
    case 0x08: case 0x7F: Key(kBackspaceCharCode, kBackspaceKeyCode, mods, out); return;
    case kEscapeCharCode: Key(kEscapeCharCode, kEscapeKeyCode, mods, out); return;
    case 0x03: {  // Ctrl-C: cancel, on whatever key types the period
      UInt16 m = mods | cmdKey;
      const UInt8 key = KeyCodeFor('.', &m);
      // Key code 0 here means the layout has no period, so the standard period key stands in.
      Key('.', key ? key : UInt8(kPeriodKeyCode), m, out);
      return;
    }
    case 0x00: Key(kNullCharCode, kSpaceKeyCode, mods | controlKey, out); return;
    // Ctrl-A and Ctrl-E: to the start and the end of the line, as in the
    // terminal's own line editing.
    case 0x01: Key(kHomeCharCode, kHomeKeyCode, mods | controlKey, out); return;
    case 0x05: Key(kEndCharCode, kEndKeyCode, mods | controlKey, out); return;
    case 0x1A:  // Ctrl-Z
      out->push_back({InputKind::kStop, 0, 0, 0, 0, {0, 0}});
      ReleaseHeld(out);
      return;
    default: break;
  }
  // Control-letter and Control-\ ] ^ _ as a Mac keyboard gives them.
  static constexpr char kHigh[] = {'\\', ']', '6', '-'};
  // Finds the key behind the control byte: 0x06 gives 'f', 0x1E gives '6', the key that carries ^.
  // ESC was handled above, so the index stays within 0 .. 3. The event keeps the control byte as
  // its character.
  const UInt8 base = byte <= 0x1A ? UInt8('a' + byte - 1) : UInt8(kHigh[byte - 0x1C]);
  Key(byte, KeyCodeFor(base, nullptr), mods | controlKey, out);
}

void TerminalInputDecoder::Key(UInt8 charCode, UInt8 keyCode, UInt16 mods, std::vector<TerminalInputEvent>* out) {
  out->push_back({InputKind::kKeyDown, charCode, keyCode, UInt16(mods | fHeld), 0, {0, 0}});
  // The release follows the key, so the program sees the key with its modifiers before the event
  // that clears them.
  ReleaseHeld(out);
}

void TerminalInputDecoder::Function(int number, UInt16 mods, std::vector<TerminalInputEvent>* out) {
  const UInt16 toggles[] = {optionKey, shiftKey, cmdKey};
  if (number >= 5 && number <= 7) {
    // A toggle: a second press lets the modifier go, and F5 then F6 holds both Option and Shift.
    // These presses do not release what is held.
    fHeld ^= toggles[number - 5];
    out->push_back({InputKind::kModifiers, 0, 0, fHeld, 0, {0, 0}});
    return;
  }
  if (number == 10) {
    out->push_back({InputKind::kMenuBar, 0, 0, UInt16(mods | fHeld), 0, {0, 0}});
    return;
  }
  static constexpr UInt8 kCodes[] = {kF1KeyCode, kF2KeyCode, kF3KeyCode, kF4KeyCode, kF5KeyCode, kF6KeyCode,
                                     kF7KeyCode, kF8KeyCode, kF9KeyCode, kF10KeyCode, kF11KeyCode, kF12KeyCode};
  // `number` must be 1 to 12, as it indexes the table directly.
  Key(kFunctionKeyCharCode, kCodes[number - 1], mods, out);
}

void TerminalInputDecoder::ReleaseHeld(std::vector<TerminalInputEvent>* out) {
  // With nothing held there is no change to report, so ordinary typing adds no extra events.
  if (fHeld == 0) return;
  fHeld = 0;
  out->push_back({InputKind::kModifiers, 0, 0, 0, 0, {0, 0}});
}

void PostTerminalInput(const TerminalInputEvent& input) {
  switch (input.kind) {
    case InputKind::kKeyDown: PostKeyDown(input.charCode, input.keyCode, input.modifiers, input.unicode); return;
    case InputKind::kMouseDown: PostMouseDown(input.where, input.modifiers); return;
    case InputKind::kMouseUp: PostMouseUp(input.where, input.modifiers); return;
    case InputKind::kMouseMove: PostMouseMove(input.where); return;
    case InputKind::kModifiers: PostNullEvent(input.modifiers); return;
    case InputKind::kSuspend: PostSuspend(); return;
    case InputKind::kResume: PostResume(); return;
    case InputKind::kMenuBar:
    case InputKind::kStop:
    case InputKind::kWheel: return;  // the front end acts on these itself
  }
}

}  // namespace terminal
