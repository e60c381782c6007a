// Broadcasters and listeners, attachments, periodicals, and the small
// utility classes: each survives its members leaving while it runs.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "platform/ui/core/LArray.h"
#include "platform/ui/core/LBroadcaster.h"
#include "platform/ui/core/LPeriodical.h"
#include "platform/ui/core/LSharable.h"
#include "platform/ui/core/UEnvironment.h"
#include "platform/ui/core/tests/ModelTestSupport.h"

namespace {

using namespace modeltest;

class Spy : public LListener {
 public:
  explicit Spy(std::string name, std::function<void()> onHear = nullptr) : fName(std::move(name)), fOnHear(std::move(onHear)) {}
  // The callback comes last, after the message is logged, so whatever it does to the listeners
  // cannot change this entry.
  void ListenToMessage(MessageT message, void*) override {
    Log().push_back(fName + ":" + std::to_string(message));
    if (fOnHear) fOnHear();
  }
  std::string fName;
  std::function<void()> fOnHear;
};

class ModelMessaging : public ::testing::Test {
 protected:
  void SetUp() override { Log().clear(); }
};

TEST_F(ModelMessaging, ListenersLeavingDuringABroadcastAreNotCalled) {
  LBroadcaster caster;
  Spy late("late");
  // Declared ahead of `first` because the lambda captures the variable by reference; the listener
  // is created afterwards, before the broadcast reads it.
  Spy* second = nullptr;
  Spy first("1", [&] { delete second; });
  second = new Spy("2");
  Spy third("3", [&] { caster.AddListener(&late); });
  for (LListener* l : {static_cast<LListener*>(&first), static_cast<LListener*>(second), static_cast<LListener*>(&third)})
    caster.AddListener(l);
  caster.BroadcastMessage(5);
  EXPECT_EQ(Log(), (std::vector<std::string>{"1:5", "3:5"}));  // the late one waits for the next
  // Without this the next broadcast would delete `second` a second time, as the pointer is not
  // cleared, and would add `late` again.
  first.fOnHear = nullptr;
  third.fOnHear = nullptr;
  caster.StopBroadcasting();
  caster.BroadcastMessage(6);
  caster.StartBroadcasting();
  Log().clear();
  // `third` leaves by its own call this time, and `late`, which joined during the first broadcast,
  // hears its first checked message.
  third.StopListening();
  caster.BroadcastMessage(7);
  EXPECT_EQ(Log(), (std::vector<std::string>{"1:7", "late:7"}));
}

TEST_F(ModelMessaging, ADyingBroadcasterTellsItsListenersAndMayDieMidBroadcast) {
  auto* caster = new LBroadcaster;
  // A second copy of the address, because the callback sets `caster` to null and the last check
  // still has to name the broadcaster.
  LBroadcaster* const first = caster;
  // The dying broadcaster sends 202 to its listeners, which runs this callback again from inside
  // the delete. The exchange has already set the pointer to null, so the second delete does
  // nothing.
  Spy a("a", [&] { delete std::exchange(caster, nullptr); }), b("b");
  caster->AddListener(&a);
  caster->AddListener(&b);
  caster->BroadcastMessage(9);  // a deletes the caster: b hears only 202
  EXPECT_EQ(Log(), (std::vector<std::string>{"a:9", "a:202", "b:202"}));
  EXPECT_FALSE(a.HasBroadcaster(first));
}

class Veto : public LAttachment {
 public:
  // `executeHost` is the attachment's vote: false keeps the host from acting on the message.
  Veto(MessageT message, Boolean executeHost, std::function<void()> act = nullptr)
      : LAttachment(message, executeHost), fAct(std::move(act)) {}
  void ExecuteSelf(MessageT message, void*) override {
    Log().push_back("att:" + std::to_string(message));
    if (fAct) fAct();
  }
  std::function<void()> fAct;
};

TEST_F(ModelMessaging, AttachmentsRunFirstAndMayVetoTheirHost) {
  struct Case {
    MessageT attachedTo;
    Boolean executeHost;
    MessageT sent;
    bool hostRuns;
    bool attachmentRuns;
  } cases[] = {
      {msg_Click, true, msg_Click, true, true},         {msg_Click, false, msg_Click, false, true},
      {msg_Click, false, msg_KeyPress, true, false},    {msg_AnyMessage, false, msg_DrawOrPrint, false, true},
      {msg_AnyMessage, true, msg_FinishCreate, true, true},
  };
  for (const Case& c : cases) {
    LAttachable host;
    host.AddAttachment(new Veto(c.attachedTo, c.executeHost));
    Log().clear();
    EXPECT_EQ(host.ExecuteAttachments(c.sent, nullptr), c.hostRuns) << c.attachedTo << "/" << c.sent;
    EXPECT_EQ(Log().size(), c.attachmentRuns ? 1u : 0u);
  }
}

TEST_F(ModelMessaging, AttachmentsDieWithTheirHostAndMayKillIt) {
  auto* host = new LAttachable;
  auto* owned = new Veto(msg_AnyMessage, true);
  Veto loose(msg_AnyMessage, true);
  host->AddAttachment(owned);
  // The final false leaves ownership with the test. `loose` lives on the stack, so the host must
  // not delete it, only clear its link to the host.
  host->AddAttachment(&loose, nullptr, false);
  StDeletionWatch watchOwned(owned);
  delete host;
  EXPECT_TRUE(watchOwned.Gone());
  EXPECT_EQ(loose.GetOwnerHost(), nullptr);
  // An attachment deleting its host (and so itself) stops the run.
  host = new LAttachable;
  // Deleting the host deletes both of its attachments while the first is still running.
  // ExecuteAttachments must then stop without touching them and return false, so that a caller
  // does not go on using the host.
  host->AddAttachment(new Veto(msg_AnyMessage, true, [&] { delete host; }));
  host->AddAttachment(new Veto(msg_AnyMessage, true));
  Log().clear();
  EXPECT_FALSE(host->ExecuteAttachments(1, nullptr));
  EXPECT_EQ(Log().size(), 1u);
  // One removing the next one during the run: that one does not run.
  LAttachable other;
  Veto* second = new Veto(msg_AnyMessage, true);
  // Here the host survives, so the result stays true; only the attachment that was next in line is
  // gone, and the run has to step over it.
  other.AddAttachment(new Veto(msg_AnyMessage, true, [&] { delete second; }));
  other.AddAttachment(second);
  Log().clear();
  EXPECT_TRUE(other.ExecuteAttachments(2, nullptr));
  EXPECT_EQ(Log().size(), 1u);
}

class Ticker : public LPeriodical {
 public:
  explicit Ticker(std::string name, std::function<void()> act = nullptr) : fName(std::move(name)), fAct(std::move(act)) {}
  // The callback may delete this very object, so nothing here may use a member after it.
  void SpendTime(const EventRecord&) override {
    Log().push_back(fName);
    if (fAct) fAct();
  }
  std::string fName;
  std::function<void()> fAct;
};

TEST_F(ModelMessaging, IdlersRunOnNullEventsRepeatersEveryPassAndMayComeAndGo) {
  const EventRecord null{};
  Ticker idler("idle"), repeater("rep");
  idler.StartIdling();
  repeater.StartRepeating();
  // Idlers and repeaters are kept apart: this pass reaches only the repeater, and the next one
  // only the idler.
  LPeriodical::DevoteTimeToRepeaters(null);
  EXPECT_EQ(Log(), std::vector<std::string>{"rep"});
  Log().clear();
  LPeriodical::DevoteTimeToIdlers(null);
  EXPECT_EQ(Log(), std::vector<std::string>{"idle"});

  // From inside a pass: one starts another (it waits for the next pass),
  // one stops a later one (it is not called), one deletes itself.
  Ticker later("later"), stopped("stopped");
  Ticker* self = nullptr;
  Ticker starter("starter", [&] { later.StartRepeating(); });
  Ticker stopper("stopper", [&] { stopped.StopRepeating(); });
  self = new Ticker("self", [&] { delete self; });
  // Taken out so that the log holds only the four tickers started below, in the order they were
  // started.
  repeater.StopRepeating();
  for (Ticker* t : {&starter, &stopper, self, &stopped}) t->StartRepeating();
  Log().clear();
  LPeriodical::DevoteTimeToRepeaters(null);
  EXPECT_EQ(Log(), (std::vector<std::string>{"starter", "stopper", "self"}));
  Log().clear();
  // Keeps the second pass from starting `later` again. It runs last there because it joined last;
  // `self` is gone and `stopped` remains stopped.
  starter.fAct = nullptr;
  LPeriodical::DevoteTimeToRepeaters(null);
  EXPECT_EQ(Log(), (std::vector<std::string>{"starter", "stopper", "later"}));
  EXPECT_TRUE(LPeriodical::HasIdlers());
  // The idler was never stopped until here, so HasIdlers turns false only with this call.
  idler.StopIdling();
  EXPECT_FALSE(LPeriodical::HasIdlers());
}

TEST_F(ModelMessaging, ArrayIteratorsSurviveChangesUnderThem) {
  TArray<SInt32> array;
  for (SInt32 n : {10, 20, 30, 40, 50}) array.AddItem(n);
  TArrayIterator<SInt32> it(array);
  std::vector<SInt32> seen;
  SInt32 n;
  // Positions count from 1. Removing 20 must make the iterator step back, or 30 would be skipped;
  // inserting 5 in front must move it on, or 30 would come twice. Removing 50 ends the loop after
  // 40 and leaves 5, 10, 30, 40.
  while (it.Next(n)) {
    seen.push_back(n);
    if (n == 20) array.RemoveItemsAt(1, it.GetCurrentIndex());  // the one we are on
    if (n == 30) array.InsertItemAt(1, 5);                      // before us
    if (n == 40) array.Remove(50);                              // ahead of us
  }
  EXPECT_EQ(seen, (std::vector<SInt32>{10, 20, 30, 40}));
  EXPECT_EQ(array.GetCount(), 4u);
  EXPECT_EQ(array.FetchIndexOf(40), 4);
  // from_End starts past the last item, so the first call to Previous gives 40.
  TArrayIterator<SInt32> back(array, LArrayIterator::from_End);
  seen.clear();
  while (back.Previous(n)) seen.push_back(n);
  EXPECT_EQ(seen, (std::vector<SInt32>{40, 30, 10, 5}));
}

TEST_F(ModelMessaging, SharablesGoWithTheirLastUser) {
  class Shared : public LSharable, public LDeletionWatched {};
  auto* shared = new Shared;
  StDeletionWatch watch(shared);
  {
    TSharablePtr<Shared> a(shared);
    TSharablePtr<Shared> b = a;
    // Each smart pointer, copies included, counts as one user. Leaving the block takes the count
    // from 2 to 0 and the object deletes itself, which is why the test has no delete.
    EXPECT_EQ(shared->GetUseCount(), 2);
  }
  EXPECT_TRUE(watch.Gone());
  UEnvironment::InitEnvironment();
  EXPECT_TRUE(UEnvironment::HasFeature(env_HasAppearance));
  // Feature flags are shared by the whole process, so the environment is initialised again at the
  // end rather than leaving this one switched off for other tests.
  UEnvironment::SetFeature(env_HasAppearance, false);
  EXPECT_FALSE(UEnvironment::HasFeature(0x10000));
  UEnvironment::InitEnvironment();
}

}  // namespace
