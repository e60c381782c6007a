// One open resource file: its map in memory, the bytes it was read from,
// and the resources' handles. The Resource Manager keeps the chain of these.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/resources/ResourceForkFormat.h"
#include "platform/resources/ResourceForkStore.h"
#include "platform/toolbox/ToolboxTypes.h"

class ResourceFile;

struct ResourceEntry {
  ResourceFile* file = nullptr;
  ResType type = 0;
  ResID id = 0;
  UInt8 attributes = 0;  // without resChanged, which `changed` holds
  bool changed = false;
  bool hasName = false;
  std::string name;
  // Where the bytes are in the file as last read or written.
  bool onDisk = false;
  uint64_t diskOffset = 0;
  uint32_t diskLength = 0;
  // Bytes taken by WriteResource for the next update.
  bool hasWritten = false;
  std::vector<uint8_t> written;
  Handle handle = nullptr;
};

class ResourceFile {
 public:
  // Reads and parses the store's fork. `writable` is false for read-only
  // opens; a map marked read-only is never written either.
  static OSErr Open(std::unique_ptr<ResourceForkStore> store, bool writable, std::unique_ptr<ResourceFile>* file);

  SInt16 RefNum() const { return fRefNum; }
  void SetRefNum(SInt16 refNum) { fRefNum = refNum; }
  std::string Identity() const { return fStore->Identity(); }
  bool IsWritable() const { return fWritable; }
  int OpenCount() const { return fOpenCount; }
  void AddOpen() { ++fOpenCount; }
  void DropOpen() { --fOpenCount; }

  ResourceEntry* Find(ResType type, ResID id);
  // `name` is length-prefixed; compared without regard to ASCII case.
  ResourceEntry* FindNamed(ResType type, const unsigned char* name);
  ResourceEntry* IndResource(ResType type, size_t index);  // from 0
  size_t CountResources(ResType type) const;
  size_t CountTypes() const { return fTypes.size(); }
  ResType IndType(size_t index) const { return fTypes[index].type; }
  bool HasID(ResType type, ResID id) const;

  // The resource's bytes as they are in the file (or as last written).
  OSErr CopyData(const ResourceEntry& entry, std::vector<uint8_t>* bytes) const;
  // Fills `handle` with the resource's bytes.
  OSErr LoadInto(const ResourceEntry& entry, Handle handle) const;
  // A new entry for a handle that AddResource gives the file.
  ResourceEntry* Add(ResType type, ResID id, const unsigned char* name, Handle handle);
  void Remove(ResourceEntry* entry);
  // Takes the handle's bytes for the next update (WriteResource).
  OSErr TakeData(ResourceEntry* entry);
  void MarkMapChanged() { fMapChanged = true; }

  bool NeedsUpdate() const;
  // Writes the whole file when anything changed.
  OSErr Update();

  // Every entry that holds a handle (closing disposes of them).
  std::vector<ResourceEntry*> EntriesWithHandles();

 private:
  struct TypeList {
    ResType type = 0;
    std::vector<std::unique_ptr<ResourceEntry>> entries;
  };

  ResourceFile(std::unique_ptr<ResourceForkStore> store, bool writable);
  TypeList* FindType(ResType type);
  const TypeList* FindType(ResType type) const;

  std::unique_ptr<ResourceForkStore> fStore;
  bool fWritable;
  SInt16 fRefNum = 0;
  int fOpenCount = 1;
  std::vector<uint8_t> fImage;
  uint8_t fReserved[rsrcfork::kReservedSize] = {};
  UInt16 fAttributes = 0;
  bool fMapChanged = false;
  std::vector<TypeList> fTypes;
};
