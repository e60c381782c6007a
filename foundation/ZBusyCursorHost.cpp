/*
 * Routes busy cursor calls to the one installed host, or to a shared silent host when there is
 * none, so callers need no null test.
 */
#include "foundation/ZBusyCursorHost.h"

namespace {

class NoBusyCursor final : public ZBusyCursorHost {
 public:
  void Begin(SInt16, bool, UInt32) override {}
  void End() override {}
  void Spin() override {}
  void Pause() override {}
  void Resume() override {}
  bool IsSpinning() override { return false; }
};

ZBusyCursorHost* gHost = nullptr;

}  // namespace

ZBusyCursorHost::~ZBusyCursorHost() = default;

ZBusyCursorHost& ZBusyCursorHost::Get() {
  static NoBusyCursor none;
  return gHost ? *gHost : none;
}

// The pointer is only borrowed: the host must outlive its installation and any StBusyCursor still
// bound to it.
ZBusyCursorHost* ZBusyCursorHost::Install(ZBusyCursorHost* host) {
  ZBusyCursorHost* previous = gHost;
  gHost = host;
  return previous;
}

StBusyCursor::StBusyCursor(SInt16 acurID, bool followMouse, UInt32 frameInterval) : fHost(ZBusyCursorHost::Get()) {
  fHost.Begin(acurID, followMouse, frameInterval);
}

StBusyCursor::~StBusyCursor() { fHost.End(); }
