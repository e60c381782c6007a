// Watches the Command, Shift and Option keys of every event the application
// dispatches and tells the registered pane modifiers when they change. One
// per process: it lives exactly while a modifier is registered, attached to
// the application object (not owned by it). Moving to the background
// returns every modifier to its first state; coming back changes nothing
// until the keys change.
#pragma once

#include <vector>

#include "platform/ui/core/LAttachment.h"

class ZPaneModifier;

// The watched modifier bits of an event: Command, Shift and Option.
constexpr UInt16 kWatchedModifierMask = 0x0B00;

// 0 to 7: bit 0 Command, bit 1 Shift, bit 2 Option.
constexpr UInt16 ModifierCombinationNumber(UInt16 mask) {
  return UInt16((((mask >> 11) << 2) & 4) | ((mask >> 8) & 3));
}

class ZModifierTester : public LAttachment {
 public:
  // Makes the tester on first use.
  static void Register(ZPaneModifier* modifier);
  // The last one gone deletes the tester.
  static void Unregister(ZPaneModifier* modifier);
  // The tester, or null when no modifier is registered.
  static ZModifierTester* GetTester() { return sTester; }

  // Stores the watched bits and updates every modifier, in registration
  // order, when they changed.
  void SetModifiers(UInt16 mask);
  UInt16 GetModifiers() const { return fModifiers; }
  Boolean IsSuspended() const { return fSuspended; }
  const std::vector<ZPaneModifier*>& GetModifierList() const { return fList; }

 protected:
  void ExecuteSelf(MessageT message, void* ioParam) override;

 private:
  ZModifierTester();
  ~ZModifierTester() override;
  void AttachToApplication();

  std::vector<ZPaneModifier*> fList;
  UInt16 fModifiers = 0;
  Boolean fSuspended = false;
  static ZModifierTester* sTester;
};
