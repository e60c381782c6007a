// Periodicals: objects given time by the event loop. Idlers run when the
// loop has nothing else to do (null events); repeaters run on every pass.
// Either can be started or stopped at any time, also from inside a pass:
// one stopped (or deleted) during a pass is not called after, one started
// during a pass is first called on the next.
//
// The loop calls DevoteTimeToRepeaters(event) on every pass and
// DevoteTimeToIdlers(event) with each null event. A loop that waits for
// the periodicals' time (SetWaitsUntilDue) sleeps until the earliest is
// due instead of waking for a null event every sleep time.
#pragma once

#include <vector>

#include "platform/events/Events.h"
#include "platform/ui/core/LDeletionWatched.h"

class LPeriodical : public virtual LDeletionWatched {
 public:
  LPeriodical() = default;
  LPeriodical(const LPeriodical&) : LDeletionWatched() {}  // a copy starts neither idling nor repeating
  virtual ~LPeriodical();

  virtual void SpendTime(const EventRecord& event) = 0;
  // When it next needs time, in ticks from now: 0 on every pass (what a
  // periodical that looks at the clock itself gets), kNeverDue while only
  // an event can give it work (input ends any wait with a null event).
  static constexpr UInt32 kNeverDue = 0xFFFFFFFF;
  virtual UInt32 TicksUntilDue() const { return 0; }
  // Whether it holds work it can do now: the loop then takes no sleep
  // before giving it time (0 above still waits the sleep time for input).
  virtual bool HasWorkReady() const { return false; }

  void StartIdling();
  void StopIdling();
  bool IsIdling() const;
  void StartRepeating();
  void StopRepeating();
  bool IsRepeating() const;

  static void DevoteTimeToIdlers(const EventRecord& event);
  static void DevoteTimeToRepeaters(const EventRecord& event);
  // Whether any is waiting, so that the loop can choose how long to sleep.
  static bool HasIdlers();
  static bool HasRepeaters();
  // How long a loop whose sleep time is `sleep` may wait for an event:
  // 0 while a periodical has work ready, `sleep` while one wants every
  // pass (or `sleep` is 0), else until the earliest one is due, kNeverDue
  // with none. `sleep` itself unless waiting until due is on.
  static UInt32 SleepUntilDue(UInt32 sleep);
  // On while a person's front end runs the program: an idle program then
  // sleeps until input, a timer or a signal.
  static void SetWaitsUntilDue(bool on);
  static bool WaitsUntilDue();

  // One of the two lists; a pass keeps its indexes while members leave.
  struct Queue {
    std::vector<LPeriodical*> members;
    int passDepth = 0;
    void Add(LPeriodical* p);
    void Remove(LPeriodical* p);
    bool Has(const LPeriodical* p) const;
    bool Any() const;
    UInt32 TicksUntilDue() const;
    bool AnyWorkReady() const;
    void Pass(const EventRecord& event);
  };
};
