/*
 * Chooses a plug-in for an image file and holds the opened result as a disk object. Open resolves
 * the folders, takes gLock, checks a preview description, loads the framework and has it make a
 * backing store, then offers that store to the plug-ins in sorted order and opens it with the best
 * one. Loaded bundles are shared by later calls through a table that gLock guards. The finished
 * object owns one plug-in instance and one backing store, and its read calls go straight to the
 * plug-in's function table without taking gLock.
 */
#include "platform/diskimage/DiskImageLoader.h"

#include <dirent.h>
#include <fcntl.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <vector>

#include "formats/PreviewImageFormat.h"
#include "platform/diskimage/PlugInHostSymbols.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/disks/PlugInImageDisk.h"
#include "platform/files/CFURL.h"
#include "platform/files/FilesTypes.h"
#include "platform/files/Folders.h"
#include "platform/posix/PosixSeam.h"
#include "platform/system/CFBundle.h"
#include "platform/toolbox/PlatformRoot.h"

namespace {

// Held by Open from the description check to its return. LoadBundle's table has no lock of its own
// and relies on this one.
std::mutex gLock;

// The caller owns the returned string and must release it.
CFStringRef Str(const char* text) { return CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8); }

// Bundles stay loaded for the life of the process: plug-in code and the
// objects it made may be in use anywhere. The table is never destroyed
// either, so the bundles stay reachable at exit.
CFBundleRef LoadBundle(const std::string& folder) {
  static auto* loaded = new std::map<std::string, CFBundleRef>;
  auto it = loaded->find(folder);
  if (it != loaded->end()) return it->second;
  CFURLRef url = CFURLCreateWithPOSIXPath(folder, true);
  CFBundleRef bundle = url != nullptr ? CFBundleCreate(nullptr, url) : nullptr;
  if (url != nullptr) CFRelease(url);
  if (bundle == nullptr) return nullptr;
  // A failure is not recorded in the table, so a later Open tries the folder again. On success the
  // reference from CFBundleCreate passes to the table, and callers borrow the bundle without
  // releasing it.
  if (!CFBundleLoadExecutable(bundle)) {
    CFRelease(bundle);
    return nullptr;
  }
  loaded->emplace(folder, bundle);
  return bundle;
}

// Looks up any exported symbol, not only functions: Open also uses it to reach a plug-in's
// variable. Callers must test for null before using the result.
void* Function(CFBundleRef bundle, const char* name) {
  CFStringRef s = Str(name);
  void* f = CFBundleGetFunctionPointerForName(bundle, s);
  CFRelease(s);
  return f;
}

// The factory function names a bundle registers for the disk-image type.
std::vector<std::string> FactoryNames(CFBundleRef bundle) {
  std::vector<std::string> names;
  CFStringRef typesKey = Str("CFPlugInTypes");
  CFStringRef factoriesKey = Str("CFPlugInFactories");
  CFTypeRef types = CFBundleGetValueForInfoDictionaryKey(bundle, typesKey);
  CFTypeRef factories = CFBundleGetValueForInfoDictionaryKey(bundle, factoriesKey);
  CFRelease(typesKey);
  CFRelease(factoriesKey);
  if (types == nullptr || factories == nullptr || CFGetTypeID(types) != CFDictionaryGetTypeID() ||
      CFGetTypeID(factories) != CFDictionaryGetTypeID())
    return names;
  // The type's key is looked up in the upper-case form that CFUUIDCreateString writes.
  CFStringRef typeText = CFUUIDCreateString(nullptr, DiskImagePlugInTypeUUID());
  CFTypeRef list = CFDictionaryGetValue(static_cast<CFDictionaryRef>(types), typeText);
  CFRelease(typeText);
  if (list == nullptr || CFGetTypeID(list) != CFArrayGetTypeID()) return names;
  CFArrayRef array = static_cast<CFArrayRef>(list);
  for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
    CFTypeRef factory = CFArrayGetValueAtIndex(array, i);
    if (factory == nullptr || CFGetTypeID(factory) != CFStringGetTypeID()) continue;
    // The factory's UUID in any case form names the same factory.
    CFUUIDRef id = CFUUIDCreateFromString(nullptr, static_cast<CFStringRef>(factory));
    if (id == nullptr) continue;
    CFStringRef canonical = CFUUIDCreateString(nullptr, id);
    CFRelease(id);
    CFTypeRef function = CFDictionaryGetValue(static_cast<CFDictionaryRef>(factories), canonical);
    // The upper-case form is tried first, then the text exactly as the type list spells it. A list
    // entry in lower case thus finds a factory registered in either upper case or that same
    // lower-case spelling.
    if (function == nullptr) function = CFDictionaryGetValue(static_cast<CFDictionaryRef>(factories), factory);
    CFRelease(canonical);
    std::string name;
    if (function != nullptr && CFGetTypeID(function) == CFStringGetTypeID() &&
        CFStringCopyUTF8(static_cast<CFStringRef>(function), &name) && !name.empty())
      names.push_back(name);
  }
  return names;
}

