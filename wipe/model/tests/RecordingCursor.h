// The busy cursor as the user interface would show it, for the tests of
// the wipe program's layers: the animations begun and not yet ended, and
// the turns asked of it. Installed for as long as it lives.
#pragma once

#include <vector>

#include "foundation/ZBusyCursorHost.h"

namespace wipetest {

class RecordingCursor : public ZBusyCursorHost {
 public:
  RecordingCursor() { fOld = Install(this); }
  ~RecordingCursor() override { Install(fOld); }
  void Begin(SInt16 acurID, bool, UInt32) override {
    shown.push_back(acurID);
    begun.push_back(acurID);
  }
  void End() override { shown.pop_back(); }
  void Spin() override { spins++; }
  void Pause() override {}
  void Resume() override {}
  bool IsSpinning() override { return !shown.empty(); }

  std::vector<SInt16> shown, begun;
  int spins = 0;

 private:
  ZBusyCursorHost* fOld = nullptr;
};

}  // namespace wipetest
