#include "wipe/engine/WipeHost.h"

namespace {

WipeHost* gHost = nullptr;

}  // namespace

WipeHost::~WipeHost() = default;

WipeHost* GetWipeHost() { return gHost; }

WipeHost* SetWipeHost(WipeHost* host) {
  WipeHost* previous = gHost;
  gHost = host;
  return previous;
}
