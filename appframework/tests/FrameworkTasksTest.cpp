#include "appframework/ZDeferredTask.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ui/core/LApplication.h"
#include "platform/ui/core/LPeriodical.h"

namespace {

std::vector<std::string> gLog;

// One event-loop pass, as the loop (or a modal loop inside a task) makes it.
void LoopPass() {
  EventRecord event{};
  LPeriodical::DevoteTimeToRepeaters(event);
}

class Task : public ZDeferredTask {
 public:
  Task(std::string name, SInt16 priority, std::function<void(Task*)> body = {})
      : ZDeferredTask(priority), fName(std::move(name)), fBody(std::move(body)) {}
  ~Task() override { gLog.push_back("~" + fName); }
  void Run() override {
    gLog.push_back(fName);
    if (fBody) fBody(this);
  }

 private:
  std::string fName;
  std::function<void(Task*)> fBody;
};

class FrameworkTasksTest : public ::testing::Test {
 protected:
  void SetUp() override { gLog.clear(); }
  void TearDown() override {
    LoopPass();
    EXPECT_EQ(ZDeferredTask::CountTasks(), 0u);
    EXPECT_FALSE(ZDeferredTask::IsRepeaterRunning());
  }
  // The names that ran, without the deletions.
  static std::vector<std::string> Ran() {
    std::vector<std::string> ran;
    for (const auto& s : gLog)
      if (s[0] != '~') ran.push_back(s);
    return ran;
  }
};

TEST_F(FrameworkTasksTest, RunsHighestPriorityFirstThenInQueueOrder) {
  struct Case {
    std::vector<std::pair<std::string, SInt16>> queued;
    std::vector<std::string> order;
  };
  const Case cases[] = {
      {{{"A", 0}, {"B", 1}, {"C", 1}}, {"B", "C", "A"}},
      {{{"A", 0}, {"B", 0}, {"C", 0}}, {"A", "B", "C"}},
      {{{"A", 1}, {"B", 2}, {"C", 0}, {"D", 2}}, {"B", "D", "A", "C"}},
      {{{"A", 0}, {"B", 7}, {"C", 2}}, {"B", "C", "A"}},  // 7 is taken as 2
  };
  for (const Case& c : cases) {
    gLog.clear();
    for (const auto& [name, priority] : c.queued) new Task(name, priority);
    EXPECT_EQ(ZDeferredTask::CountTasks(), c.queued.size());
    EXPECT_TRUE(ZDeferredTask::IsRepeaterRunning());
    LoopPass();
    EXPECT_EQ(Ran(), c.order);
    EXPECT_EQ(ZDeferredTask::CountTasks(), 0u);
    EXPECT_FALSE(ZDeferredTask::IsRepeaterRunning()) << "stops once the queue is empty";
  }
}

TEST_F(FrameworkTasksTest, NestedLoopStartsOnlyHigherPriorities) {
  // A priority-1 task queues another 1 and a 2, then runs a modal loop.
  std::vector<UInt32> countsInside;
  new Task("outer", 1, [&](Task*) {
    new Task("same", 1);
    new Task("higher", 2, [&](Task*) {
      new Task("top-again", 2);
      LoopPass();  // a priority-2 task blocks everything, even another 2
      countsInside.push_back(ZDeferredTask::CountTasksOfPriority(2));
    });
    LoopPass();
    countsInside.push_back(ZDeferredTask::CountTasksOfPriority(1));
    countsInside.push_back(ZDeferredTask::CountTasks());
  });
  LoopPass();
  EXPECT_EQ(Ran(), (std::vector<std::string>{"outer", "higher", "top-again", "same"}));
  // Inside "higher": itself running plus "top-again" queued. Back in
  // "outer": itself running plus "same" queued, nothing else.
  EXPECT_EQ(countsInside, (std::vector<UInt32>{2, 2, 2}));
}

TEST_F(FrameworkTasksTest, CountsAndCancelling) {
  Task* a = new Task("A", 0);
  Task* b = new Task("B", 1);
  new Task("C", 1);
  EXPECT_EQ(ZDeferredTask::CountTasks(), 3u);
  const std::pair<SInt16, UInt32> byPriority[] = {{-1, 0}, {0, 1}, {1, 2}, {2, 0}, {3, 0}};
  for (const auto& [priority, n] : byPriority) EXPECT_EQ(ZDeferredTask::CountTasksOfPriority(priority), n) << priority;
  delete b;  // cancels it
  delete a;
  EXPECT_EQ(ZDeferredTask::CountTasks(), 1u);
  LoopPass();
  EXPECT_EQ(Ran(), (std::vector<std::string>{"C"}));
}

// A task whose modal loop sees the program quit (a quit question answered
// Quit while it asked something of its own): the tasks that wait, and one
// queued after, do not start; they would only with the program still there.
TEST_F(FrameworkTasksTest, NothingStartsOnceTheProgramQuits) {
  {
    LApplication app;
    new Task("asks", 2, [&](Task*) {
      app.DoQuit(0);
      new Task("confirmed", 0);
      LoopPass();
    });
    new Task("waiting", 1);
    LoopPass();
    LoopPass();
    EXPECT_EQ(Ran(), std::vector<std::string>{"asks"});
    EXPECT_EQ(ZDeferredTask::CountTasks(), 2u);
  }
  LoopPass();
  EXPECT_EQ(Ran(), (std::vector<std::string>{"asks", "waiting", "confirmed"}));
}

TEST_F(FrameworkTasksTest, TaskIsDeletedOnceWhateverRunDoes) {
  // Deletes itself inside Run: not deleted again.
  new Task("self", 1, [](Task* t) { delete t; });
  LoopPass();
  EXPECT_EQ(gLog, (std::vector<std::string>{"self", "~self"}));

  // Throws: deleted, and the exception reaches the loop; the rest still runs
  // on the next pass.
  gLog.clear();
  new Task("throws", 1, [](Task*) { throw std::runtime_error("boom"); });
  new Task("later", 0);
  EXPECT_THROW(LoopPass(), std::runtime_error);
  EXPECT_EQ(gLog, (std::vector<std::string>{"throws", "~throws"}));
  EXPECT_EQ(ZDeferredTask::CountTasks(), 1u);
  EXPECT_TRUE(ZDeferredTask::IsRepeaterRunning());
  LoopPass();
  EXPECT_EQ(Ran(), (std::vector<std::string>{"throws", "later"}));
}

}  // namespace
