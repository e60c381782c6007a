// Periodicals: objects given time by the event loop. Idlers run when the
// loop has nothing else to do (null events); repeaters run on every pass.
// Either can be started or stopped at any time, also from inside a pass:
// one stopped (or deleted) during a pass is not called after, one started
// during a pass is first called on the next.
//
// The loop calls DevoteTimeToRepeaters(event) on every pass and
// DevoteTimeToIdlers(event) with each null event.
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

  // One of the two lists; a pass keeps its indexes while members leave.
  struct Queue {
    std::vector<LPeriodical*> members;
    int passDepth = 0;
    void Add(LPeriodical* p);
    void Remove(LPeriodical* p);
    bool Has(const LPeriodical* p) const;
    bool Any() const;
    void Pass(const EventRecord& event);
  };
};
