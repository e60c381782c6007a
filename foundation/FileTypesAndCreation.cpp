#include "foundation/FileTypesAndCreation.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/UnicodeNames.h"

namespace {

constexpr size_t kMaxUniqueNameLength = 30;  // the name part, before " n"
constexpr UInt32 kMaxUniqueTries = 100000;

}  // namespace

OSErr GetFileType(const FSSpec* spec, OSType* fileType) {
  FInfo info;
  if (OSErr err = FSpGetFInfo(spec, &info)) return err;
  if (fileType) *fileType = info.fdType;
  return noErr;
}

OSErr GetFileCreator(const FSSpec* spec, OSType* creator) {
  FInfo info;
  if (OSErr err = FSpGetFInfo(spec, &info)) return err;
  if (creator) *creator = info.fdCreator;
  return noErr;
}

OSErr SetFileType(const FSSpec* spec, OSType fileType) {
  FInfo info;
  if (OSErr err = FSpGetFInfo(spec, &info)) return err;
  info.fdType = fileType;
  return FSpSetFInfo(spec, &info);
}

OSErr SetFileCreator(const FSSpec* spec, OSType creator) {
  FInfo info;
  if (OSErr err = FSpGetFInfo(spec, &info)) return err;
  info.fdCreator = creator;
  return FSpSetFInfo(spec, &info);
}

OSErr CreateFileWithCFStringName(const FSRef* parent, CFStringRef name, OSType creator, OSType fileType,
                                 FSRef* newRef, FSSpec* newSpec) {
  if (!name) return paramErr;
  if (CFStringGetLength(name) > 255) return errFSNameTooLong;
  HFSUniStr255 unicode;
  CFStringToUnicodeName(name, &unicode, 255);
  FSCatalogInfo info{};
  FInfo finder{};
  finder.fdType = fileType;
  finder.fdCreator = creator;
  PackFInfo(finder, info.finderInfo);
  return FSCreateFileUnicode(parent, unicode.length, unicode.unicode, kFSCatInfoFinderInfo, &info, newRef, newSpec);
}

OSErr MakeUniqueFSSpec(const FSSpec* spec, FSSpec* unique) {
  if (!spec || !unique) return paramErr;
  FSSpec candidate = *spec;
  FSRef ignored;
  for (UInt32 n = 1;; ++n) {
    // Only a name the lookup does not find is free: any other failure (no
    // such folder or volume, no access) says nothing about the name.
    const OSErr lookup = FSpMakeFSRef(&candidate, &ignored);
    if (lookup == fnfErr) break;
    if (lookup != noErr) return lookup;
    if (n == kMaxUniqueTries) return dupFNErr;
    char digits[12];
    size_t d = size_t(std::snprintf(digits, sizeof digits, "%u", unsigned(n)));
    size_t keep = spec->name[0];
    if (keep + d > kMaxUniqueNameLength) keep = kMaxUniqueNameLength - d;
    candidate.name[0] = UInt8(keep + 1 + d);
    std::memcpy(candidate.name + 1, spec->name + 1, keep);
    candidate.name[1 + keep] = ' ';
    std::memcpy(candidate.name + 2 + keep, digits, d);
  }
  *unique = candidate;
  return noErr;
}
