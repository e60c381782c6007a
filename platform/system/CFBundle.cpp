#include "platform/system/CFBundle.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <climits>
#include <new>

#include "platform/system/InfoPlist.h"
#include "platform/system/ProcessManager.h"
#include "platform/system/ProcessTable.h"
#include "platform/text/CFProperty.h"

struct __CFBundle : __CFType {
  CFTypeID TypeID() const override { return kCFBundleTypeID; }
  ~__CFBundle() override {
    if (handle) dlclose(handle);
    CFRelease(info);
  }
  std::string folder;           // the bundle's folder
  std::string resources;        // where its resources live
  std::string executable;       // its executable file, "" for none
  CFDictionaryRef info = nullptr;
  bool isMain = false;
  const MainBundleInfo* builtFrom = nullptr;  // main bundle: the table the information came from
  void* handle = nullptr;
};

namespace {

// '????', written without its trigraph.
constexpr OSType kUnknownCode = 0x3F3F3F3F;

const MainBundleInfo* gMainInfo = nullptr;

CFStringRef Str(const std::string& s) { return CFStringCreateWithUTF8(s); }

std::string FourChars(OSType code) {
  std::string s(4, ' ');
  for (int i = 0; i < 4; ++i) s[size_t(i)] = char((code >> (24 - 8 * i)) & 0xFF);
  return s;
}

bool CodeOf(CFDictionaryRef info, const char* key, OSType* code) {
  std::string text;
  if (!GetInfoString(info, key, &text) || text.size() != 4) return false;
  *code = OSType(UInt8(text[0])) << 24 | OSType(UInt8(text[1])) << 16 | OSType(UInt8(text[2])) << 8 | UInt8(text[3]);
  return true;
}

void Put(CFMutableDictionaryRef d, const char* key, CFTypeRef value) {
  if (value == nullptr) return;
  CFStringRef k = Str(key);
  CFDictionarySetValue(d, k, value);
  CFRelease(k);
  CFRelease(value);
}

CFDictionaryRef MainInfoDictionary(const MainBundleInfo* table, const std::string& executableName) {
  CFMutableDictionaryRef d =
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  if (d == nullptr) return nullptr;
  Put(d, "CFBundleExecutable", Str(executableName));
  if (table) {
    if (table->signature) Put(d, "CFBundleSignature", Str(FourChars(table->signature)));
    if (table->packageType) Put(d, "CFBundlePackageType", Str(FourChars(table->packageType)));
    if (table->name) Put(d, "CFBundleName", Str(table->name));
    if (table->identifier) Put(d, "CFBundleIdentifier", Str(table->identifier));
    if (table->version) Put(d, "CFBundleVersion", Str(table->version));
    if (table->shortVersion) Put(d, "CFBundleShortVersionString", Str(table->shortVersion));
  }
  return d;
}

CFDictionaryRef EmptyDictionary() {
  return CFDictionaryCreate(nullptr, nullptr, nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                            &kCFTypeDictionaryValueCallBacks);
}

// The main bundle follows the table: a test that replaces it sees the new one.
void RefreshMain(__CFBundle* bundle) {
  if (bundle->info != nullptr && bundle->builtFrom == gMainInfo) return;
  CFRelease(bundle->info);
  std::string name = bundle->executable.substr(bundle->executable.find_last_of('/') + 1);
  bundle->info = MainInfoDictionary(gMainInfo, name);
  bundle->builtFrom = gMainInfo;
}

bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Packs "1.2.3b4" the way 'vers' resources do: major in BCD, minor and bug
// fix digits, the stage and the pre-release number. 0 when it does not parse.
UInt32 PackVersion(const std::string& text) {
  unsigned parts[3] = {0, 0, 0};
  size_t i = 0;
  int count = 0;
  while (count < 3) {
    size_t start = i;
    unsigned v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 2) v = v * 10 + unsigned(text[i++] - '0');
    if (i == start) return 0;
    parts[count++] = v;
    if (i < text.size() && text[i] == '.') {
      ++i;
      continue;
    }
    break;
  }
  if (parts[1] > 9 || parts[2] > 9) return 0;
  UInt32 stage = 0x80, release = 0;
  if (i < text.size()) {
    char c = text[i++];
    stage = c == 'd' ? 0x20 : c == 'a' ? 0x40 : c == 'b' ? 0x60 : c == 'f' ? 0x80 : 0;
    if (stage == 0) return 0;
    if (c == 'f' && i < text.size() && text[i] == 'c') ++i;
    size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 3) release = release * 10 + UInt32(text[i++] - '0');
    if (i == start || release > 255) return 0;
  }
  if (i != text.size()) return 0;
  UInt32 major = ((parts[0] / 10) << 4) | (parts[0] % 10);
  return major << 24 | parts[1] << 20 | parts[2] << 16 | stage << 8 | release;
}

