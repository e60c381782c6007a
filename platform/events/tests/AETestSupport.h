// Small helpers of the Apple-event tests.
#pragma once

#include <string>

#include "platform/events/AEObjects.h"
#include "platform/events/AppleEvents.h"

namespace aetest {

// Disposes of a descriptor at the end of a scope.
struct Owned {
  AEDesc d;
  Owned() { AEInitializeDesc(&d); }
  ~Owned() { AEDisposeDesc(&d); }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  AEDesc* operator&() { return &d; }
};

inline std::string Text(const AEDesc* d) {
  std::string s(size_t(AEGetDescDataSize(d)), '\0');
  AEGetDescData(d, s.data(), Size(s.size()));
  return s;
}

inline void MakeText(const std::string& s, AEDesc* out) { AECreateDesc(typeText, s.data(), Size(s.size()), out); }

inline void MakeLong(SInt32 v, AEDesc* out) { AECreateDesc(typeSInt32, &v, 4, out); }

inline void MakeType(DescType t, AEDesc* out) { AECreateDesc(typeType, &t, 4, out); }

// A specifier: class, form and key, in a container (null: the application).
// Takes the container and key.
inline void Spec(DescType cls, AEDesc* container, DescType form, AEDesc* key, AEDesc* out) {
  AEDesc none;
  AEInitializeDesc(&none);
  CreateObjSpecifier(cls, container ? container : &none, form, key, true, out);
}

inline void SelfTarget(AEDesc* out) {
  ProcessSerialNumber self{0, kCurrentProcess};
  AECreateDesc(typeProcessSerialNumber, &self, sizeof self, out);
}

inline void NewEvent(AEEventClass cls, AEEventID id, AEDesc* target, AppleEvent* out) {
  AECreateAppleEvent(cls, id, target, kAutoGenerateReturnID, kAnyTransactionID, out);
}

inline void NewSelfEvent(AEEventClass cls, AEEventID id, AppleEvent* out) {
  Owned target;
  SelfTarget(&target);
  NewEvent(cls, id, &target, out);
}

inline SInt32 ErrorNumber(const AppleEvent* reply) {
  SInt32 n = 0;
  if (AEGetParamPtr(reply, keyErrorNumber, typeSInt32, nullptr, &n, 4, nullptr) != noErr) return 0;
  return n;
}

}  // namespace aetest
