/*
 * Keeps a resource fork in memory as lists of entries by type, and rebuilds the whole fork when it
 * is saved. Open reads the fork into fImage and makes entries that refer to their data by offset.
 * An entry's bytes come from its written copy if it has one, else from the image. Update takes the
 * bytes of changed handles into written copies, builds and stores a new fork, and only then
 * replaces the image and the offsets that point into it.
 */
#include "platform/resources/ResourceFile.h"

#include <cstring>
#include <new>

#include "platform/resources/ResourceManager.h"
#include "platform/toolbox/MemoryManager.h"

namespace {

// Folds only a to z; other bytes, such as accented letters, must match exactly.
unsigned char FoldCase(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// b is a Pascal string: its length is in b[0] and its text starts at b[1], hence the i + 1.
bool SameName(const std::string& a, const unsigned char* b) {
  if (a.size() != b[0]) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldCase(static_cast<unsigned char>(a[i])) != FoldCase(b[i + 1])) return false;
  return true;
}

}  // namespace

ResourceFile::ResourceFile(std::unique_ptr<ResourceForkStore> store, bool writable)
    : fStore(std::move(store)), fWritable(writable) {}

OSErr ResourceFile::Open(std::unique_ptr<ResourceForkStore> store, bool writable,
                         std::unique_ptr<ResourceFile>* file) {
  file->reset();
  std::unique_ptr<ResourceFile> f;
  // Asked before the store is moved into the new file, after which this pointer is null.
  const bool canWrite = writable && store->IsWritable();
  try {
    f.reset(new ResourceFile(std::move(store), canWrite));
  } catch (const std::bad_alloc&) {
    return memFullErr;
  }
  // The image is the open's working buffer: it obeys the Memory Manager's
  // injected failures like any other allocation.
  if (InjectedHeapFailure()) return memFullErr;
  if (OSErr err = f->fStore->ReadAll(&f->fImage)) return err;
  rsrcfork::Fork fork;
  if (OSErr err = rsrcfork::Parse(f->fImage.data(), f->fImage.size(), &fork)) return err;
  std::memcpy(f->fReserved, fork.reserved, sizeof f->fReserved);
  f->fAttributes = fork.attributes;
  // The fork's own read-only attribute overrules a writable store, so Update answers wrPermErr
  // when there is something to save.
  if (f->fAttributes & mapReadOnly) f->fWritable = false;
  try {
    for (rsrcfork::Type& type : fork.types) {
      // A type listed twice is merged into one list.
      TypeList* list = f->FindType(type.type);
      if (list == nullptr) {
        f->fTypes.emplace_back();
        list = &f->fTypes.back();
        list->type = type.type;
      }
      for (rsrcfork::Resource& res : type.resources) {
        auto entry = std::make_unique<ResourceEntry>();
        entry->file = f.get();
        entry->type = type.type;
        entry->id = res.id;
        // An entry fresh from the file matches its image, so a stored changed bit is not carried
        // over.
        entry->attributes = res.attributes & ~resChanged;
        entry->hasName = res.hasName;
        entry->name = std::move(res.name);
        entry->onDisk = true;
        entry->diskOffset = res.dataOffset;
        entry->diskLength = res.dataLength;
        list->entries.push_back(std::move(entry));
      }
    }
  } catch (const std::bad_alloc&) {
    return memFullErr;
  }
  *file = std::move(f);
  return noErr;
}

ResourceFile::TypeList* ResourceFile::FindType(ResType type) {
  for (TypeList& list : fTypes)
    if (list.type == type) return &list;
  return nullptr;
}

const ResourceFile::TypeList* ResourceFile::FindType(ResType type) const {
  for (const TypeList& list : fTypes)
    if (list.type == type) return &list;
  return nullptr;
}

// When an ID occurs twice within a type, the entry listed first is found.
ResourceEntry* ResourceFile::Find(ResType type, ResID id) {
  if (TypeList* list = FindType(type))
    for (auto& entry : list->entries)
      if (entry->id == id) return entry.get();
  return nullptr;
}

