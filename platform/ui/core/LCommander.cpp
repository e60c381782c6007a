/*
 * Keeps the tree of commanders and moves the single target about in it. Commands, status questions
 * and key presses share one pattern: the Process method runs the attachments, then calls an
 * overridable method whose default passes the request to the super commander's Process method.
 * ForceTarget does the duty changes for both SwitchTarget, which asks permission first, and the
 * destructor, which does not. LTabGroup builds on this by offering the target to its subs in turn.
 */
#include "platform/ui/core/LCommander.h"

#include <algorithm>

#include "platform/events/EventModifiers.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/LWindow.h"

LCommander* LCommander::sTarget = nullptr;
LCommander* LCommander::sDefaultCommander = nullptr;
LCommander* LCommander::sTopCommander = nullptr;
Boolean LCommander::sUpdateCommandStatus = false;

LCommander::LCommander(LCommander* super) { SetSuperCommander(super); }

// By now the subclass part is gone, so virtual calls on this object reach only this class's
// versions: a subclass's TakeOffDuty or SetSuperCommander does not run.
LCommander::~LCommander() {
  if (sDefaultCommander == this) sDefaultCommander = nullptr;
  if (sTopCommander == this) sTopCommander = nullptr;
  // The target leaves this branch before any of it goes.
  if (IsOnDuty()) ForceTarget(fSuperCommander);
  while (!fSubCommanders.empty()) {
    LCommander* sub = fSubCommanders.back();
    const size_t before = fSubCommanders.size();
    delete sub;  // takes itself out of the list
    // A sub normally erases itself through SetSuperCommander(nullptr). If the list did not shrink,
    // the entry is dropped here so that the loop ends.
    if (fSubCommanders.size() == before) fSubCommanders.pop_back();
  }
  SetSuperCommander(nullptr);
}

void LCommander::SetSuperCommander(LCommander* super) {
  if (super == fSuperCommander) return;
  for (LCommander* s = super; s; s = s->fSuperCommander)
    if (s == this) return;  // no cycles
  // The old super must also forget this commander as its latent sub, or RestoreTarget would follow
  // a pointer to a commander no longer below it.
  if (fSuperCommander) {
    std::erase(fSuperCommander->fSubCommanders, this);
    if (fSuperCommander->fLatentSub == this) fSuperCommander->fLatentSub = nullptr;
  }
  fSuperCommander = super;
  if (super) super->fSubCommanders.push_back(this);
}

// Target --------------------------------------------------------------------------

// The supers have their say: a dialog keeps the focus in a field that is
// not done yet.
Boolean LCommander::AllowTargetSwitch(LCommander* newTarget) {
  return fSuperCommander ? fSuperCommander->AllowTargetSwitch(newTarget) : true;
}

Boolean LCommander::SwitchTarget(LCommander* newTarget) {
  if (newTarget == sTarget) return true;
  if (sTarget && !sTarget->AllowTargetSwitch(newTarget)) return false;
  ForceTarget(newTarget);
  return true;
}

// Moving from field A to field B in the same window, A gets DontBeTarget and TakeOffDuty, the walk
// stops at the window because it is in the new chain, and then B gets PutOnDuty and BeTarget. The
// window stays on duty throughout and only its latent sub changes to B.
void LCommander::ForceTarget(LCommander* newTarget) {
  LCommander* old = sTarget;
  std::vector<LCommander*> newChain;  // the new target up to the top
  for (LCommander* c = newTarget; c; c = c->fSuperCommander) newChain.push_back(c);
  auto inNew = [&](LCommander* c) { return std::find(newChain.begin(), newChain.end(), c) != newChain.end(); };
  // There is no target while the duty hooks run; IsTarget is false for every commander until just
  // before BeTarget.
  sTarget = nullptr;
  if (old) old->DontBeTarget();
  for (LCommander* c = old; c && !inNew(c); c = c->fSuperCommander) {
    c->fOnDuty = triState_Off;
    c->TakeOffDuty();
  }
  // Top down, so each commander comes on duty after its super.
  for (auto it = newChain.rbegin(); it != newChain.rend(); ++it) {
    LCommander* c = *it;
    if (c->fSuperCommander) c->fSuperCommander->fLatentSub = c;
    if (c->fOnDuty == triState_On) continue;
    c->fOnDuty = triState_On;
    c->PutOnDuty(newTarget);
  }
  sTarget = newTarget;
  if (newTarget) newTarget->BeTarget();
}

