// Panes, views and commanders for tests that log what they do, so that a
// test can compare the order of drawing, clicks, creation, commands and
// keys with what it expects.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/core/LCommander.h"
#include "platform/ui/core/LPane.h"
#include "platform/ui/core/LView.h"

namespace uitest {

// The log the spy panes and views write to; tests clear it.
inline std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

// A pane that logs drawing, clicks and creation as "draw:ID",
// "click:IDxCOUNT", "finish:ID".
class SpyPane : public LPane {
 public:
  explicit SpyPane(const SPaneInfo& info) : LPane(info) {}
  explicit SpyPane(LStream* stream) : LPane(stream) {}
  void DrawSelf() override { Log().push_back("draw:" + std::to_string(GetPaneID())); }
  void ClickSelf(const SMouseDownEvent&) override {
    Log().push_back("click:" + std::to_string(GetPaneID()) + "x" + std::to_string(GetClickCount()));
  }
  void FinishCreateSelf() override { Log().push_back("finish:" + std::to_string(GetPaneID())); }
};

// A view that logs drawing and creation.
class SpyView : public LView {
 public:
  SpyView(const SPaneInfo& p, const SViewInfo& v) : LView(p, v) {}
  explicit SpyView(LStream* stream) : LView(stream) {}
  void DrawSelf() override { Log().push_back("draw:" + std::to_string(GetPaneID())); }
  void FinishCreateSelf() override { Log().push_back("finish:" + std::to_string(GetPaneID())); }
};

// A commander that obeys one command (enabled, with a mark when set) and,
// when asked, takes every key; it logs them as "name:command" and
// "name:keyC".
class SpyCommander : public LCommander {
 public:
  SpyCommander(const char* name, LCommander* super, std::vector<std::string>* log)
      : LCommander(super), fName(name), fLog(log) {}
  Boolean ObeyCommand(CommandT command, void* ioParam) override {
    if (command == fCommand) {
      fLog->push_back(fName + ":" + std::to_string(command));
      return true;
    }
    return LCommander::ObeyCommand(command, ioParam);
  }
  void FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                         StringPtr outName) override {
    if (command == fCommand) {
      outEnabled = true;
      outUsesMark = fMark != 0;
      outMark = fMark;
      return;
    }
    LCommander::FindCommandStatus(command, outEnabled, outUsesMark, outMark, outName);
  }
  Boolean HandleKeyPress(const EventRecord& e) override {
    if (fKeys) {
      fLog->push_back(fName + ":key" + std::string(1, char(e.message & charCodeMask)));
      return true;
    }
    return LCommander::HandleKeyPress(e);
  }
  std::string fName;
  std::vector<std::string>* fLog;
  CommandT fCommand = 0;
  UInt16 fMark = 0;
  bool fKeys = false;
};

}  // namespace uitest