std::vector<std::string> PlugInBundleFolders(const std::string& base) {
  std::vector<std::string> folders;
  DIR* dir = seam::opendir(base.c_str());
  if (dir == nullptr) return folders;
  while (struct dirent* entry = seam::readdir(dir)) {
    std::string name = entry->d_name;
    // Skips "." and ".." along with hidden entries. Nothing else is filtered here: an entry that
    // is not a loadable bundle drops out later, when LoadBundle returns null.
    if (name.empty() || name[0] == '.') continue;
    folders.push_back(base + "/" + name);
  }
  seam::closedir(dir);
  // Directory order is unspecified, and Open keeps the earlier of two equal scores, so sorting
  // makes the choice repeatable.
  std::sort(folders.begin(), folders.end());
  return folders;
}

// An instance follows the COM layout: its first word points to the function table, hence the
// double pointer.
DiskImagePlugInInterface* TableOf(void* instance) { return *static_cast<DiskImagePlugInInterface**>(instance); }

}  // namespace

std::string DiskImageFrameworkFolder() {
  FSRef folder;
  // The fixed path under the platform root stands unless the folder lookup and its URL conversion
  // both succeed.
  std::string path = PlatformPath("/System/Library/PrivateFrameworks");
  if (FSFindFolder(kOnAppropriateDisk, kPrivateFrameworksFolderType, kDontCreateFolder, &folder) == noErr) {
    CFURLRef url = CFURLCreateFromFSRef(nullptr, &folder);
    if (url != nullptr) {
      path = CFURLPOSIXPath(url);
      CFRelease(url);
    }
  }
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path + "/DiskImages.framework";
}

std::string DiskImagePlugInsFolder() { return DiskImageFrameworkFolder() + "/Contents/PlugIns"; }

std::string PreviewDescriptionProblem(const std::string& hostPath) {
  // O_NOFOLLOW makes the open fail when the last path component is a symbolic link, so a link is
  // reported as a file that cannot be opened.
  int fd = seam::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return "cannot be opened";
  std::string problem = PreviewDescriptionProblemOf(fd);
  seam::close(fd);
  return problem;
}