void LCommander::SetLatentSub(LCommander* sub) {
  if (!sub || std::find(fSubCommanders.begin(), fSubCommanders.end(), sub) != fSubCommanders.end())
    fLatentSub = sub;
}

void LCommander::RestoreTarget() {
  // With no latent sub, this commander itself becomes the target. The present target may still
  // refuse the switch.
  LCommander* c = this;
  while (c->fLatentSub) c = c->fLatentSub;  // latent subs are real subs: no cycles
  SwitchTarget(c);
}

// Commands ---------------------------------------------------------------------------

Boolean LCommander::ProcessCommand(CommandT command, void* ioParam) {
  if (!ExecuteAttachments(command, ioParam)) return true;
  return ObeyCommand(command, ioParam);
}

Boolean LCommander::ObeyCommand(CommandT command, void* ioParam) {
  return fSuperCommander ? fSuperCommander->ProcessCommand(command, ioParam) : false;
}

void LCommander::ProcessCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                                      StringPtr outName) {
  // The status points at the caller's own variables, so what an attachment writes is the answer
  // even when it stops the search.
  SCommandStatus status{command, &outEnabled, &outUsesMark, &outMark, outName};
  if (ExecuteAttachments(msg_CommandStatus, &status))
    FindCommandStatus(command, outEnabled, outUsesMark, outMark, outName);
}

void LCommander::FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                                   StringPtr outName) {
  if (fSuperCommander)
    fSuperCommander->ProcessCommandStatus(command, outEnabled, outUsesMark, outMark, outName);
  else
    outEnabled = false;
}

Boolean LCommander::ProcessKeyPress(const EventRecord& keyEvent) {
  // Attachments get a copy through a non-const pointer. Changes they make to it do not reach
  // HandleKeyPress, which gets the original event.
  EventRecord copy = keyEvent;
  if (!ExecuteAttachments(msg_KeyPress, &copy)) return true;
  return HandleKeyPress(keyEvent);
}

Boolean LCommander::HandleKeyPress(const EventRecord& keyEvent) {
  return fSuperCommander ? fSuperCommander->ProcessKeyPress(keyEvent) : false;
}

Boolean LCommander::AttemptQuit(SInt32 saveOption) {
  StDeletionWatch watch(this);
  // Quitting can delete subs, so the loop walks a copy of the list and skips those no longer in
  // the real one.
  const std::vector<LCommander*> subs = fSubCommanders;
  for (LCommander* sub : subs) {
    if (std::find(fSubCommanders.begin(), fSubCommanders.end(), sub) == fSubCommanders.end()) continue;
    if (!sub->AttemptQuit(saveOption)) return false;
    // If this commander was deleted along the way, that counts as agreement, and no member may be
    // touched any more.
    if (watch.Gone()) return true;
  }
  return AttemptQuitSelf(saveOption);
}

Boolean LCommander::AttemptQuitSelf(SInt32) { return true; }

Boolean LCommander::AllowSubRemoval(LCommander*) { return true; }

// Synthetic commands ---------------------------------------------------------------------

CommandT LCommander::SyntheticCommandForMenuItem(SInt16 menuID, SInt16 item) {
  // Menu 128, item 3 packs to 0x00800003 and gives command -8388611. Unsigned arithmetic keeps the
  // negation free of overflow.
  const UInt32 v = (UInt32(UInt16(menuID)) << 16) | UInt16(item);
  return CommandT(0u - v);
}

