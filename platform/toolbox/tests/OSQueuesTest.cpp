#include "platform/toolbox/OSQueues.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<QElemPtr> Contents(const QHdr& q) {
  std::vector<QElemPtr> out;
  for (QElemPtr e = q.qHead; e != nullptr; e = e->qLink) out.push_back(e);
  return out;
}

TEST(OSQueues, DequeueFromEveryPlaceKeepsHeadAndTail) {
  // Which element to take out of a queue of three, and what stays.
  struct Case {
    int remove;
    std::vector<int> left;
  };
  for (const Case& c : {Case{0, {1, 2}}, Case{1, {0, 2}}, Case{2, {0, 1}}}) {
    QElem e[3] = {};
    QHdr q = {};
    for (QElem& x : e) Enqueue(&x, &q);
    EXPECT_EQ(Dequeue(&e[c.remove], &q), noErr);
    std::vector<QElemPtr> want;
    for (int i : c.left) want.push_back(&e[i]);
    EXPECT_EQ(Contents(q), want) << "removing " << c.remove;
    EXPECT_EQ(q.qTail, want.back());
    // Appending after a removal at the tail links from the new tail.
    QElem extra = {};
    Enqueue(&extra, &q);
    want.push_back(&extra);
    EXPECT_EQ(Contents(q), want);
  }
}

TEST(OSQueues, DequeueOfAnElementNotQueuedAnswersQErr) {
  QElem a = {}, b = {};
  QHdr q = {};
  EXPECT_EQ(Dequeue(&a, &q), qErr);
  Enqueue(&a, &q);
  EXPECT_EQ(Dequeue(&b, &q), qErr);
  EXPECT_EQ(Dequeue(&a, &q), noErr);
  EXPECT_EQ(Dequeue(&a, &q), qErr);
  EXPECT_EQ(q.qHead, nullptr);
  EXPECT_EQ(q.qTail, nullptr);
}

}  // namespace
