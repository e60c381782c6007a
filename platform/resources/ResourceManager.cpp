/*
 * Keeps the chain of open resource files, the current file and the last result, and answers the
 * Resource Manager calls from them. GetResource and its relatives search from the current file
 * toward the system file, while the calls with a 1 in their names stay in the current file. A
 * handle given out is entered in a table that leads back to its entry, and the calls that take a
 * resource handle begin there. Changes are marked in the entry and its file, and reach the store
 * when the file is updated or closed. Nothing here locks, so the state belongs to one thread.
 */
#include "platform/resources/ResourceManager.h"

#include <errno.h>
#include <fcntl.h>

#include <cstring>
#include <new>
#include <random>
#include <set>
#include <unordered_map>
#include <vector>

#include "platform/files/AppleDouble.h"
#include "platform/files/ForkTable.h"
#include "platform/posix/PosixSeam.h"
#include "platform/resources/AppleDoubleForkStore.h"
#include "platform/resources/DataForkStore.h"
#include "platform/resources/MemoryForkStore.h"
#include "platform/resources/ResourceFile.h"
#include "platform/toolbox/BigEndian.h"

// The system resource file's bytes, built into programs from
// resources/system/ (platform/resources/CMakeLists.txt). rez, which compiles
// them, runs without: its system file is empty.
const uint8_t* HalvikSystemResourceFork(size_t* size) __attribute__((weak));

namespace {

// The built-in system file, or an empty one when there is none or it does not read.
std::unique_ptr<ResourceFile> OpenSystemFile() {
  std::unique_ptr<ResourceFile> system;
  // The function is a weak symbol: its address is null in a program that does not link it, so this
  // test must come before the call.
  if (HalvikSystemResourceFork) {
    size_t size = 0;
    const uint8_t* data = HalvikSystemResourceFork(&size);
    auto bytes = std::make_shared<std::vector<uint8_t>>(data, data + size);
    if (ResourceFile::Open(std::make_unique<MemoryForkStore>(bytes, false), false, &system) == noErr) return system;
  }
  auto bytes = std::make_shared<std::vector<uint8_t>>(rsrcfork::EmptyFork());
  ResourceFile::Open(std::make_unique<MemoryForkStore>(bytes, false), false, &system);
  return system;
}

// The constructor adds the system file and CloseResFile refuses to remove it, so the chain is
// never empty and any other file has one behind it.
struct State {
  // The chain, top first; the system file is always last.
  std::vector<std::unique_ptr<ResourceFile>> chain;
  // A reference number and not an index, because each newly opened file goes in at the front and
  // shifts the indexes.
  SInt16 current = kSystemResFile;
  // Numbers held in the File Manager's table for files not opened through it.
  std::set<SInt16> reserved;
  OSErr error = noErr;
  bool load = true;
  // Holds the handles that entries have now. The pointers are not owned: an entry must leave this
  // table, through Forget, before its file destroys it.
  std::unordered_map<Handle, ResourceEntry*> handles;
  // The fixed seed makes the same sequence of calls draw the same IDs in each run.
  std::minstd_rand ids{0x5EED};