int DiskImagePlugInDisk::Open(const std::string& hostPath, std::unique_ptr<DiskImagePlugInDisk>* disk,
                              std::string* message, const char* diskImageClass) {
  KeepPlugInHostSymbols();
  // Any disk the caller still holds is closed first, so on every error return the pointer is null.
  disk->reset();
  message->clear();
  // Found before the lock: the folder lookup goes through the File Manager,
  // which holds its volumes' lock while it reads plug-in disks through here.
  const std::string frameworkFolder = DiskImageFrameworkFolder();
  const std::vector<std::string> plugInFolders = PlugInBundleFolders(frameworkFolder + "/Contents/PlugIns");
  std::lock_guard<std::mutex> hold(gLock);
  // Preview descriptions are outside input: checked before a plug-in reads one.
  UInt8 magic[4] = {};
  int probeFD = seam::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (probeFD < 0) {
    *message = "cannot open " + hostPath;
    return errno;
  }
  ssize_t got = seam::pread(probeFD, magic, sizeof(magic), 0);
  seam::close(probeFD);
  // Either sign is enough: the name's suffix, or the first four bytes when all four could be read.
  // The length test must come first, because size() - 10 would wrap around for a shorter path.
  bool preview = hostPath.size() > 10 && hostPath.compare(hostPath.size() - 10, 10, ".qelplugin") == 0;
  if (got == 4 && GetBE32(magic) == kPreviewImageMagic) preview = true;
  if (preview) {
    std::string problem = PreviewDescriptionProblem(hostPath);
    if (!problem.empty()) {
      *message = "preview description refused: " + problem;
      return darwin::kEINVAL;
    }
  }

  CFBundleRef framework = LoadBundle(frameworkFolder);
  auto create = framework != nullptr ? reinterpret_cast<DIBackingStoreCreateWithPathProc>(
                                           Function(framework, "DIBackingStoreCreateWithPath"))
                                     : nullptr;
  if (create == nullptr) {
    *message = "no disk image framework at " + frameworkFolder;
    return darwin::kENOENT;
  }
  DIBackingStoreRef store = create(hostPath.c_str());
  if (store == nullptr) return darwin::kEINVAL;

  CFMutableDictionaryRef properties = nullptr;
  if (diskImageClass != nullptr) {
    properties = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CFStringRef key = Str("diskimage-class");
    CFStringRef value = Str(diskImageClass);
    CFDictionarySetValue(properties, key, value);
    // The dictionary's standard callbacks retain what is stored, so the local references can go.
    CFRelease(key);
    CFRelease(value);
  }
  void* best = nullptr;
  // Starting at 0 with a strict comparison means that a score of 0 or below never wins. With
  // scores 500, 500 and 1000, the first 500 is kept, the second is released, and 1000 replaces the
  // first and ends the search.
  SInt32 bestScore = 0;
  for (const std::string& folder : plugInFolders) {
    CFBundleRef bundle = LoadBundle(folder);
    if (bundle == nullptr) continue;
    // A plug-in that exports the framework's bundle slot gets the one held
    // here: its own first-use lookup would go through the File Manager
    // under this lock, while the File Manager reads plug-in disks through
    // here holding its volumes' lock.
    auto* slot = static_cast<CFBundleRef*>(Function(bundle, "sDiskImagesFrameworkBundleRef"));
    // The slot gets a reference of its own, separate from the one the bundle table holds. It is
    // filled only while null, so repeated calls to Open do not pile up references, and before any
    // factory of the plug-in is called.
    if (slot != nullptr && *slot == nullptr) *slot = static_cast<CFBundleRef>(const_cast<void*>(CFRetain(framework)));
    for (const std::string& name : FactoryNames(bundle)) {
      auto factory = reinterpret_cast<DiskImagePlugInFactory>(Function(bundle, name.c_str()));
      void* unknown = factory != nullptr ? factory(nullptr, DiskImagePlugInTypeUUID()) : nullptr;
      if (unknown == nullptr) continue;
      void* instance = nullptr;
      DiskImagePlugInInterface* table = TableOf(unknown);
      // The factory's object is only a way to the disk-image interface. QueryInterface hands back
      // a reference of its own, so the first one is released whether or not the interface was
      // found; success is judged by the instance pointer.
      table->QueryInterface(unknown, CFUUIDGetUUIDBytes(DiskImagePlugInInterfaceUUID()), &instance);
      table->Release(unknown);
      if (instance == nullptr) continue;
      DiskImagePlugInInterface* t = TableOf(instance);
      SInt32 score = t->Probe != nullptr ? t->Probe(store, properties) : kDiskImageProbeRefuses;
      if (score > bestScore) {
        if (best != nullptr) TableOf(best)->Release(best);
        best = instance;
        bestScore = score;
      } else {
        t->Release(instance);
      }
      if (bestScore >= kDiskImageProbeWins) break;
    }
    // The inner break leaves only the loop over one bundle's factories, so the test is repeated to
    // stop loading further bundles.
    if (bestScore >= kDiskImageProbeWins) break;
  }
  if (properties != nullptr) CFRelease(properties);
  // Losing instances were released as they lost, so only the store is left to give back.
  if (best == nullptr) {
    CFRelease(store);
    *message = "no disk image plug-in takes " + hostPath;
    return darwin::kEFTYPE;
  }
  DiskImagePlugInInterface* table = TableOf(best);
  CFStringRef error = nullptr;
  int result = table->Open != nullptr ? table->Open(best, store, nullptr, store, &error) : darwin::kENOTSUP;
  // The error text is released here once its contents are copied, whatever the result code says.
  if (error != nullptr) {
    CFStringCopyUTF8(error, message);
    CFRelease(error);
  }
  if (result != 0) {
    table->Release(best);
    CFRelease(store);
    if (message->empty()) *message = "the disk image plug-in cannot open " + hostPath;
    return result;
  }
  // The constructor is private, which rules out make_unique. From here on the destructor performs
  // the releases that the error paths above do by hand.
  std::unique_ptr<DiskImagePlugInDisk> opened(new DiskImagePlugInDisk);
  opened->fInstance = best;
  opened->fTable = table;
  opened->fStore = store;
  *disk = std::move(opened);
  return 0;
}

DiskImagePlugInDisk::~DiskImagePlugInDisk() {
  // The instance goes before the store, since the plug-in was opened on that store and may use it
  // until its release.
  if (fInstance != nullptr) fTable->Release(fInstance);
  if (fStore != nullptr) CFRelease(fStore);
}

UInt64 DiskImagePlugInDisk::SectorCount64() const {
  return fTable->SectorCount64 != nullptr ? fTable->SectorCount64(fInstance) : 0;
}

int DiskImagePlugInDisk::Read64(UInt64 firstSector, UInt64 count, void* buffer, UInt64* sectorsRead) {
  UInt64 done = 0;
  // The table's call takes the count pointer before the buffer, the reverse of this method. As
  // done starts at 0, a missing entry, or a plug-in that fails without setting it, reports no
  // sectors read.
  int result = fTable->Read64 != nullptr ? fTable->Read64(fInstance, firstSector, count, &done, buffer) : darwin::kENOTSUP;
  if (sectorsRead != nullptr) *sectorsRead = done;
  return result;
}

std::string DiskImagePlugInDisk::KeyName() const {
  const char* name = fTable->KeyName != nullptr ? fTable->KeyName() : nullptr;
  return name != nullptr ? name : "";
}
