// CFURL for files: an absolute path, made from and turned into POSIX paths
// ("/Volumes/Disk/a"), HFS paths ("Disk:a", the volume's name first) and
// FSRefs. A relative POSIX path is taken from the current folder when the
// URL is made. Names holding '/' are written with ':' in POSIX paths and the
// other way round in HFS paths, as the File Manager shows them.
#pragma once

#include <string>

#include "platform/files/FilesTypes.h"
#include "platform/text/CFBase.h"
#include "platform/text/CFString.h"

typedef const struct __CFURL* CFURLRef;
typedef CFIndex CFURLPathStyle;

enum : CFURLPathStyle {
  kCFURLPOSIXPathStyle = 0,
  kCFURLHFSPathStyle = 1,
};

CFTypeID CFURLGetTypeID();
// Null for an empty path, a relative HFS path or an HFS path whose volume
// is not mounted.
CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef allocator, CFStringRef filePath, CFURLPathStyle pathStyle,
                                       Boolean isDirectory);
CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef allocator, const UInt8* buffer, CFIndex bufLen,
                                                 Boolean isDirectory);
// Null when the path is not on a mounted volume (HFS style).
CFStringRef CFURLCopyFileSystemPath(CFURLRef url, CFURLPathStyle pathStyle);
// The POSIX path, zero-terminated; false when it does not fit.
Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean resolveAgainstBase, UInt8* buffer, CFIndex maxBufLen);
Boolean CFURLHasDirectoryPath(CFURLRef url);
CFStringRef CFURLCopyLastPathComponent(CFURLRef url);
CFURLRef CFURLCreateCopyAppendingPathComponent(CFAllocatorRef allocator, CFURLRef url, CFStringRef pathComponent,
                                               Boolean isDirectory);
CFURLRef CFURLCreateCopyDeletingLastPathComponent(CFAllocatorRef allocator, CFURLRef url);

// The item must exist.
CFURLRef CFURLCreateFromFSRef(CFAllocatorRef allocator, const FSRef* fsRef);
Boolean CFURLGetFSRef(CFURLRef url, FSRef* fsRef);

// Platform extras: the POSIX path of a URL ("" for null), and a URL from one.
std::string CFURLPOSIXPath(CFURLRef url);
CFURLRef CFURLCreateWithPOSIXPath(const std::string& path, bool isDirectory);