  State() {
    std::unique_ptr<ResourceFile> system = OpenSystemFile();
    system->SetRefNum(kSystemResFile);
    chain.push_back(std::move(system));
  }
};

// Main-thread state, kept for the life of the process.
State& S() {
  static State* state = new State();
  return *state;
}

OSErr Fail(OSErr err) {
  S().error = err;
  return err;
}

void Succeed() { S().error = noErr; }

// A number of 0 stands for the system file. SIZE_MAX means that no open file has the number.
size_t IndexOf(SInt16 refNum) {
  State& s = S();
  if (refNum == 0) refNum = kSystemResFile;
  for (size_t i = 0; i < s.chain.size(); ++i)
    if (s.chain[i]->RefNum() == refNum) return i;
  return SIZE_MAX;
}

ResourceFile* FileOf(SInt16 refNum) {
  size_t i = IndexOf(refNum);
  return i == SIZE_MAX ? nullptr : S().chain[i].get();
}

// Never null: UseResFile accepts only numbers found in the chain, and CloseResFile moves `current`
// on before the file goes.
ResourceFile* CurrentFile() { return FileOf(S().current); }

// Compares the handle's value without following it, so an unknown or detached handle simply gives
// null.
ResourceEntry* EntryOf(Handle h) {
  if (h == nullptr) return nullptr;
  auto it = S().handles.find(h);
  return it == S().handles.end() ? nullptr : it->second;
}

// Cuts the link between entry and handle but leaves the handle and its bytes alive; the caller
// disposes of it or leaves it to the program. The entry must hold a handle, as the first two steps
// use it.
void Forget(ResourceEntry* entry) {
  S().handles.erase(entry->handle);
  SetHandleResourceFlag(entry->handle, false);
  entry->handle = nullptr;
}

// The entry's handle, made (and filled unless loading is off) when needed.
Handle HandleFor(ResourceEntry* entry) {
  State& s = S();
  if (entry->handle == nullptr) {
    Handle h = NewEmptyHandle();
    if (h == nullptr) {
      Fail(memFullErr);
      return nullptr;
    }
    // With loading off the handle goes out empty and ResError is still noErr; LoadResource can
    // fill it later.
    if (s.load) {
      if (OSErr err = entry->file->LoadInto(*entry, h)) {
        DisposeHandle(h);
        Fail(err);
        return nullptr;
      }
    }
    try {
      s.handles[h] = entry;
    } catch (const std::bad_alloc&) {
      DisposeHandle(h);
      Fail(memFullErr);
      return nullptr;
    }
    SetHandleResourceFlag(h, true);
    // Set only after loading and the table entry have worked, so a failure above leaves the entry
    // without a handle.
    entry->handle = h;
  } else if (s.load && *entry->handle == nullptr) {
    // An emptied handle is refilled in place, so copies the program holds stay good. It is not
    // disposed of on failure, unlike a handle made above.
    if (OSErr err = entry->file->LoadInto(*entry, entry->handle)) {
      Fail(err);
      return nullptr;
    }
  }
  Succeed();
  return entry->handle;
}

// The first match wins, so a file nearer the top hides the same resource in those below it. With
// files 7, 5 and the system file in the chain and 5 current, 7 is not searched. When the match
// fails to load, the search does not go on to the next file.
template <typename Finder>
Handle SearchChain(Finder find) {
  State& s = S();
  size_t start = IndexOf(s.current);
  if (start == SIZE_MAX) start = 0;
  for (size_t i = start; i < s.chain.size(); ++i)
    if (ResourceEntry* entry = find(s.chain[i].get())) return HandleFor(entry);
  Fail(resNotFound);
  return nullptr;
}

// One numbering with the File Manager's forks: a file kept in a fork the File
// Manager has open takes the fork's number (so PBGetFCBInfo answers for it);
// any other file a number held in the fork table, which no fork gets
// meanwhile. 0 when every number is taken.
SInt16 NewRefNum(SInt16 forkRefNum) {
  State& s = S();
  // A fork number that a file in the chain already uses is not taken again, since IndexOf would
  // find only the first of the two.
  if (forkRefNum > kSystemResFile && IndexOf(forkRefNum) == SIZE_MAX) return forkRefNum;
  const SInt16 n = ForkTable::Instance().Reserve();
  if (n != 0) s.reserved.insert(n);
  return n;
}

// Only numbers held in `reserved` go back to the table. One that came from a File Manager fork is
// not in the set, so nothing happens for it.
void ReleaseRefNum(SInt16 refNum) {
  State& s = S();
  if (s.reserved.erase(refNum) != 0) ForkTable::Instance().Release(refNum);
}

// The entry of a resource handle of a file that may be changed, or null
// with `refusal` in ResError.
ResourceEntry* ChangeableEntry(Handle h, OSErr refusal, OSErr notResource) {
  // Callers pass both codes because RemoveResource reports rmvResFailed in either case, while the
  // others tell a foreign handle from a read-only file.
  ResourceEntry* entry = EntryOf(h);
  if (entry == nullptr) {
    Fail(notResource);
    return nullptr;
  }
  if (!entry->file->IsWritable()) {
    Fail(refusal);
    return nullptr;
  }
  return entry;
}

OSErr OpenStore(const char* path, ResFileFork fork, SInt8 permission, std::unique_ptr<ResourceForkStore>* store) {
  if (path == nullptr || *path == 0) return paramErr;
  if (fork == kResFileDataFork) return DataForkStore::Open(path, permission, store);
  if (fork == kResFileResourceFork) return AppleDoubleForkStore::Open(path, permission, store);
  return paramErr;
}

}  // namespace

// Also sets ResError to noErr, which WriteEmptyMap relies on to report success.
SInt16 CurResFile() {
  Succeed();
  return S().current;
}

