#include "platform/ui/core/ScriptedAnswers.h"

#include <sys/auxv.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <deque>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/events/Events.h"
#include "platform/ui/core/Controls.h"
#include "platform/ui/core/Dialogs.h"
#include "platform/ui/core/LApplication.h"
#include "platform/ui/core/LCommander.h"
#include "platform/ui/core/LControl.h"
#include "platform/ui/core/LDialogBox.h"
#include "platform/ui/core/LPeriodical.h"
#include "platform/ui/core/LView.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/UModelTypes.h"
#include "platform/ui/core/Windows.h"

namespace scriptedanswers {

namespace {

struct Line {
  SInt16 id = 0;
  SInt32 answer = 0;
  bool quit = false;
  std::string text;  // as written, for the log
};

struct Script {
  bool loaded = false;
  bool active = false;
  bool endedEarly = false;  // a line's window never came
  std::deque<Line> lines;
  // Windows answered as nobody would while the first line waits: each
  // once, so that one that stays ends the road instead of being clicked for
  // ever.
  std::vector<const LWindow*> answeredWhileWaiting;
  int idlePasses = 0;  // of the loop, in a row, with the line's window not shown

  void TakeLine() {
    lines.pop_front();
    answeredWhileWaiting.clear();
    idlePasses = 0;
  }
};

Script& TheScript() {
  static Script script;
  return script;
}

// A number, or a four-character code in single quotes.
bool ParseAnswer(const std::string& word, SInt32* out) {
  if (word.size() == 6 && word.front() == '\'' && word.back() == '\'') {
    UInt32 code = 0;
    for (size_t i = 1; i < 5; ++i) code = code << 8 | static_cast<unsigned char>(word[i]);
    *out = SInt32(code);
    return true;
  }
  char* end = nullptr;
  const long value = std::strtol(word.c_str(), &end, 10);
  if (word.empty() || *end != '\0') return false;
  *out = SInt32(value);
  return true;
}

void Parse(const std::string& text, Script* script) {
  std::istringstream in(text);
  std::string raw;
  int number = 0;
  while (std::getline(in, raw)) {
    ++number;
    const std::string content = raw.substr(0, raw.find('#'));
    std::istringstream words(content);
    std::string first, second, extra;
    if (!(words >> first)) continue;
    Line line;
    line.text = first;
    if (first == "quit" && !(words >> second)) {
      line.quit = true;
      script->lines.push_back(line);
      continue;
    }
    SInt32 id = 0;
    if (!(words >> second) || (words >> extra) || !ParseAnswer(first, &id) || id < -32768 || id > 32767 ||
        !ParseAnswer(second, &line.answer)) {
      std::fprintf(stderr, "answers: line %d not understood, left out: %s\n", number, raw.c_str());
      continue;
    }
    line.id = SInt16(id);
    line.text = second;
    script->lines.push_back(line);
  }
  script->active = true;
}

// Set-user or set-group ID programs take nothing from their caller's
// environment.
bool RunsWithMoreRights() { return getauxval(AT_SECURE) != 0 || getuid() != geteuid() || getgid() != getegid(); }

Script& Loaded() {
  Script& script = TheScript();
  if (script.loaded) return script;
  script.loaded = true;
  const char* path = std::getenv("HALVIK_ANSWERS");
  if (path == nullptr || *path == '\0') return script;
  if (RunsWithMoreRights()) {
    std::fprintf(stderr, "answers: ignored (the program runs with more rights than its caller)\n");
    return script;
  }
  std::ifstream file(path);
  if (!file) {
    std::fprintf(stderr, "answers: %s cannot be read; no answers given\n", path);
    return script;
  }
  std::ostringstream text;
  text << file.rdbuf();
  Parse(text.str(), &script);
  return script;
}

LControl* ControlSending(LPane* pane, MessageT message) {
  if (auto* control = dynamic_cast<LControl*>(pane))
    if (control->GetValueMessage() == message && control->IsVisible() && control->IsEnabled()) return control;
  if (auto* view = dynamic_cast<LView*>(pane))
    for (LPane* sub : view->GetSubPanes())
      if (LControl* found = ControlSending(sub, message)) return found;
  return nullptr;
}

// The headless rule for a class library window: its cancel button, else
// its default button.
LControl* HeadlessControl(LWindow* window) {
  auto* box = dynamic_cast<LDialogBox*>(window);
  if (box == nullptr) return nullptr;
  for (PaneIDT id : {box->GetCancelButtonID(), box->GetDefaultButtonID()})
    if (auto* control = dynamic_cast<LControl*>(id != 0 ? box->FindPaneByID(id) : nullptr))
      if (control->IsEnabled()) return control;
  return nullptr;
}

void Click(LControl* control) { control->SimulateHotSpotClick(kControlButtonPart); }

// Whether the program still has something to do that may bring a window:
// an event waiting, or a periodical that wants time (the loop's own
// measure, taken as a loop that sleeps until the earliest is due takes it).
bool WorkDue() {
  EventRecord pending;
  if (EventAvail(everyEvent, &pending)) return true;
  const bool waits = LPeriodical::WaitsUntilDue();
  LPeriodical::SetWaitsUntilDue(true);
  const bool due = LPeriodical::SleepUntilDue(1) != LPeriodical::kNeverDue;
  LPeriodical::SetWaitsUntilDue(waits);
  return due;
}

void Quit() {
  if (LCommander* target = LCommander::GetTarget()) (void)target->ProcessCommand(cmd_Quit, nullptr);
  else if (LApplication* app = LApplication::GetApplication()) (void)app->ProcessCommand(cmd_Quit, nullptr);
}

}  // namespace

bool Active() { return Loaded().active; }

void LoadText(const std::string& text) {
  Script& script = TheScript();
  script = Script();
  script.loaded = true;
  if (!text.empty()) Parse(text, &script);
}

size_t LinesLeft() { return Loaded().lines.size(); }

bool TakeItem(SInt16 resID, const std::string& label, SInt16* item) {
  Script& script = Loaded();
  if (!script.active) return false;
  if (script.lines.empty() || script.lines.front().quit || script.lines.front().id != resID) {
    std::fprintf(stderr, "answers: no line for %s (%d): answered as nobody would\n", label.c_str(), resID);
    return false;
  }
  *item = SInt16(script.lines.front().answer);
  std::fprintf(stderr, "answers: %s answered %s\n", label.c_str(), script.lines.front().text.c_str());
  script.TakeLine();
  return true;
}

bool StepModal(LWindow* window, SInt16 layoutID) {
  Script& script = Loaded();
  if (!script.active || window == nullptr || !window->IsVisible()) return false;
  const bool named = !script.lines.empty() && !script.lines.front().quit && script.lines.front().id == layoutID;
  if (named) {
    if (LControl* control = ControlSending(window, MessageT(script.lines.front().answer))) {
      std::fprintf(stderr, "answers: window %d answered %s\n", layoutID, script.lines.front().text.c_str());
      script.TakeLine();
      if (!control->IsActive()) window->Activate();
      Click(control);
      return true;
    }
  }
  std::fprintf(stderr, "answers: %s for window %d: answered as nobody would\n",
               named ? "no enabled control sends the line's message" : "no line", layoutID);
  if (named) script.TakeLine();
  if (LControl* control = HeadlessControl(window)) Click(control);
  return false;
}

void StepEventLoop() {
  Script& script = Loaded();
  // Nobody answers once the program was told to quit by a signal.
  if (!script.active || script.lines.empty() || IsAnswererGone()) return;
  const Line& next = script.lines.front();
  if (next.quit) {
    if (script.lines.size() != 1) return;
    script.TakeLine();
    std::fprintf(stderr, "answers: quit\n");
    Quit();
    return;
  }
  bool named = false, anyShown = false;
  for (WindowRef w = FrontWindow(); w != nullptr; w = GetNextWindow(w)) {
    LWindow* window = LWindow::FetchWindowObject(w);
    if (window == nullptr || !window->IsVisible()) continue;
    anyShown = true;
    if (window->GetLayoutID() != next.id) continue;
    named = true;
    LControl* control = ControlSending(window, MessageT(next.answer));
    if (control == nullptr) continue;  // not ready yet: the control may come
    // A person's click brings the window to the front first.
    if (!control->IsActive()) {
      window->Select();
      window->Activate();
      if (!control->IsActive()) return;
    }
    std::fprintf(stderr, "answers: window %d answered %s\n", next.id, next.text.c_str());
    script.TakeLine();
    Click(control);
    return;
  }
  // The line's window is up: its control may still come. A program that
  // shows no window has not come to ask anything yet.
  if (named || !anyShown) return;
  // While work is due the line's window may still come; once only an event
  // could bring it (and a second pass has shown the same), none will.
  if (WorkDue()) {
    script.idlePasses = 0;
    return;
  }
  if (++script.idlePasses < 2) return;
  script.idlePasses = 0;
  // Another window waits for an answer the script does not give.
  for (WindowRef w = FrontWindow(); w != nullptr; w = GetNextWindow(w)) {
    LWindow* window = LWindow::FetchWindowObject(w);
    LControl* control = window != nullptr && window->IsVisible() ? HeadlessControl(window) : nullptr;
    if (control == nullptr || std::ranges::find(script.answeredWhileWaiting, window) != script.answeredWhileWaiting.end())
      continue;
    script.answeredWhileWaiting.push_back(window);
    std::fprintf(stderr, "answers: no line for window %d: answered as nobody would\n", window->GetLayoutID());
    if (!control->IsActive()) {
      window->Select();
      window->Activate();
    }
    Click(control);
    return;
  }
  std::fprintf(stderr, "answers: window %d is not shown and no window shown can be answered: the road ends\n",
               next.id);
  script.lines.clear();
  script.endedEarly = true;
  Quit();
}

bool EndedEarly() { return Loaded().endedEarly; }

}  // namespace scriptedanswers
