/*
 * Holds the one installed host in a global that is swapped and read without locking; the host is
 * never deleted here.
 */
#include "wipe/engine/WipeHost.h"

#include "wipe/engine/WipeErrors.h"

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

OSErr ShowInUseAlert() {
  if (gHost != nullptr) gHost->ShowInUseAlert();
  return kWipeErrInUse;
}