void UseResFile(SInt16 refNum) {
  ResourceFile* file = FileOf(refNum);
  if (file == nullptr) {
    Fail(resFNotFound);
    return;
  }
  // Taken from the file and not from the argument, so 0 is kept as kSystemResFile.
  S().current = file->RefNum();
  Succeed();
}

OSErr GetTopResourceFile(SInt16* refNum) {
  *refNum = S().chain.front()->RefNum();
  Succeed();
  return noErr;
}

// Gives 0 behind the last file. A walk must stop there, because 0 passed back in means the system
// file.
OSErr GetNextResourceFile(SInt16 curRefNum, SInt16* nextRefNum) {
  size_t i = IndexOf(curRefNum);
  if (i == SIZE_MAX) return Fail(resFNotFound);
  *nextRefNum = i + 1 < S().chain.size() ? S().chain[i + 1]->RefNum() : 0;
  Succeed();
  return noErr;
}

// Reading does not clear the result; it stays until another call sets one.
OSErr ResError() { return S().error; }

// Affects the handles HandleFor gives out, not LoadResource, and leaves ResError alone.
void SetResLoad(Boolean load) { S().load = load; }

namespace {
SInt16 gApplicationResFile = -1;
}

SInt16 LMGetCurApRefNum() { return gApplicationResFile; }

void LMSetCurApRefNum(SInt16 refNum) { gApplicationResFile = refNum; }

// A fork that is already open is not read again: its open count rises, the new store is dropped
// and the current file stays as it was. Otherwise the new file goes to the front of the chain and
// becomes current.
SInt16 OpenResFileWithStore(std::unique_ptr<ResourceForkStore> store, SInt8 permission) {
  State& s = S();
  if (store == nullptr) {
    Fail(paramErr);
    return -1;
  }
  const std::string identity = store->Identity();
  if (!identity.empty()) {
    for (auto& open : s.chain) {
      if (open->Identity() == identity) {
        open->AddOpen();
        Succeed();
        return open->RefNum();
      }
    }
  }
  // Asked for now, because the store is moved into the file below.
  const SInt16 forkRefNum = store->ForkRefNum();
  std::unique_ptr<ResourceFile> file;
  if (OSErr err = ResourceFile::Open(std::move(store), permission != fsRdPerm, &file)) {
    Fail(err);
    return -1;
  }
  const SInt16 refNum = NewRefNum(forkRefNum);
  if (refNum == 0) {
    Fail(tmfoErr);
    return -1;
  }
  file->SetRefNum(refNum);
  try {
    s.chain.insert(s.chain.begin(), std::move(file));
  } catch (const std::bad_alloc&) {
    // The number may already be reserved in the fork table, so a failed insert has to give it
    // back.
    ReleaseRefNum(refNum);
    Fail(memFullErr);
    return -1;
  }
  // Read through the chain, as `file` was moved from.
  s.current = s.chain.front()->RefNum();
  Succeed();
  return s.current;
}

SInt16 OpenResFileAtPath(const char* path, ResFileFork fork, SInt8 permission) {
  std::unique_ptr<ResourceForkStore> store;
  if (OSErr err = OpenStore(path, fork, permission, &store)) {
    Fail(err);
    return -1;
  }
  return OpenResFileWithStore(std::move(store), permission);
}

