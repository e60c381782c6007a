// The medium under a mounted volume: the image or device file the volume's
// stores read and write. A flush is asked of it at every File Manager flush
// and every close of a written file, often with nothing written since the
// last one: the medium is synchronised only when something was. (The
// store's last flush, when it goes, synchronises whatever the state.)
#pragma once

#include <memory>

#include "storage/io/ZBSDFileIO.h"

class HFSMediumStore : public ZBSDFileIO {
 public:
  using ZBSDFileIO::ZBSDFileIO;

  OSErr Write(const void* buffer, UInt32 count, UInt32* outCount) override;
  OSErr WriteAt(const void* buffer, UInt64 position, UInt32 count, UInt32* outCount) override;
  OSErr SetLength(UInt64 length) override;
  OSErr Flush() override;

 protected:
  // Copies share the state: a write through one is synchronised by any.
  ZIO* NewCopy() override;

 private:
  std::shared_ptr<bool> fUnsynced = std::make_shared<bool>(false);
};
