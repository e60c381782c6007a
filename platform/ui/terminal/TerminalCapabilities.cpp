#include "platform/ui/terminal/TerminalCapabilities.h"

#include <cstring>

// tinfo's header defines a macro for every capability name: it comes last,
// and nothing here is named like one.
#include <term.h>

namespace terminal {
namespace {

// A string capability without its padding ("$<5>"); empty when absent.
std::string StringOf(const char* name) {
  const char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  std::string out;
  for (const char* p = value; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

bool Has(const char* name) { return !StringOf(name).empty(); }

ColorMode ColorsFrom(int count) {
  if (count >= 256) return ColorMode::k256;
  if (count >= 16) return ColorMode::k16;
  if (count >= 8) return ColorMode::k8;
  return ColorMode::kNone;
}

bool SaysTrueColor(const char* colorterm) { return ColorModeFromEnvironment(colorterm) == ColorMode::kTrueColor; }

}  // namespace

ColorMode ColorModeFromEnvironment(const char* colorterm) {
  if (colorterm && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0))
    return ColorMode::kTrueColor;
  return ColorMode::k256;
}

TerminalCapabilities CapabilitiesFor(const char* term, const char* colorterm) {
  TerminalCapabilities caps;
  int status = 0;
  if (term == nullptr || *term == '\0' || setupterm(term, -1, &status) != 0 || status != 1) {
    if (caps.colors == ColorMode::k256 && SaysTrueColor(colorterm)) caps.colors = ColorMode::kTrueColor;
    return caps;
  }
  const int count = tigetnum(const_cast<char*>("colors"));
  caps.colors = Has("setaf") || Has("setf") ? ColorsFrom(count) : ColorMode::kNone;
  if (caps.colors == ColorMode::k256 && (SaysTrueColor(colorterm) || tigetflag(const_cast<char*>("RGB")) == 1))
    caps.colors = ColorMode::kTrueColor;
  caps.bold = Has("bold");
  caps.dim = Has("dim");
  caps.underline = Has("smul");
  // A description that cannot even move the cursor (dumb) says nothing of
  // the terminal, which is driven with ANSI sequences all the same: its
  // highlights take ANSI's reverse video.
  caps.reverse = Has("rev") || !Has("cup");
  caps.alternateScreen = Has("smcup");
  caps.mouse = Has("kmous");
  static constexpr struct {
    const char* name;
    NamedKey key;
  } kKeys[] = {
      {"kcuu1", NamedKey::kUp},     {"kcud1", NamedKey::kDown},          {"kcub1", NamedKey::kLeft},
      {"kcuf1", NamedKey::kRight},  {"khome", NamedKey::kHome},          {"kend", NamedKey::kEnd},
      {"kpp", NamedKey::kPageUp},   {"knp", NamedKey::kPageDown},        {"kdch1", NamedKey::kForwardDelete},
      {"kich1", NamedKey::kHelp},   {"kcbt", NamedKey::kBackTab},        {"kf1", NamedKey::kF1},
      {"kf2", NamedKey::kF2},       {"kf3", NamedKey::kF3},              {"kf4", NamedKey::kF4},
      {"kf5", NamedKey::kF5},       {"kf6", NamedKey::kF6},              {"kf7", NamedKey::kF7},
      {"kf8", NamedKey::kF8},       {"kf9", NamedKey::kF9},              {"kf10", NamedKey::kF10},
      {"kf11", NamedKey::kF11},     {"kf12", NamedKey::kF12},
  };
  for (const auto& k : kKeys) {
    std::string bytes = StringOf(k.name);
    // Keys that send a control character alone are decoded as that character.
    if (bytes.size() >= 2 && bytes[0] == '\x1b') caps.keys.push_back(KeySequence{std::move(bytes), k.key});
  }
  del_curterm(cur_term);
  return caps;
}

std::string EnterSequenceFor(const TerminalCapabilities& caps) {
  std::string s;
  if (caps.alternateScreen) s += "\x1b[?1049h";
  s += "\x1b[?25l";  // hidden cursor
  if (caps.mouse) {
    s += "\x1b[?1002h"  // button-event mouse tracking
         "\x1b[?1003h"  // any-event tracking (hover)
         "\x1b[?1006h"  // SGR reports
         "\x1b[?1004h"  // focus in / out
         "\x1b[?2004h";  // bracketed paste
  }
  s += "\x1b[0m\x1b[2J";
  return s;
}

std::string LeaveSequenceFor(const TerminalCapabilities& caps) {
  std::string s;
  if (caps.mouse) s += "\x1b[?2004l\x1b[?1004l\x1b[?1006l\x1b[?1003l\x1b[?1002l";
  s += "\x1b[0m\x1b[?25h";
  // Without an alternate screen the program's last frame stays: cleared.
  s += caps.alternateScreen ? "\x1b[?1049l" : "\x1b[2J\x1b[H";
  return s;
}

}  // namespace terminal