// For the data fork the map goes into the file itself, for the resource fork into its AppleDouble
// companion. Type and creator are used only when the second case creates the file. Nothing is
// opened in the chain.
OSErr CreateResFileAtPath(const char* path, ResFileFork fork, OSType creator, OSType fileType) {
  if (path == nullptr || *path == 0) return Fail(paramErr);
  const std::vector<uint8_t> empty = rsrcfork::EmptyFork();
  if (fork == kResFileDataFork) {
    // Opened without O_TRUNC, so an existing file's bytes survive and the size test below can
    // refuse it with dupFNErr.
    int fd = seam::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return Fail(ResourceStoreError(errno, false));
    struct stat st;
    OSErr err = noErr;
    if (seam::fstat(fd, &st) != 0)
      err = ResourceStoreError(errno, false);
    else if (!S_ISREG(st.st_mode))
      err = notAFileErr;
    else if (st.st_size != 0)
      err = dupFNErr;
    else if (seam::pwrite(fd, empty.data(), empty.size(), 0) != ssize_t(empty.size()) || seam::fsync(fd) != 0)
      err = ResourceStoreError(errno, true);
    seam::close(fd);
    if (err) return Fail(err);
    Succeed();
    return noErr;
  }
  if (fork != kResFileResourceFork) return Fail(paramErr);

  // O_EXCL tells a new file from an existing one. EEXIST is no failure: such a file keeps its
  // Finder info and gets a map if its resource fork is empty.
  int fd = seam::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  const bool created = fd >= 0;
  if (fd >= 0) seam::close(fd);
  if (!created && errno != darwin::kEEXIST) return Fail(ResourceStoreError(errno, false));
  if (!created) {
    struct stat st;
    if (seam::stat(path, &st) != 0) return Fail(ResourceStoreError(errno, false));
    if (!S_ISREG(st.st_mode)) return Fail(notAFileErr);
    appledouble::Info info;
    int e = appledouble::Read(path, &info);
    if (e == EINVAL) return Fail(dupFNErr);  // a companion we cannot read holds something
    if (e) return Fail(ResourceStoreError(DarwinErrnoFromLinux(e), false));
    if (info.hasResourceFork && info.resourceLength != 0) return Fail(dupFNErr);
  } else {
    // Finder info holds the type first and then the creator, the reverse of this function's
    // arguments.
    uint8_t finderInfo[appledouble::kFinderInfoSize] = {};
    PutBE32(finderInfo, fileType);
    PutBE32(finderInfo + 4, creator);
    if (int e = appledouble::WriteFinderInfo(path, finderInfo))
      return Fail(ResourceStoreError(DarwinErrnoFromLinux(e), true));
  }
  if (int e = appledouble::WriteResourceFork(path, 0, empty.data(), empty.size()))
    return Fail(ResourceStoreError(DarwinErrnoFromLinux(e), true));
  if (int e = appledouble::SetResourceForkLength(path, empty.size()))
    return Fail(ResourceStoreError(DarwinErrnoFromLinux(e), true));
  Succeed();
  return noErr;
}

void UpdateResFile(SInt16 refNum) {
  ResourceFile* file = FileOf(refNum);
  if (file == nullptr) {
    Fail(resFNotFound);
    return;
  }
  if (OSErr err = file->Update()) {
    Fail(err);
    return;
  }
  Succeed();
}

// The order matters: the update runs before the handles are disposed of, and the handles leave the
// table before the entries are destroyed with the file. For the system file the call does nothing
// and reports noErr.
void CloseResFile(SInt16 refNum) {
  State& s = S();
  size_t i = IndexOf(refNum);
  if (i == SIZE_MAX) {
    Fail(resFNotFound);
    return;
  }
  ResourceFile* file = s.chain[i].get();
  if (file->RefNum() == kSystemResFile) {
    Succeed();
    return;
  }
  // A fork opened twice needs two closes; only the last one updates the file and disposes of its
  // handles.
  if (file->OpenCount() > 1) {
    file->DropOpen();
    Succeed();
    return;
  }
  // The file closes even when the update fails; ResError keeps the failure.
  OSErr err = file->Update();
  for (ResourceEntry* entry : file->EntriesWithHandles()) {
    // Saved first, because Forget clears entry->handle.
    Handle h = entry->handle;
    Forget(entry);
    DisposeHandle(h);
  }
  // Index i + 1 exists, as the system file was handled above. Closing the current file 7 in a
  // chain of 7, 5 and the system file makes 5 current.
  if (s.current == file->RefNum()) s.current = s.chain[i + 1]->RefNum();
  s.chain.erase(s.chain.begin() + long(i));
  // `file` is gone by now, so the argument is used; it cannot be 0, which would have led to the
  // system file.
  ReleaseRefNum(refNum);
  S().error = err;
}

Handle GetResource(ResType type, ResID id) {
  return SearchChain([&](ResourceFile* f) { return f->Find(type, id); });
}

Handle Get1Resource(ResType type, ResID id) {
  ResourceEntry* entry = CurrentFile()->Find(type, id);
  if (entry == nullptr) {
    Fail(resNotFound);
    return nullptr;
  }
  return HandleFor(entry);
}

Handle GetNamedResource(ResType type, ConstStr255Param name) {
  if (name == nullptr) {
    Fail(paramErr);
    return nullptr;
  }
  return SearchChain([&](ResourceFile* f) { return f->FindNamed(type, name); });
}

Handle Get1NamedResource(ResType type, ConstStr255Param name) {
  ResourceEntry* entry = name ? CurrentFile()->FindNamed(type, name) : nullptr;
  if (entry == nullptr) {
    Fail(name ? resNotFound : paramErr);
    return nullptr;
  }
  return HandleFor(entry);
}

