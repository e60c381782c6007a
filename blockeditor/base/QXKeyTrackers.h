// Scoped samplers of the Option and Command keys: the outermost scope reads
// the key when it begins, and code inside any number of nested scopes sees
// that state (a key pressed later is not seen); outside every scope the
// sample is clear. One count and one sample per key for the program.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

// Whether the key with this virtual key code (0-127) is down now.
Boolean IsKeyPressed(UInt8 keyCode);

template <UInt8 kKeyCode>
class TKeyTracker {
 public:
  TKeyTracker() { Enter(); }
  virtual ~TKeyTracker() { Leave(); }
  TKeyTracker(const TKeyTracker&) = delete;
  TKeyTracker& operator=(const TKeyTracker&) = delete;

  virtual void Enter() {
    if (sCount == 0) Sample();
    ++sCount;
  }
  virtual void Leave() {
    if (sCount == 1) sSample = false;
    if (sCount > 0) --sCount;
  }
  virtual void Sample() { sSample = IsKeyPressed(kKeyCode); }
  static Boolean IsDown() { return sSample; }

 private:
  static inline UInt16 sCount = 0;
  static inline Boolean sSample = false;
};

class StOptionKeyTracker final : public TKeyTracker<58> {};
class StCommandKeyTracker final : public TKeyTracker<55> {};
