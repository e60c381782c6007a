// A window of the block editor that takes Home and End itself, even while
// one of its fields has the focus: the application hands those keys to the
// front window (or the window above it) that is one.
#pragma once

#include "platform/events/Events.h"

class QXHomeEndTarget {
 public:
  virtual ~QXHomeEndTarget() = default;
  virtual Boolean HandleHomeEndKey(const EventRecord& keyEvent) = 0;
};