Handle Get1IndResource(ResType type, SInt16 index) {
  // Callers count from 1 and IndResource from 0. Testing first keeps 0 and negative indexes from
  // turning into huge size_t values.
  ResourceEntry* entry = index >= 1 ? CurrentFile()->IndResource(type, size_t(index - 1)) : nullptr;
  if (entry == nullptr) {
    Fail(resNotFound);
    return nullptr;
  }
  return HandleFor(entry);
}

SInt16 Count1Resources(ResType type) {
  Succeed();
  size_t n = CurrentFile()->CountResources(type);
  // Capped, since 40000 would come out as -25536 in an SInt16.
  return SInt16(n > 0x7FFF ? 0x7FFF : n);
}

SInt16 Count1Types() {
  Succeed();
  size_t n = CurrentFile()->CountTypes();
  return SInt16(n > 0x7FFF ? 0x7FFF : n);
}

// On failure the type is set to 0, so the caller's variable does not keep an old value.
void Get1IndType(ResType* type, SInt16 index) {
  ResourceFile* file = CurrentFile();
  if (index < 1 || size_t(index) > file->CountTypes()) {
    *type = 0;
    Fail(resNotFound);
    return;
  }
  *type = file->IndType(size_t(index - 1));
  Succeed();
}

// Loads whatever SetResLoad says. A handle that has bytes is left alone, so edits made in memory
// are not overwritten.
void LoadResource(Handle resource) {
  ResourceEntry* entry = EntryOf(resource);
  if (entry == nullptr) {
    Fail(resNotFound);
    return;
  }
  if (*resource != nullptr) {
    Succeed();
    return;
  }
  if (OSErr err = entry->file->LoadInto(*entry, resource)) {
    Fail(err);
    return;
  }
  Succeed();
}

void GetResInfo(Handle resource, ResID* id, ResType* type, Str255 name) {
  ResourceEntry* entry = EntryOf(resource);
  if (entry == nullptr) {
    Fail(resNotFound);
    return;
  }
  if (id) *id = entry->id;
  if (type) *type = entry->type;
  if (name) {
    // Names come from length-prefixed strings, so the size fits one byte; an unnamed resource
    // gives length 0.
    name[0] = uint8_t(entry->name.size());
    std::memcpy(name + 1, entry->name.data(), entry->name.size());
  }
  Succeed();
}

void SetResInfo(Handle resource, ResID id, ConstStr255Param name) {
  ResourceEntry* entry = ChangeableEntry(resource, wrPermErr, resNotFound);
  if (entry == nullptr) return;
  if (entry->attributes & resProtected) {
    Fail(resAttrErr);
    return;
  }
  entry->id = id;
  // A null name keeps the present one, while an empty name makes the resource unnamed.
  if (name) {
    try {
      entry->name.assign(reinterpret_cast<const char*>(name + 1), name[0]);
    } catch (const std::bad_alloc&) {
      Fail(memFullErr);
      return;
    }
    entry->hasName = name[0] != 0;
  }
  entry->file->MarkMapChanged();
  Succeed();
}

SInt16 GetResAttrs(Handle resource) {
  ResourceEntry* entry = EntryOf(resource);
  if (entry == nullptr) {
    Fail(resNotFound);
    return 0;
  }
  Succeed();
  // The changed state lives apart from the other attributes and is merged back in as a bit here.
  return SInt16(entry->attributes | (entry->changed ? resChanged : 0));
}

// Does not test resProtected, which makes it the call that can lift the protection again.
void SetResAttrs(Handle resource, SInt16 attrs) {
  ResourceEntry* entry = ChangeableEntry(resource, wrPermErr, resNotFound);
  if (entry == nullptr) return;
  // Clearing resChanged here would drop changed data without writing it.
  entry->attributes = UInt8(attrs & ~resChanged);
  if (attrs & resChanged) entry->changed = true;
  entry->file->MarkMapChanged();
  Succeed();
}

SInt16 HomeResFile(Handle resource) {
  ResourceEntry* entry = EntryOf(resource);
  if (entry == nullptr) {
    Fail(resNotFound);
    return -1;
  }
  Succeed();
  return entry->file->RefNum();
}

long GetResourceSizeOnDisk(Handle resource) {
  ResourceEntry* entry = EntryOf(resource);
  if (entry == nullptr) {
    Fail(resNotFound);
    return -1;
  }
  Succeed();
  // Bytes taken by WriteResource come first, since they replace those in the file at the next
  // update. A newly added resource has neither, so its handle's size is given.
  if (entry->hasWritten) return long(entry->written.size());
  if (entry->onDisk) return long(entry->diskLength);
  return long(GetHandleSize(resource));
}

