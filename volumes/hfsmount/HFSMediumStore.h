// The medium under a mounted volume: the image or device file the volume's
// stores read and write. A flush is asked of it at every File Manager flush
// and every close of a written file, often with nothing written since the
// last one: the medium is synchronised only when something was. (The
// store's last flush, when it goes, synchronises whatever the state.)
//
// While a call runs, its writes are held (reads see them) and handed over
// whole when it ends, so that they reach the medium together or not at all
// (MountedVolumeLock::Commit); only the bytes of forks, which nothing
// refers to before the call's tree and header writes do, go straight out.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "platform/disks/MountedVolumeLock.h"
#include "storage/io/ZBSDFileIO.h"

class HFSMediumStore : public ZBSDFileIO {
 public:
  using ZBSDFileIO::ZBSDFileIO;

  OSErr Read(void* buffer, UInt32 count, UInt32* outCount) override;
  OSErr Write(const void* buffer, UInt32 count, UInt32* outCount) override;
  OSErr SetLength(UInt64 length) override;
  OSErr Flush() override;

  // From now on writes are held, until CommitHeld.
  void Hold();
  // Hands what was held to the volume's lock to write whole, and writes go
  // out again. A flush asked meanwhile is done once they are out. 0 or an
  // errno.
  int CommitHeld(MountedVolumeLock& lock);

  // Writes of forks' bytes go out while one is in scope, held or not.
  class Direct {
   public:
    explicit Direct(HFSMediumStore* store);
    ~Direct();
    Direct(const Direct&) = delete;
    Direct& operator=(const Direct&) = delete;

   private:
    HFSMediumStore* fStore;
  };

 protected:
  // Copies share the state: a write through one is synchronised by any.
  ZIO* NewCopy() override;

 private:
  struct State {
    bool unsynced = false;
    bool holding = false;
    bool flushAsked = false;
    int direct = 0;
    // Held bytes by offset; the ranges neither overlap nor touch.
    std::map<UInt64, std::vector<UInt8>> held;
  };
  // Lays the bytes over the held ranges they meet; with `add`, holds them too.
  void Overlay(UInt64 offset, const UInt8* bytes, size_t count, bool add);
  // Copies the held bytes over what was read at `offset`.
  void ShowHeld(UInt64 offset, UInt8* bytes, size_t count) const;

  std::shared_ptr<State> fState = std::make_shared<State>();
};