std::vector<std::string>& HelpBooks() {
  static std::vector<std::string> books;
  return books;
}

}  // namespace

void SetMainBundleInfo(const MainBundleInfo* info) { gMainInfo = info; }
const MainBundleInfo* GetMainBundleInfo() { return gMainInfo; }

CFTypeID CFBundleGetTypeID() { return kCFBundleTypeID; }

CFBundleRef CFBundleGetMainBundle() {
  static __CFBundle* main = [] {
    auto* b = new __CFBundle;
    b->retainCount = LONG_MAX / 2;  // never released
    b->isMain = true;
    b->executable = processtable::ProgramFile();
    b->folder = b->executable.substr(0, b->executable.find_last_of('/'));
    if (b->folder.empty()) b->folder = "/";
    b->resources = b->folder;
    return b;
  }();
  RefreshMain(main);
  return main;
}

namespace {
// Without CFBundleExecutable: the bundle's own name, its extension removed.
std::string DefaultExecutableName(const std::string& folder) {
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  std::string name = path.substr(path.find_last_of('/') + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name == "." || name == ".." ? std::string() : name;
}
}  // namespace

CFBundleRef CFBundleCreate(CFAllocatorRef, CFURLRef bundleURL) {
  std::string folder = CFURLPOSIXPath(bundleURL);
  struct stat st;
  if (folder.empty() || stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  auto* b = new (std::nothrow) __CFBundle;
  if (b == nullptr) return nullptr;
  b->folder = folder;
  b->resources = folder + "/Contents/Resources";
  b->info = CopyBundleInfoDictionary(folder);
  if (b->info == nullptr) b->info = EmptyDictionary();
  std::string name;
  if (GetInfoString(b->info, "CFBundleExecutable", &name) && !name.empty() && name.find('/') == std::string::npos &&
      name != "." && name != "..")
    b->executable = folder + "/Contents/MacOS/" + name;
  else if (!DefaultExecutableName(folder).empty())
    b->executable = folder + "/Contents/MacOS/" + DefaultExecutableName(folder);
  CFNoteObjectCreated();
  return b;
}

CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle) {
  return bundle ? CFURLCreateWithPOSIXPath(bundle->folder, true) : nullptr;
}

CFDictionaryRef CFBundleGetInfoDictionary(CFBundleRef bundle) {
  if (bundle == nullptr) return nullptr;
  if (bundle->isMain) RefreshMain(bundle);
  return bundle->info;
}

CFTypeRef CFBundleGetValueForInfoDictionaryKey(CFBundleRef bundle, CFStringRef key) {
  return CFDictionaryGetValue(CFBundleGetInfoDictionary(bundle), key);
}

CFStringRef CFBundleGetIdentifier(CFBundleRef bundle) {
  CFStringRef key = Str("CFBundleIdentifier");
  CFTypeRef value = CFBundleGetValueForInfoDictionaryKey(bundle, key);
  CFRelease(key);
  return CFGetTypeID(value) == CFStringGetTypeID() ? static_cast<CFStringRef>(value) : nullptr;
}

UInt32 CFBundleGetVersionNumber(CFBundleRef bundle) {
  if (bundle == nullptr) return 0;
  if (bundle->isMain) return gMainInfo ? gMainInfo->packedVersion : 0;
  std::string version;
  return GetInfoString(bundle->info, "CFBundleVersion", &version) ? PackVersion(version) : 0;
}

void CFBundleGetPackageInfo(CFBundleRef bundle, UInt32* packageType, UInt32* packageCreator) {
  CFDictionaryRef info = CFBundleGetInfoDictionary(bundle);
  OSType type = kUnknownCode, creator = kUnknownCode;
  CodeOf(info, "CFBundlePackageType", &type);
  CodeOf(info, "CFBundleSignature", &creator);
  if (packageType) *packageType = type;
  if (packageCreator) *packageCreator = creator;
}

CFURLRef CFBundleCopyResourceURL(CFBundleRef bundle, CFStringRef resourceName, CFStringRef resourceType,
                                 CFStringRef subDirName) {
  std::string name, type, sub;
  if (bundle == nullptr || !CFStringCopyUTF8(resourceName, &name) || name.empty()) return nullptr;
  if (resourceType && !CFStringCopyUTF8(resourceType, &type)) return nullptr;
  if (subDirName && !CFStringCopyUTF8(subDirName, &sub)) return nullptr;
  std::string file = type.empty() ? name : name + "." + type;
  if (file.find('/') != std::string::npos || sub.find("..") != std::string::npos) return nullptr;
  std::string path = bundle->resources + (sub.empty() ? "" : "/" + sub) + "/" + file;
  if (!IsFile(path)) return nullptr;
  return CFURLCreateWithPOSIXPath(path, false);
}

CFStringRef CFBundleCopyLocalizedString(CFBundleRef, CFStringRef key, CFStringRef value, CFStringRef) {
  CFStringRef answer = value ? value : key;
  return static_cast<CFStringRef>(CFRetain(answer));
}

CFURLRef CFBundleCopyExecutableURL(CFBundleRef bundle) {
  if (bundle == nullptr || bundle->executable.empty()) return nullptr;
  return CFURLCreateWithPOSIXPath(bundle->executable, false);
}

Boolean CFBundleLoadExecutable(CFBundleRef bundle) {
  if (bundle == nullptr) return false;
  if (bundle->handle || bundle->isMain) return true;
  if (bundle->executable.empty() || !IsFile(bundle->executable)) return false;
  bundle->handle = dlopen(bundle->executable.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (bundle->handle == nullptr) processtable::Log(std::string("bundle not loaded: ") + dlerror());
  return bundle->handle != nullptr;
}

Boolean CFBundleIsExecutableLoaded(CFBundleRef bundle) {
  return bundle != nullptr && (bundle->isMain || bundle->handle != nullptr);
}

void* CFBundleGetFunctionPointerForName(CFBundleRef bundle, CFStringRef functionName) {
  std::string name;
  if (bundle == nullptr || bundle->isMain || !CFStringCopyUTF8(functionName, &name) || name.empty()) return nullptr;
  if (!CFBundleLoadExecutable(bundle)) return nullptr;
  return dlsym(bundle->handle, name.c_str());
}

void CFBundleUnloadExecutable(CFBundleRef bundle) {
  if (bundle == nullptr || bundle->handle == nullptr) return;
  dlclose(bundle->handle);
  bundle->handle = nullptr;
}

OSStatus AHRegisterHelpBook(const FSRef* appBundleRef) {
  if (appBundleRef == nullptr) return paramErr;
  CFURLRef url = CFURLCreateFromFSRef(nullptr, appBundleRef);
  HelpBooks().push_back(CFURLPOSIXPath(url));
  CFRelease(url);
  return noErr;
}

std::vector<std::string> RegisteredHelpBooks() { return HelpBooks(); }

OSErr RegisterMainBundleProcess() {
  CFBundleRef main = CFBundleGetMainBundle();
  UInt32 type = kUnknownCode, signature = kUnknownCode;
  CFBundleGetPackageInfo(main, &type, &signature);
  if (type == kUnknownCode) type = 'APPL';
  std::string name;
  if (!GetInfoString(CFBundleGetInfoDictionary(main), "CFBundleName", &name) || name.empty())
    name = main->executable.substr(main->executable.find_last_of('/') + 1);
  return RegisterCurrentProcess(signature, type, name);
}
