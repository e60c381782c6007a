#include "platform/toolbox/OSQueues.h"

void Enqueue(QElemPtr qElement, QHdrPtr qHeader) {
  qElement->qLink = nullptr;
  if (qHeader->qTail == nullptr) {
    qHeader->qHead = qElement;
  } else {
    qHeader->qTail->qLink = qElement;
  }
  qHeader->qTail = qElement;
}

OSErr Dequeue(QElemPtr qElement, QHdrPtr qHeader) {
  QElemPtr previous = nullptr;
  for (QElemPtr e = qHeader->qHead; e != nullptr; previous = e, e = e->qLink) {
    if (e != qElement) continue;
    if (previous == nullptr) {
      qHeader->qHead = e->qLink;
    } else {
      previous->qLink = e->qLink;
    }
    if (qHeader->qTail == e) qHeader->qTail = previous;
    e->qLink = nullptr;
    return noErr;
  }
  return qErr;
}
