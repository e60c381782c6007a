/*
 * Creates sources over descriptors and retires them, using the valid flag to keep cancel from
 * running twice.
 */
#include "platform/system/CFRunLoopSource.h"

CFRunLoopSourceRef CFRunLoopSourceCreateForDescriptor(int fd, CFIndex order, std::function<void()> perform,
                                                       std::function<void()> cancel) {
  auto* source = new __CFRunLoopSource;
  CFNoteObjectCreated();
  source->fd = fd;
  source->order = order;
  source->perform = std::move(perform);
  source->cancel = std::move(cancel);
  return source;
}

void CFRunLoopSourceInvalidate(CFRunLoopSourceRef source) {
  if (source == nullptr || !source->valid) return;
  // Cleared before cancel runs, so that invalidating again from inside it, or the destructor
  // later, does nothing more.
  source->valid = false;
  std::function<void()> cancel = std::move(source->cancel);
  source->perform = nullptr;
  if (cancel) cancel();
}

Boolean CFRunLoopSourceIsValid(CFRunLoopSourceRef source) { return source != nullptr && source->valid; }
