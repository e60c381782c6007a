// Bundles. The main bundle is the program's own folder, whose files are its
// resources; its information comes from a table the build generates from the
// program's CMake target (halvik_application), which tests may replace or
// leave out. Other bundles are folders with Contents/Info.plist,
// Contents/MacOS/ (the executable, loaded with dlopen: named by
// CFBundleExecutable, else the bundle's name without its extension) and
// Contents/Resources/. Localized strings are English only.
#pragma once

#include <string>
#include <vector>

#include "platform/files/CFURL.h"
#include "platform/files/FilesTypes.h"
#include "platform/text/CFDictionary.h"
#include "platform/text/CFString.h"

typedef struct __CFBundle* CFBundleRef;

// The build-time information of a program. Strings may be null.
struct MainBundleInfo {
  OSType signature;  // CFBundleSignature
  OSType packageType;  // CFBundlePackageType, 'APPL' for a program
  const char* name;    // CFBundleName
  const char* identifier;     // CFBundleIdentifier
  const char* version;        // CFBundleVersion
  const char* shortVersion;   // CFBundleShortVersionString
  UInt32 packedVersion;       // CFBundleGetVersionNumber's answer, 0 for none
};

// Set by the generated table at start; tests replace it (null leaves it out).
// Takes effect for main bundle calls made afterwards.
void SetMainBundleInfo(const MainBundleInfo* info);
const MainBundleInfo* GetMainBundleInfo();

CFTypeID CFBundleGetTypeID();
// Owned by the platform: never released by the caller.
CFBundleRef CFBundleGetMainBundle();
// A bundle folder: null when the URL is not a folder.
CFBundleRef CFBundleCreate(CFAllocatorRef allocator, CFURLRef bundleURL);
CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle);
// Never null for a bundle: an empty dictionary when the information is
// missing or unreadable (malformed, too deep or too large).
CFDictionaryRef CFBundleGetInfoDictionary(CFBundleRef bundle);
CFTypeRef CFBundleGetValueForInfoDictionaryKey(CFBundleRef bundle, CFStringRef key);
CFStringRef CFBundleGetIdentifier(CFBundleRef bundle);
// 0 when there is none.
UInt32 CFBundleGetVersionNumber(CFBundleRef bundle);
// '????' for what is not known.
void CFBundleGetPackageInfo(CFBundleRef bundle, UInt32* packageType, UInt32* packageCreator);
// "name.type" in the bundle's resources (subDirName inside them, if given);
// null when there is no such file.
CFURLRef CFBundleCopyResourceURL(CFBundleRef bundle, CFStringRef resourceName, CFStringRef resourceType,
                                 CFStringRef subDirName);
// English only: the value given (retained), else the key.
CFStringRef CFBundleCopyLocalizedString(CFBundleRef bundle, CFStringRef key, CFStringRef value,
                                        CFStringRef tableName);
CFURLRef CFBundleCopyExecutableURL(CFBundleRef bundle);

Boolean CFBundleLoadExecutable(CFBundleRef bundle);
Boolean CFBundleIsExecutableLoaded(CFBundleRef bundle);
// Loads the executable when needed; null when the name is not exported.
void* CFBundleGetFunctionPointerForName(CFBundleRef bundle, CFStringRef functionName);
void CFBundleUnloadExecutable(CFBundleRef bundle);

// Help books: recorded and answered with 0; there is no help viewer.
OSStatus AHRegisterHelpBook(const FSRef* appBundleRef);
std::vector<std::string> RegisteredHelpBooks();  // POSIX paths, for tests

// Platform extra: the call the event layer makes when it starts. Registers
// this process with the main bundle's signature and type ('????' and 'APPL'
// when there is no information) and its name (CFBundleName, else the
// program file's name).
OSErr RegisterMainBundleProcess();
