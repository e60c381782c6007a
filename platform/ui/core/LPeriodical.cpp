/*
 * Keeps two process-wide lists of periodicals and gives their members time when the event loop
 * asks. The static calls pick a list and leave the work to its Queue. A removal during a pass only
 * blanks the slot, and the outermost pass sweeps the blanks out at its end, so indexes hold
 * meanwhile. The destructor takes the object off both lists, so neither is left with a dangling
 * pointer.
 */
#include "platform/ui/core/LPeriodical.h"

#include <algorithm>

namespace {
LPeriodical::Queue& Idlers() {
  // Never destroyed: static periodicals may leave after the lists would.
  static LPeriodical::Queue* q = new LPeriodical::Queue;
  return *q;
}
LPeriodical::Queue& Repeaters() {
  // Never destroyed: static periodicals may leave after the lists would.
  static LPeriodical::Queue* q = new LPeriodical::Queue;
  return *q;
}
bool gWaitsUntilDue = false;
}  // namespace

void LPeriodical::Queue::Add(LPeriodical* p) {
  if (!Has(p)) members.push_back(p);
}

void LPeriodical::Queue::Remove(LPeriodical* p) {
  auto at = std::find(members.begin(), members.end(), p);
  if (at == members.end()) return;
  // Erasing slot 1 of three while the pass stands at index 1 would slide the third member into it,
  // and the pass would go on to index 2 and skip that member.
  if (passDepth > 0)
    *at = nullptr;
  else
    members.erase(at);
}

bool LPeriodical::Queue::Has(const LPeriodical* p) const {
  return std::find(members.begin(), members.end(), p) != members.end();
}

bool LPeriodical::Queue::Any() const {
  return std::any_of(members.begin(), members.end(), [](LPeriodical* p) { return p != nullptr; });
}

UInt32 LPeriodical::Queue::TicksUntilDue() const {
  UInt32 due = kNeverDue;
  for (const LPeriodical* p : members)
    if (p != nullptr) due = std::min(due, p->TicksUntilDue());
  return due;
}

bool LPeriodical::Queue::AnyWorkReady() const {
  return std::any_of(members.begin(), members.end(), [](LPeriodical* p) { return p != nullptr && p->HasWorkReady(); });
}

void LPeriodical::Queue::Pass(const EventRecord& event) {
  ++passDepth;
  // A member that stops and restarts itself gets a new slot past this count, so this loop does not
  // call it twice.
  const size_t count = members.size();
  auto done = [&] {
    // A nested pass brings the depth down to 1, not 0, and leaves the blanks to the outer one.
    if (--passDepth == 0) std::erase(members, nullptr);
  };
  try {
    for (size_t i = 0; i < count && i < members.size(); ++i)
      if (LPeriodical* p = members[i]) p->SpendTime(event);
  } catch (...) {
    done();
    throw;
  }
  done();
}

LPeriodical::~LPeriodical() {
  Idlers().Remove(this);
  Repeaters().Remove(this);
}

void LPeriodical::StartIdling() { Idlers().Add(this); }
void LPeriodical::StopIdling() { Idlers().Remove(this); }
bool LPeriodical::IsIdling() const { return Idlers().Has(this); }
void LPeriodical::StartRepeating() { Repeaters().Add(this); }
void LPeriodical::StopRepeating() { Repeaters().Remove(this); }
bool LPeriodical::IsRepeating() const { return Repeaters().Has(this); }

void LPeriodical::DevoteTimeToIdlers(const EventRecord& event) { Idlers().Pass(event); }
void LPeriodical::DevoteTimeToRepeaters(const EventRecord& event) { Repeaters().Pass(event); }
bool LPeriodical::HasIdlers() { return Idlers().Any(); }
bool LPeriodical::HasRepeaters() { return Repeaters().Any(); }

UInt32 LPeriodical::SleepUntilDue(UInt32 sleep) {
  if (sleep != 0 && (Idlers().AnyWorkReady() || Repeaters().AnyWorkReady())) return 0;
  if (!gWaitsUntilDue || sleep == 0) return sleep;
  const UInt32 due = std::min(Idlers().TicksUntilDue(), Repeaters().TicksUntilDue());
  // A due time of 0 falls back to the sleep time, or the loop would spin. With sleep 10, due times
  // of 30 and 45 give 30.
  return due == 0 ? sleep : due;
}

void LPeriodical::SetWaitsUntilDue(bool on) { gWaitsUntilDue = on; }
bool LPeriodical::WaitsUntilDue() { return gWaitsUntilDue; }
