// The front end a program's event loop polls: it takes the terminal, reads
// its bytes into events on the queue, follows size changes as a display
// change, and writes the screen after each pass that changed it.
//
//   TerminalFrontEnd front;
//   if (front.Start(0, 1)) for (;;) { front.Poll(ms); ...handle events...; front.Redraw(); }
//
// Without a terminal Start answers false and the program runs headless.
#pragma once

#include <string>

#include "platform/ui/terminal/TerminalCompositor.h"
#include "platform/ui/terminal/TerminalControl.h"
#include "platform/ui/terminal/TerminalInput.h"

namespace terminal {

class TerminalFrontEnd {
 public:
  TerminalFrontEnd() = default;
  TerminalFrontEnd(const TerminalFrontEnd&) = delete;
  TerminalFrontEnd& operator=(const TerminalFrontEnd&) = delete;
  ~TerminalFrontEnd();

  bool Start(int inFd, int outFd);
  // Restores the terminal (also done by the destructor).
  void Stop();
  bool running() const { return session_.active(); }

  // Hands the terminal to a launched program and takes it back (a full
  // redraw follows).
  void Release();
  bool Take();

  // Waits up to `timeoutMs` for bytes or a signal, decodes what came and
  // posts it. A quit signal (the terminal already restored) and a dead
  // terminal end the front end (no more reads or writes) and send the
  // program its quit Apple event. False once the terminal is given back.
  bool Poll(int timeoutMs);
  // Composes the screen and writes its difference (nothing when equal).
  void Redraw();
  // The bell.
  void Beep();

  TerminalSize size() const { return size_; }
  UInt16 heldModifiers() const { return decoder_.HeldModifiers(); }
  bool quitAsked() const { return quitAsked_; }
  // Set when F10 was pressed since the last call: the program opens its
  // menu bar from the keyboard.
  bool TakeMenuBarRequest();

 private:
  void ApplySize(TerminalSize size);
  void AskQuit();
  void Write(const std::string& bytes);

  TerminalSession session_;
  TerminalInputDecoder decoder_;
  TerminalFrame shown_;
  TerminalSize size_;
  ColorMode mode_ = ColorMode::k256;
  int in_ = -1, out_ = -1;
  bool dead_ = false;
  bool quitAsked_ = false;
  bool menuBarRequest_ = false;
};

}  // namespace terminal
