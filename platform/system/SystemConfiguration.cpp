#include "platform/system/SystemConfiguration.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/system/ConsoleUser.h"

namespace {

const char* const kConsoleUserKey = "State:/Users/ConsoleUser";

}  // namespace

struct __SCDynamicStore : __CFType {
  SCDynamicStoreCallBack callout = nullptr;
  SCDynamicStoreContext context{};
  bool watchesConsoleUser = false;

  ~__SCDynamicStore() override {
    if (context.release != nullptr && context.info != nullptr) context.release(context.info);
  }
};

SCDynamicStoreRef SCDynamicStoreCreate(CFAllocatorRef, CFStringRef name, SCDynamicStoreCallBack callout,
                                       SCDynamicStoreContext* context) {
  if (name == nullptr) return nullptr;
  auto* store = new __SCDynamicStore;
  CFNoteObjectCreated();
  store->callout = callout;
  if (context != nullptr) {
    store->context = *context;
    if (store->context.retain != nullptr && store->context.info != nullptr)
      store->context.info = const_cast<void*>(store->context.retain(store->context.info));
  }
  return store;
}

CFStringRef SCDynamicStoreKeyCreateConsoleUser(CFAllocatorRef allocator) {
  return CFStringCreateWithCString(allocator, kConsoleUserKey, kCFStringEncodingUTF8);
}

Boolean SCDynamicStoreSetNotificationKeys(SCDynamicStoreRef store, CFArrayRef keys, CFArrayRef patterns) {
  if (store == nullptr) return false;
  CFStringRef consoleKey = SCDynamicStoreKeyCreateConsoleUser(nullptr);
  bool watches = false;
  for (CFArrayRef list : {keys, patterns}) {
    const CFIndex count = list != nullptr ? CFArrayGetCount(list) : 0;
    for (CFIndex i = 0; i < count; ++i)
      if (CFEqual(CFArrayGetValueAtIndex(list, i), consoleKey)) watches = true;
  }
  CFRelease(consoleKey);
  store->watchesConsoleUser = watches;
  return true;
}

CFStringRef SCDynamicStoreCopyConsoleUser(SCDynamicStoreRef, uid_t* uid, gid_t* gid) {
  const ConsoleSession console = ReadConsoleSession();
  if (uid != nullptr) *uid = uid_t(-1);
  if (gid != nullptr) *gid = gid_t(-1);
  if (console.kind == ConsoleSession::Kind::kNone) return nullptr;
  if (console.kind == ConsoleSession::Kind::kUser) {
    if (uid != nullptr) *uid = console.uid;
    if (gid != nullptr) *gid = console.gid;
  }
  return CFStringCreateWithUTF8(console.user);
}

namespace {

// The inotify watch behind one run-loop source: every folder that exists is
// watched, and is looked for again after each change, so that folders made
// later are watched too.
struct ConsoleWatch {
  SCDynamicStoreRef store;
  int fd;
  ConsoleSession last;

  void AddWatches() const {
    for (const std::string& folder : ConsoleSessionFolders())
      ::inotify_add_watch(fd, folder.c_str(),
                          IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM | IN_CLOSE_WRITE | IN_MODIFY |
                              IN_ONLYDIR);
  }

  void Perform() {
    char buffer[4096] __attribute__((aligned(__alignof__(struct inotify_event))));
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) continue;
      if (n < 0 && errno == EINTR) continue;
      break;  // drained (EAGAIN), or nothing more to read
    }
    AddWatches();
    ConsoleSession now = ReadConsoleSession();
    // The console user's value: who, not which terminal or process.
    if (now.kind == last.kind && now.user == last.user && now.uid == last.uid && now.gid == last.gid) return;
    last = std::move(now);
    if (!store->watchesConsoleUser || store->callout == nullptr) return;
    CFStringRef key = SCDynamicStoreKeyCreateConsoleUser(nullptr);
    const void* values[] = {key};
    CFArrayRef changed = CFArrayCreate(nullptr, values, 1, &kCFTypeArrayCallBacks);
    CFRelease(key);
    CFRetain(store);  // the callout may release its store
    store->callout(store, changed, store->context.info);
    CFRelease(changed);
    CFRelease(store);
  }
};

}  // namespace

CFRunLoopSourceRef SCDynamicStoreCreateRunLoopSource(CFAllocatorRef, SCDynamicStoreRef store, CFIndex order) {
  if (store == nullptr) return nullptr;
  const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return nullptr;
  auto watch = std::make_shared<ConsoleWatch>(ConsoleWatch{store, fd, ReadConsoleSession()});
  watch->AddWatches();
  CFRetain(store);
  return CFRunLoopSourceCreateForDescriptor(
      fd, order, [watch] { watch->Perform(); },
      [watch] {
        ::close(watch->fd);
        CFRelease(watch->store);
      });
}
