/*
 * Follows the modifier keys carried by application events and tells registered pane modifiers when
 * the watched set changes. One shared tester is created on the first registration and deleted when
 * the last modifier unregisters. Events enter through ExecuteSelf, which reduces them to a mask;
 * SetModifiers drops an unchanged mask and passes a new one to Update.
 */
#include "ui/ZModifierTester.h"

#include <algorithm>

#include "platform/events/Events.h"
#include "platform/ui/core/LApplication.h"
#include "ui/ZPaneModifier.h"

ZModifierTester* ZModifierTester::sTester = nullptr;

ZModifierTester::ZModifierTester() : LAttachment(msg_Event, true) {}

ZModifierTester::~ZModifierTester() {
  if (sTester == this) sTester = nullptr;
}

// Runs at each registration, so a tester made while no application existed is attached by a later
// one.
void ZModifierTester::AttachToApplication() {
  if (GetOwnerHost()) return;
  // Not owned: the tester goes with its last modifier, not with the
  // application.
  if (LApplication* app = LApplication::GetApplication()) app->AddAttachment(this, nullptr, false);
}

void ZModifierTester::Register(ZPaneModifier* modifier) {
  if (!modifier) return;
  if (!sTester) sTester = new ZModifierTester;
  sTester->AttachToApplication();
  if (std::find(sTester->fList.begin(), sTester->fList.end(), modifier) == sTester->fList.end())
    sTester->fList.push_back(modifier);
}

void ZModifierTester::Unregister(ZPaneModifier* modifier) {
  if (!sTester) return;
  auto& list = sTester->fList;
  list.erase(std::remove(list.begin(), list.end(), modifier), list.end());
  if (list.empty()) delete sTester;
}

void ZModifierTester::SetModifiers(UInt16 mask) {
  mask &= kWatchedModifierMask;
  if (mask == fModifiers) return;
  fModifiers = mask;
  // A modifier may go (its pane deleted) while others change: walk a copy
  // and skip the ones no longer registered.
  const std::vector<ZPaneModifier*> copy = fList;
  // Update may unregister the last modifier, which deletes this tester; fList must not be touched
  // after that.
  StDeletionWatch watch(this);
  for (ZPaneModifier* modifier : copy) {
    if (watch.Gone()) return;
    if (std::find(fList.begin(), fList.end(), modifier) == fList.end()) continue;
    modifier->Update(mask);
  }
}

void ZModifierTester::ExecuteSelf(MessageT message, void* ioParam) {
  SetExecuteHost(true);
  if (message != msg_Event || !ioParam) return;
  const EventRecord& event = *static_cast<const EventRecord*>(ioParam);
  if (event.what == osEvt) {
    if (((event.message >> 24) & 0xFF) != suspendResumeMessage) return;
    if (event.message & resumeFlag) {
      fSuspended = false;
    } else {
      // Set before SetModifiers, which may delete this tester. Mask 0 reports the keys as
      // released, and the flag keeps it so until resume.
      fSuspended = true;
      SetModifiers(0);
    }
    return;
  }
  if (event.what == kHighLevelEvent || fSuspended) return;
  SetModifiers(UInt16(event.modifiers & kWatchedModifierMask));
}