ResourceEntry* ResourceFile::FindNamed(ResType type, const unsigned char* name) {
  if (TypeList* list = FindType(type))
    for (auto& entry : list->entries)
      if (entry->hasName && SameName(entry->name, name)) return entry.get();
  return nullptr;
}

// The index counts from 0, and one past the end gives null.
ResourceEntry* ResourceFile::IndResource(ResType type, size_t index) {
  TypeList* list = FindType(type);
  if (list == nullptr || index >= list->entries.size()) return nullptr;
  return list->entries[index].get();
}

size_t ResourceFile::CountResources(ResType type) const {
  const TypeList* list = FindType(type);
  return list ? list->entries.size() : 0;
}

bool ResourceFile::HasID(ResType type, ResID id) const {
  if (const TypeList* list = FindType(type))
    for (const auto& entry : list->entries)
      if (entry->id == id) return true;
  return false;
}

// Copies the bytes as last taken or read, not the handle's present contents: edits made through
// the handle show up only after TakeData. An entry with neither source gives an empty vector.
OSErr ResourceFile::CopyData(const ResourceEntry& entry, std::vector<uint8_t>* bytes) const {
  try {
    if (entry.hasWritten) {
      *bytes = entry.written;
    } else if (entry.onDisk) {
      const uint8_t* p = fImage.data() + entry.diskOffset;
      bytes->assign(p, p + entry.diskLength);
    } else {
      bytes->clear();
    }
  } catch (const std::bad_alloc&) {
    return memFullErr;
  }
  return noErr;
}

OSErr ResourceFile::LoadInto(const ResourceEntry& entry, Handle handle) const {
  const uint8_t* p = nullptr;
  size_t n = 0;
  if (entry.hasWritten) {
    p = entry.written.data();
    n = entry.written.size();
  } else if (entry.onDisk) {
    p = fImage.data() + entry.diskOffset;
    n = entry.diskLength;
  }
  // A purged handle has no block to resize and needs a new one. The handle itself must not be
  // null, as it is dereferenced here.
  if (*handle == nullptr)
    ReallocateHandle(handle, Size(n));
  else
    SetHandleSize(handle, Size(n));
  if (OSErr err = MemError()) return err;
  // With no bytes the source pointer may be null, so the copy is skipped.
  if (n) std::memcpy(*handle, p, n);
  return noErr;
}

ResourceEntry* ResourceFile::Add(ResType type, ResID id, const unsigned char* name, Handle handle) {
  try {
    TypeList* list = FindType(type);
    if (list == nullptr) {
      fTypes.emplace_back();
      list = &fTypes.back();
      list->type = type;
    }
    auto entry = std::make_unique<ResourceEntry>();
    entry->file = this;
    entry->type = type;
    entry->id = id;
    // Makes Update call TakeData for this entry; until then its bytes exist only in the handle.
    entry->changed = true;
    if (name && name[0]) {
      entry->hasName = true;
      entry->name.assign(reinterpret_cast<const char*>(name + 1), name[0]);
    }
    entry->handle = handle;
    list->entries.push_back(std::move(entry));
    fMapChanged = true;
    return list->entries.back().get();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Destroys the entry, so pointers to it are invalid afterwards. An entry that is not in this file
// is ignored.
void ResourceFile::Remove(ResourceEntry* entry) {
  for (size_t t = 0; t < fTypes.size(); ++t) {
    auto& entries = fTypes[t].entries;
    for (size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].get() != entry) continue;
      entries.erase(entries.begin() + long(i));
      // A type goes away with its last entry, so Update writes no empty type for it. The erasures
      // shift the indices, which is why the loops end here.
      if (entries.empty()) fTypes.erase(fTypes.begin() + long(t));
      fMapChanged = true;
      return;
    }
  }
}

