/*
 * Counts live plug-in instances per factory in one map; adding, removing and querying all take the
 * same mutex.
 */
#include "platform/diskimage/CFPlugIn.h"

#include <map>
#include <mutex>

namespace {
std::mutex gInstancesLock;
// Keyed by the reference, not the UUID's bytes, so add and remove must pass the same one.
std::map<CFUUIDRef, long> gInstances;
}  // namespace

CFUUIDRef IUnknownUUID() {
  return CFUUIDGetConstantUUIDWithBytes(nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46);
}

void CFPlugInAddInstanceForFactory(CFUUIDRef factoryID) {
  if (factoryID == nullptr) return;
  std::lock_guard<std::mutex> hold(gInstancesLock);
  ++gInstances[factoryID];
}

void CFPlugInRemoveInstanceForFactory(CFUUIDRef factoryID) {
  if (factoryID == nullptr) return;
  std::lock_guard<std::mutex> hold(gInstancesLock);
  auto it = gInstances.find(factoryID);
  // The last removal erases the entry; one without a matching add changes nothing.
  if (it != gInstances.end() && --it->second <= 0) gInstances.erase(it);
}

long CFPlugInInstanceCountForFactory(CFUUIDRef factoryID) {
  std::lock_guard<std::mutex> hold(gInstancesLock);
  auto it = gInstances.find(factoryID);
  return it == gInstances.end() ? 0 : it->second;
}
