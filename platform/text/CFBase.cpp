/*
 * Counts references and live objects; the casts from untyped handles need each object's __CFType
 * base to sit at the handle's own address.
 */
#include "platform/text/CFBase.h"

namespace {
long gLiveObjects = 0;
}

void CFNoteObjectCreated() { ++gLiveObjects; }

CFTypeRef CFRetain(CFTypeRef object) {
  if (object != nullptr) ++const_cast<__CFType*>(static_cast<const __CFType*>(object))->retainCount;
  return object;
}

void CFRelease(CFTypeRef object) {
  if (object == nullptr) return;
  auto* o = const_cast<__CFType*>(static_cast<const __CFType*>(object));
  if (--o->retainCount == 0) {
    // The destructor may release held objects and so re-enter CFRelease.
    delete o;
    --gLiveObjects;
  }
}

CFIndex CFGetRetainCount(CFTypeRef object) {
  return object != nullptr ? static_cast<const __CFType*>(object)->retainCount : 0;
}

long LiveCFObjectCount() { return gLiveObjects; }