OSErr ResourceFile::TakeData(ResourceEntry* entry) {
  Handle h = entry->handle;
  // A handle that was never loaded (SetResLoad false) keeps the file's bytes.
  if (h == nullptr || *h == nullptr) {
    // An entry without any bytes yet gets an empty written copy, so it is saved with length 0.
    if (!entry->onDisk && !entry->hasWritten) {
      entry->written.clear();
      entry->hasWritten = true;
    }
    return noErr;
  }
  try {
    entry->written.assign(reinterpret_cast<const uint8_t*>(*h),
                          reinterpret_cast<const uint8_t*>(*h) + GetHandleSize(h));
  } catch (const std::bad_alloc&) {
    return memFullErr;
  }
  entry->hasWritten = true;
  return noErr;
}

bool ResourceFile::NeedsUpdate() const {
  if (fMapChanged) return true;
  for (const TypeList& list : fTypes)
    for (const auto& entry : list.entries)
      if (entry->changed || entry->hasWritten) return true;
  return false;
}

OSErr ResourceFile::Update() {
  if (!NeedsUpdate()) return noErr;
  if (!fWritable) return wrPermErr;
  // Taking all handles first means that running out of memory here returns before the store is
  // touched.
  for (TypeList& list : fTypes)
    for (auto& entry : list.entries)
      if (entry->changed)
        if (OSErr err = TakeData(entry.get())) return err;

  // The records built below point into the written copies and the present image without copying,
  // so neither may change until Build has gathered them into bytes.
  std::vector<rsrcfork::TypeData> types;
  std::vector<uint8_t> bytes;
  std::vector<uint64_t> offsets;
  try {
    types.reserve(fTypes.size());
    for (const TypeList& list : fTypes) {
      rsrcfork::TypeData type;
      type.type = list.type;
      for (const auto& entry : list.entries) {
        rsrcfork::ResourceData res;
        res.id = entry->id;
        res.attributes = entry->attributes;
        res.hasName = entry->hasName;
        res.name = entry->name;
        if (entry->hasWritten) {
          res.data = entry->written.data();
          res.length = entry->written.size();
        } else if (entry->onDisk) {
          res.data = fImage.data() + entry->diskOffset;
          res.length = entry->diskLength;
        }
        type.resources.push_back(std::move(res));
      }
      types.push_back(std::move(type));
    }
  } catch (const std::bad_alloc&) {
    return memFullErr;
  }
  const UInt16 attributes = fAttributes & ~(mapChanged | mapCompact);
  if (OSErr err = rsrcfork::Build(fReserved, attributes, types, &bytes, &offsets)) return err;
  // A failed write returns with the image, offsets and change flags as they were, so a later
  // Update tries again.
  if (OSErr err = fStore->WriteAll(bytes)) return err;

  fImage = std::move(bytes);
  fAttributes = attributes;
  fMapChanged = false;
  size_t i = 0;
  for (TypeList& list : fTypes) {
    for (auto& entry : list.entries) {
      entry->onDisk = true;
      // offsets is read in the same nested order in which types was filled, one per resource.
      // Every entry needs its new offset, changed or not, because the image it refers to has been
      // replaced.
      entry->diskOffset = offsets[i++];
      // The length must be read before the written copy is cleared below.
      entry->diskLength = entry->hasWritten ? uint32_t(entry->written.size()) : entry->diskLength;
      entry->changed = false;
      entry->hasWritten = false;
      entry->written.clear();
      entry->written.shrink_to_fit();
    }
  }
  return noErr;
}

// Entries whose handle has been purged are included, as only the handle itself is tested. The
// pointers hold until their entries are removed.
std::vector<ResourceEntry*> ResourceFile::EntriesWithHandles() {
  std::vector<ResourceEntry*> result;
  for (TypeList& list : fTypes)
    for (auto& entry : list.entries)
      if (entry->handle) result.push_back(entry.get());
  return result;
}
