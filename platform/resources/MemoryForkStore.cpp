/*
 * Copies a whole resource fork out of or into a shared byte vector, reporting a failed allocation
 * as memFullErr.
 */
#include "platform/resources/MemoryForkStore.h"

#include <new>

OSErr MemoryForkStore::ReadAll(std::vector<uint8_t>* bytes) {
  try {
    *bytes = *fBytes;
  } catch (const std::bad_alloc&) {
    return memFullErr;
  }
  return noErr;
}

OSErr MemoryForkStore::WriteAll(const std::vector<uint8_t>& bytes) {
  if (!fWritable) return wrPermErr;
  try {
    *fBytes = bytes;
  } catch (const std::bad_alloc&) {
    return memFullErr;
  }
  return noErr;
}
