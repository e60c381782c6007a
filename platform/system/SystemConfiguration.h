// The dynamic store's calls for the console user: a connection with a
// callback, notification keys, a run-loop source that delivers changes, and
// the console user (ConsoleUser.h says where it comes from).
//
// Changes arrive through inotify on the folders of the console's state
// files (logind replaces its files by rename); the callback runs, from
// inside the run loop, only when the console user's value changed and the
// console-user key is among the notification keys.
#pragma once

#include <sys/types.h>

#include "platform/system/CFRunLoopSource.h"
#include "platform/text/CFArray.h"
#include "platform/text/CFString.h"

typedef struct __SCDynamicStore* SCDynamicStoreRef;

struct SCDynamicStoreContext {
  CFIndex version;
  void* info;
  const void* (*retain)(const void* info);
  void (*release)(const void* info);
  CFStringRef (*copyDescription)(const void* info);
};

typedef void (*SCDynamicStoreCallBack)(SCDynamicStoreRef store, CFArrayRef changedKeys, void* info);

// Null when the name is null.
SCDynamicStoreRef SCDynamicStoreCreate(CFAllocatorRef allocator, CFStringRef name, SCDynamicStoreCallBack callout,
                                       SCDynamicStoreContext* context);
// A new source each call (the caller releases it); null when the watch
// cannot be made (no inotify descriptor).
CFRunLoopSourceRef SCDynamicStoreCreateRunLoopSource(CFAllocatorRef allocator, SCDynamicStoreRef store,
                                                     CFIndex order);
Boolean SCDynamicStoreSetNotificationKeys(SCDynamicStoreRef store, CFArrayRef keys, CFArrayRef patterns);
// "State:/Users/ConsoleUser".
CFStringRef SCDynamicStoreKeyCreateConsoleUser(CFAllocatorRef allocator);
// The console user's name (the caller releases it), or null when nobody is
// at the console. A greeter answers its user's name with user and group
// IDs -1, as a log-in window does.
CFStringRef SCDynamicStoreCopyConsoleUser(SCDynamicStoreRef store, uid_t* uid, gid_t* gid);