// Draws until an ID is free in the current file. The low 16 bits are read as signed, so 40000
// becomes -25536 and negative IDs can come out.
ResID Unique1ID(ResType type) {
  State& s = S();
  ResourceFile* file = CurrentFile();
  for (;;) {
    ResID id = ResID(uint16_t(s.ids()));
    if (!file->HasID(type, id)) {
      Succeed();
      return id;
    }
  }
}

// Checks the same files that GetResource searches, from the current one down, so the new ID hides
// no resource of that type there.
ResID UniqueID(ResType type) {
  State& s = S();
  size_t start = IndexOf(s.current);
  for (;;) {
    ResID id = ResID(uint16_t(s.ids()));
    bool used = false;
    for (size_t i = start; i < s.chain.size() && !used; ++i) used = s.chain[i]->HasID(type, id);
    if (!used) {
      Succeed();
      return id;
    }
  }
}

// The file takes over the caller's handle without copying it, and closing the file disposes of it.
// A handle that is a resource already is refused, because the table holds one entry for a handle.
void AddResource(Handle data, ResType type, ResID id, ConstStr255Param name) {
  State& s = S();
  ResourceFile* file = CurrentFile();
  if (data == nullptr || !IsValidHandle(data) || EntryOf(data) != nullptr || !file->IsWritable()) {
    Fail(addResFailed);
    return;
  }
  try {
    // Done before file->Add, so running out of memory here leaves the file unchanged.
    s.handles.reserve(s.handles.size() + 1);
  } catch (const std::bad_alloc&) {
    Fail(memFullErr);
    return;
  }
  ResourceEntry* entry = file->Add(type, id, name, data);
  if (entry == nullptr) {
    Fail(memFullErr);
    return;
  }
  s.handles[data] = entry;
  SetHandleResourceFlag(data, true);
  Succeed();
}

void RemoveResource(Handle resource) {
  ResourceEntry* entry = ChangeableEntry(resource, rmvResFailed, rmvResFailed);
  if (entry == nullptr) return;
  if ((entry->attributes & resProtected) || entry->file != CurrentFile()) {
    Fail(rmvResFailed);
    return;
  }
  // The table must drop the entry before Remove takes it out of the file. The handle is not
  // disposed of and stays with the program.
  Forget(entry);
  entry->file->Remove(entry);
  Succeed();
}

// Only marks the resource; no bytes are copied until a later write or update.
void ChangedResource(Handle resource) {
  ResourceEntry* entry = ChangeableEntry(resource, wrPermErr, resNotFound);
  if (entry == nullptr) return;
  if (entry->attributes & resProtected) {
    Fail(resAttrErr);
    return;
  }
  entry->changed = true;
  entry->file->MarkMapChanged();
  Succeed();
}

// Takes the bytes into memory and leaves the store alone until the next update. An unchanged
// resource succeeds even in a read-only file.
void WriteResource(Handle resource) {
  ResourceEntry* entry = EntryOf(resource);
  if (entry == nullptr) {
    Fail(resNotFound);
    return;
  }
  if (!entry->changed) {
    Succeed();
    return;
  }
  if (!entry->file->IsWritable()) {
    Fail(wrPermErr);
    return;
  }
  if (OSErr err = entry->file->TakeData(entry)) {
    Fail(err);
    return;
  }
  // Cleared only after TakeData has worked, so a failed call can be repeated.
  entry->changed = false;
  Succeed();
}

// A changed resource keeps its handle, yet ResError is noErr. Otherwise the handle is dead after
// this call, and the next request makes a new one.
void ReleaseResource(Handle resource) {
  ResourceEntry* entry = EntryOf(resource);
  if (entry == nullptr) {
    Fail(resNotFound);
    return;
  }
  Succeed();
  if (entry->changed) return;  // its data would be lost
  Forget(entry);
  DisposeHandle(resource);
}

// The handle stays with the program and no longer goes away with the file. The entry remains, so
// another GetResource makes a second handle from the file's bytes. Changed data is refused.
void DetachResource(Handle resource) {
  ResourceEntry* entry = EntryOf(resource);
  if (entry == nullptr) {
    Fail(resNotFound);
    return;
  }
  if (entry->changed) {
    Fail(resAttrErr);
    return;
  }
  Forget(entry);
  Succeed();
}

