/*
 * Steps through a bus's registry entries, passing over one whose step fails; a failure without an
 * entry ends the walk.
 */
#include "devices/ZDeviceIterator.h"

ZDeviceIterator::~ZDeviceIterator() {
  ReleaseIOObject(fSpare);
  ReleaseIOObject(fIterator);
}

io_object_t ZDeviceIterator::NextEntry(Stepper step) {
  if (fIterator == 0) return 0;
  for (;;) {
    io_object_t entry = 0;
    io_iterator_t partitions = 0;
    SInt32 err = step(fIterator, &partitions, &entry);
    if (err == 0) return entry;
    if (entry == 0) return 0;  // the bus has no more entries
  }
}