Boolean LCommander::IsSyntheticCommand(CommandT command, SInt16& outMenuID, SInt16& outItem) {
  const UInt32 v = 0u - UInt32(command);
  const SInt16 menuID = SInt16(v >> 16), item = SInt16(v & 0xFFFF);
  // Commands from 0 down to -65535 unpack to menu 0 and are ordinary commands.
  if (menuID == 0) return false;
  if (menuID < 0) {
    // Positive: not a plain number, nor a four-character command.
    if (menuID > -256) return false;
    // Items 1 to 255 of a negative menu leave 0xFF in the command's second-lowest byte, which is
    // not printable. A command such as 'open' has four printable bytes and is turned down.
    const UInt32 c = UInt32(command);
    bool printable = true;
    for (int shift = 0; shift < 32; shift += 8) {
      const UInt8 b = UInt8(c >> shift);
      printable = printable && b >= 0x20 && b <= 0x7E;
    }
    if (printable) return false;
  }
  outMenuID = menuID;
  outItem = item;
  return true;
}

// LTabGroup -------------------------------------------------------------------------------

LTabGroup::LTabGroup(LCommander* super) : LCommander(super) {}

// The group goes under the commander that was the default until now, then takes its place.
LTabGroup::LTabGroup(LStream*) : LCommander(GetDefaultCommander()) { SetDefaultCommander(this); }

Boolean LTabGroup::HandleKeyPress(const EventRecord& keyEvent) {
  const UInt8 ch = UInt8(keyEvent.message & charCodeMask);
  // Tab with Command, Option or Control is not a focus move and goes on up the chain.
  if (ch == 0x09 && !(keyEvent.modifiers & (cmdKey | optionKey | controlKey))) {
    const Boolean backward = (keyEvent.modifiers & shiftKey) != 0;
    // The window steps through its controls as well as the group.
    for (LCommander* c = GetSuperCommander(); c; c = c->GetSuperCommander())
      if (auto* window = dynamic_cast<LWindow*>(c)) return window->RotateKeyFocus(backward) || RotateTarget(backward);
    return RotateTarget(backward);
  }
  return LCommander::HandleKeyPress(keyEvent);
}

Boolean LTabGroup::ObeyCommand(CommandT command, void* ioParam) {
  // A sub that does not handle the question passes it up to here. Sent further, some super could
  // answer yes in its place.
  if (command == msg_TabSelect) return false;
  return LCommander::ObeyCommand(command, ioParam);
}

Boolean LTabGroup::RotateTarget(Boolean backward) {
  // Copied because a sub's answer may change the list; each candidate is looked up again before it
  // is asked.
  const std::vector<LCommander*> subs = GetSubCommanderList();
  const SInt32 n = SInt32(subs.size());
  if (n == 0) return false;
  // The search starts from the sub on duty, else from the latent one; -1 means neither, and then
  // it starts at an end of the list.
  SInt32 current = -1;
  for (SInt32 i = 0; i < n; ++i)
    if (subs[size_t(i)]->IsOnDuty()) current = i;
  if (current < 0)
    for (SInt32 i = 0; i < n; ++i)
      if (subs[size_t(i)] == GetLatentSub()) current = i;
  for (SInt32 step = 1; step <= n; ++step) {
    // With 3 subs and current 0, one step backward gives -1, which the added n wraps to 2. The
    // last step, n, comes back to the current sub itself.
    SInt32 at;
    if (current < 0)
      at = backward ? n - step : step - 1;
    else
      at = ((current + (backward ? -step : step)) % n + n) % n;
    LCommander* candidate = subs[size_t(at)];
    if (std::find(GetSubCommanderList().begin(), GetSubCommanderList().end(), candidate) ==
        GetSubCommanderList().end())
      continue;
    // A sub accepts by handling the message and leaving this true; it can handle the message and
    // still decline by clearing it.
    Boolean canSelect = true;
    if (candidate->ProcessCommand(msg_TabSelect, &canSelect) && canSelect) return SwitchTarget(candidate);
  }
  return false;
}
