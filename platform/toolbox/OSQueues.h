// Operating-system queues: a header with head and tail, and elements linked
// through their first field. Only that link is touched, so any record that
// starts with a QElem can be queued.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

struct QElem {
  QElem* qLink;
  SInt16 qType;
  SInt16 qData[1];
};
typedef QElem* QElemPtr;

struct QHdr {
  SInt16 qFlags;
  QElemPtr qHead;
  QElemPtr qTail;
};
typedef QHdr* QHdrPtr;

constexpr OSErr qErr = -1;  // the element is not in the queue

// Appends the element at the tail.
void Enqueue(QElemPtr qElement, QHdrPtr qHeader);
// Unlinks the element wherever it stands; qErr when it is not queued there.
OSErr Dequeue(QElemPtr qElement, QHdrPtr qHeader);
