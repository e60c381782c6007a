/*
 * Follows Finder alias files to the items they point at. Each hop reads the item's catalog flags
 * to see whether it is an alias file, opens its resource fork, resolves the alias record found
 * there and then tests the target in the same way. The FSRef and mount-flag entry points both go
 * through the FSSpec one, which replaces the caller's spec only once the whole walk has succeeded.
 */
#include "platform/resources/AliasFiles.h"

#include "platform/resources/ResourceFileSpecs.h"

namespace {

constexpr int kMaxChain = 10;
constexpr ResType kAliasResourceType = 0x616C6973;  // 'alis'

OSErr NodeFlagsAndFinderFlags(const FSSpec* spec, bool* isFolder, bool* isAlias) {
  FSRef ref;
  if (OSErr err = FSpMakeFSRef(spec, &ref)) return err;
  FSCatalogInfo info{};
  if (OSErr err = FSGetCatalogInfo(&ref, kFSCatInfoNodeFlags | kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr))
    return err;
  *isFolder = (info.nodeFlags & kFSNodeIsDirectoryMask) != 0;
  FInfo finder;
  UnpackFInfo(info.finderInfo, &finder);
  *isAlias = !*isFolder && (finder.fdFlags & kIsAlias);
  return noErr;
}

// The target of one alias file.
OSErr ResolveOne(FSSpec* spec) {
  SInt16 saved = CurResFile();
  SInt16 refNum = FSpOpenResFile(spec, fsRdPerm);
  if (refNum == -1) return ResError();
  Handle record = Get1Resource(kAliasResourceType, 0);
  // Get1Resource can answer null while ResError is noErr, so a missing record gets resNotFound
  // explicitly.
  OSErr err = record ? OSErr(noErr) : (ResError() ? ResError() : OSErr(resNotFound));
  FSSpec target{};
  // This has to come before CloseResFile, which releases the record together with its file.
  if (!err) err = ResolveAlias(spec, reinterpret_cast<AliasHandle>(record), &target, nullptr);
  CloseResFile(refNum);
  UseResFile(saved);
  if (!err) *spec = target;
  return err;
}

}  // namespace

OSErr ResolveAliasFile(FSSpec* theSpec, Boolean resolveAliasChains, Boolean* targetIsFolder, Boolean* wasAliased) {
  if (!theSpec) return paramErr;
  if (wasAliased) *wasAliased = false;
  bool folder = false, alias = false;
  if (OSErr err = NodeFlagsAndFinderFlags(theSpec, &folder, &alias)) return err;
  FSSpec current = *theSpec;
  for (int depth = 0; alias; ++depth) {
    // Ten hops use depths 0 to 9. An item that is still an alias file at depth 10 gives fnfErr,
    // which also ends a cycle of alias files.
    if (depth == kMaxChain) return fnfErr;
    if (OSErr err = ResolveOne(&current)) return err;
    if (wasAliased) *wasAliased = true;
    if (OSErr err = NodeFlagsAndFinderFlags(&current, &folder, &alias)) return err;
    // Without chain following the target may itself be an alias file.
    if (!resolveAliasChains) break;
  }
  *theSpec = current;
  if (targetIsFolder) *targetIsFolder = folder;
  return noErr;
}

OSErr FSResolveAliasFile(FSRef* theRef, Boolean resolveAliasChains, Boolean* targetIsFolder, Boolean* wasAliased) {
  if (!theRef) return paramErr;
  FSSpec spec;
  if (OSErr err = FSGetCatalogInfo(theRef, kFSCatInfoNone, nullptr, nullptr, &spec, nullptr)) return err;
  if (OSErr err = ResolveAliasFile(&spec, resolveAliasChains, targetIsFolder, wasAliased)) return err;
  return FSpMakeFSRef(&spec, theRef);
}

OSErr ResolveAliasFileWithMountFlags(FSSpec* theSpec, Boolean resolveAliasChains, Boolean* targetIsFolder,
                                     Boolean* wasAliased, UInt32 mountFlags) {
  // The two known bits make the mask 0x3, so 0x4 is refused before the spec or the outputs are
  // touched.
  if (mountFlags & ~UInt32(kResolveAliasFileNoUI | kResolveAliasTryFileIDFirst)) return paramErr;
  return ResolveAliasFile(theSpec, resolveAliasChains, targetIsFolder, wasAliased);
}
