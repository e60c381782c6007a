// The front end a program's event loop polls: it takes the terminal, reads
// its bytes into events on the queue, follows size changes as a display
// change, and writes the screen after each pass that changed it.
//
//   TerminalFrontEnd front;
//   if (front.Start(0, 1)) for (;;) { WaitNextEvent(...); ...handle it...; front.Redraw(); }
//
// The terminal and its signals are sources of the program's event loop, so
// WaitNextEvent and the menu tracking read them; tracking loops that poll
// StillDown read them through the events layer's mouse pump. The screen is
// drawn each time WaitNextEvent is about to wait and on each tracking step,
// so modal loops show too. F10, or a click on a menu title, opens the
// menu bar for the keyboard: arrows move, Return chooses, Escape closes; it
// is played to MenuSelect as mouse steps, so the program's own mouse-down
// handling opens it.
//
// Without a terminal Start answers false and the program runs headless.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/canvas/Devices.h"
#include "platform/ui/terminal/TerminalCompositor.h"
#include "platform/ui/terminal/TerminalControl.h"
#include "platform/ui/terminal/TerminalInput.h"
#include "platform/ui/terminal/TerminalScreenAudit.h"
#include "platform/ui/terminal/TerminalKeyList.h"
#include "platform/ui/core/Menus.h"
#include "platform/ui/core/Windows.h"

namespace terminal {

// The screen a terminal of that many cells is: below the menu bar, above
// the hint line, with room kept for a titled window's edges.
ScreenConfig TerminalScreen(int columns, int rows);

class TerminalFrontEnd {
 public:
  TerminalFrontEnd() = default;
  TerminalFrontEnd(const TerminalFrontEnd&) = delete;
  TerminalFrontEnd& operator=(const TerminalFrontEnd&) = delete;
  ~TerminalFrontEnd();

  bool Start(int inFd, int outFd);
  // Without a terminal (Start answered false): a quit signal ends the
  // program as it does at a terminal, nobody answering any more and the
  // quit Apple event sent, so the program gives back what it holds.
  void WatchQuitSignals();
  // Restores the terminal (also done by the destructor).
  void Stop();
  bool IsRunning() const { return fSession.IsActive(); }

  // Hands the terminal to a launched program and takes it back (a full
  // redraw follows).
  void Release();
  bool Take();

  // Waits up to `timeoutMs` for bytes or a signal, decodes what came and
  // posts it. A quit signal (the terminal already restored) and a dead
  // terminal end the front end (no more reads or writes) and send the
  // program its quit Apple event. False once the terminal is given back.
  bool Poll(int timeoutMs);
  // One step of a tracking loop: the screen drawn, then up to a tick's wait
  // for input (installed as the events layer's mouse pump).
  void Pump();
  // Composes the screen and writes its difference (nothing when equal).
  void Redraw();
  // The bell.
  void Beep();

  TerminalSize GetSize() const { return fSize; }
  UInt16 GetHeldModifiers() const { return fDecoder.HeldModifiers(); }
  bool IsQuitAsked() const { return fQuitAsked; }
  // The menu bar is open for the keyboard (or after a click on a title).
  bool IsInMenuMode() const { return fMenu.active; }
  // The list of keys and commands (F1, or the Help menu): it takes the
  // keys while it is open.
  void OpenKeyList();
  bool IsKeyListOpen() const { return fKeyList.open; }

 private:
  void ApplySize(TerminalSize size);
  void AskQuit();
  void Write(const std::string& bytes);
  void Attach();
  void Detach();
  void OnInput(short revents);
  void OnSignals();
  void Die();
  void Deliver(const std::vector<TerminalInputEvent>& events);
  // Settles a title click or F10 once the program has shown what it did
  // with the mouse-down: opened the menu (menu mode goes on) or not (the
  // release goes to the program, held input after it). `mayCancel` is false
  // where the program may not have taken the mouse-down yet.
  void Settle(bool mayCancel);
  void ArmEscapeTimer();
  // Menu mode: keys and clicks played to MenuSelect as mouse steps.
  bool MenuInput(const TerminalInputEvent& e);
  void MenuOpen(size_t index);
  void MenuStep(MenuRef menu, bool down);
  void KeepWindowsOnScreen();
  // Zooms each window that can zoom when it is first shown.
  void ZoomNewWindows();
  void Wheel(const TerminalInputEvent& e);
  void PlaceCursor(bool moved, std::string* bytes);
  // Without colours or reverse video, highlights show by a marker.
  bool MarksStandOut() const { return fMode == ColorMode::kNone && !(fShownAttributes & kCellReverse); }
  void AuditScreen();
  struct Hint {
    std::u32string key;
    std::u32string label;
    TerminalInputEvent input;     // what a click on it does
    std::pair<int, int> span;     // the columns it took
  };
  std::vector<Hint> CurrentHints() const;
  bool HintClick(const TerminalInputEvent& e);
  void MenuMoveTo(Point where);
  void KeyListInput(const TerminalInputEvent& e);
  void MenuEnd(bool choose);

  // How long a played press may stay queued before the program is taken
  // not to track the menu bar (five seconds).
  static constexpr UInt32 kMenuPressWait = 300;
  struct MenuMode {
    bool active = false;
    bool clickPending = false;  // a mouse-down on row 0 waits for its mouse-up
    bool swallowUp = false;     // a click chose in the open menu: its mouse-up was played
    bool unsettled = false;     // menu mode waits for the program to open the menu
    bool upHeld = false;        // a title click's release, held until then
    Point downAt{0, 0};
    size_t menu = 0;            // which bar menu
    MenuItemIndex item = 0;     // 0: the title
    Point at{0, 0};             // where the played mouse is
    UInt32 since = 0;           // when it began waiting for the program, in ticks
  };

  TerminalSession fSession;
  TerminalInputDecoder fDecoder;
  TerminalFrame fShown;
  TerminalFrame fNext;  // composed into, then swapped with fShown
  TerminalSize fSize;
  TerminalCapabilities fCaps;
  ColorMode fMode = ColorMode::k256;
  UInt8 fShownAttributes = kAllAttributes;
  int fIn = -1, fOut = -1;
  bool fDead = false;
  bool fQuitAsked = false;
  MenuMode fMenu;
  TerminalInputEvent fHeldUp;
  std::vector<TerminalInputEvent> fBacklog;  // input that came after a held release
  UInt32 fInputSource = 0, fSignalSource = 0, fEscapeTimer = 0;
  // Windows moved to fit the screen: where their owner put them (content
  // top-left) and where they were put.
  // Where and how large the owner made a window, and what the screen
  // left of it.
  struct Placement {
    Point owner;
    Point placed;
    SDimension16 ownerSize{0, 0};
    SDimension16 placedSize{0, 0};
  };
  std::map<WindowRef, Placement> fPlaced;
  std::set<UInt32> fSeen;  // the windows shown so far, by event number
  std::vector<Hint> fHints;  // as the hint line shows them
  ScreenAudit fAudit;        // HALVIK_SCREEN_AUDIT's checks
  struct KeyList {
    bool open = false;
    bool drawn = false;  // the last frame written showed it
    std::vector<KeyListLine> lines;
    int top = 0;
    int shown = 1;  // lines it shows at once
  };
  KeyList fKeyList;
  // The terminal's cursor as last written (unknown after a full redraw).
  bool fCursorKnown = false, fCursorShown = false;
  int fCursorCol = -1, fCursorRow = -1;
};

}  // namespace terminal
