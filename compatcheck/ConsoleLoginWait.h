// Waiting for a user to log in at the console, and reaching that user.
//
// ZDynamicStore wraps a dynamic-store connection whose changes reach the
// virtual Changed; PJSleeper waits in its own run-loop mode until the
// console user is somebody. Reaching the user means adopting the terminal
// of the user's session (the session's leader process must run as that
// user), where notifications shown without a front end are written.
#pragma once

#include <sys/types.h>

#include "platform/events/CFRunLoop.h"
#include "platform/system/SystemConfiguration.h"

class ZDynamicStore {
 public:
  ZDynamicStore(CFStringRef name, CFAllocatorRef allocator);
  ZDynamicStore(const char* name, CFAllocatorRef allocator);
  virtual ~ZDynamicStore();
  ZDynamicStore(const ZDynamicStore&) = delete;
  ZDynamicStore& operator=(const ZDynamicStore&) = delete;

  // Made on first use; retained for the caller.
  CFRunLoopSourceRef GetRunLoopSource(CFIndex order);
  void InvalidateRunLoopSource();
  Boolean SetNotificationKeys(CFArrayRef keys, CFArrayRef patterns);
  // The keys whose values changed; the base does nothing.
  virtual Boolean Changed(CFArrayRef changedKeys);

 protected:
  CFAllocatorRef fAllocator = nullptr;
  SCDynamicStoreRef fStore = nullptr;
  SCDynamicStoreContext* fContext = nullptr;
  CFRunLoopSourceRef fSource = nullptr;

 private:
  void Create(CFStringRef name);
  static void StoreChanged(SCDynamicStoreRef store, CFArrayRef changedKeys, void* info);
};

class PJSleeper : public ZDynamicStore {
 public:
  PJSleeper();
  ~PJSleeper() override;

  Boolean Changed(CFArrayRef changedKeys) override;
  // Waits until somebody is logged in at the console, waits 10 seconds more,
  // adopts that user's session terminal, and answers whether the user is an
  // administrator.
  bool AwaitLogin();
  // The user the last wait ended with.
  uid_t GetUserID() const { return fUserID; }

 private:
  CFStringRef fConsoleUserKey = nullptr;
  CFStringRef fMode = nullptr;
  UInt8 fChanged = 0;
  uid_t fUserID = uid_t(-1);
};

void AdoptWindowManagerBootstrap(uid_t uid);
// The console session's leader process when it runs as `uid`, else 0.
pid_t FindWindowManagerPid(uid_t uid);
bool IsUserInAdminGroup(uid_t uid);
