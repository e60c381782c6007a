// The get-file and choose dialogs (ZNavigation.h).
#include <cstdarg>

#include "foundation/MemoryUtilities.h"
#include "foundation/ui/ZNavigation.h"
#include "platform/files/Files.h"
#include "platform/toolbox/MemoryManager.h"

namespace {

// ChooseOne takes these as a plain int, since the header does not know this type.
enum Form { kFolder, kVolume, kObject };

// Multiple selection switched off for one run, and back after.
class SingleSelection {
 public:
  // The whole flag word is saved before the one bit is cleared, so the destructor also undoes
  // other flag changes made during the run.
  explicit SingleSelection(ZNavigation* nav) : fNav(nav), fSaved(nav->GetOptionFlags()) {
    nav->SetAllowMultipleFiles(false);
  }
  ~SingleSelection() { fNav->SetOptionFlags(fSaved); }

 private:
  // Borrowed: the navigation object must outlive this one.
  ZNavigation* fNav;
  NavDialogOptionFlags fSaved;
};

bool SpecOf(const FSRef& ref, FSSpec* spec) {
  return FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, spec, nullptr) == noErr;
}

}  // namespace

NavObjectFilterUPP ZNavigationGet::sFilterUPP = nullptr;
NavPreviewUPP ZNavigationGet::sPreviewUPP = nullptr;

ZNavigationGet::ZNavigationGet(UInt32 preferenceKey) : ZNavigation(preferenceKey) {
  if (!sFilterUPP) sFilterUPP = NewNavObjectFilterUPP(NavFilterTrampoline);
  if (!sPreviewUPP) sPreviewUPP = NewNavPreviewUPP(NavPreviewTrampoline);
}

ZNavigationGet::~ZNavigationGet() {
  // A list that is not owned is left to the caller.
  if (fOwnsTypeList && fTypeList) DisposeHandle(reinterpret_cast<Handle>(fTypeList));
}

Boolean ZNavigationGet::Filter(AEDesc*, const NavFileOrFolderInfo*, NavFilterModes) { return true; }
Boolean ZNavigationGet::Preview(NavCBRecPtr) { return false; }

void ZNavigationGet::SetTypeList(NavTypeListHandle list, bool owns) {
  if (fOwnsTypeList && fTypeList && fTypeList != list) DisposeHandle(reinterpret_cast<Handle>(fTypeList));
  fTypeList = list;
  fOwnsTypeList = owns;
}

OSErr ZNavigationGet::SetTypes(SInt32 count, ...) {
  if (count <= 0) {
    SetTypeList(nullptr, false);
    return noErr;
  }
  // This refusal leaves the current list in place, unlike the memory failures below.
  if (count > 0x7FFF) return paramErr;  // the block's count is 16 bits
  // Eight bytes hold the signature, the reserved field and the count, and each type adds four: 3
  // types take 20 bytes.
  const Size size = 8 + 4 * Size(count);
  // Only an owned block is resized in place; a caller's block must not be changed, so a new one
  // replaces it.
  Handle h = fOwnsTypeList ? reinterpret_cast<Handle>(fTypeList) : nullptr;
  if (h) {
    const OSErr err = ResizeHandle(h, size);
    if (err != noErr) {
      // The block is still marked as owned here, so this call also disposes of it.
      SetTypeList(nullptr, false);  // no half-written list is left behind
      return err;
    }
  } else {
    h = NewHandle(size);
    if (!h) {
      const OSErr err = MemErrorOrFull();
      SetTypeList(nullptr, false);
      return err;
    }
    SetTypeList(reinterpret_cast<NavTypeListHandle>(h), true);
  }
  // The handle is dereferenced only after the resize, which may move the block.
  NavTypeList* list = reinterpret_cast<NavTypeList*>(*h);
  list->componentSignature = '****';
  list->reserved = 0;
  list->osTypeCount = SInt16(count);
  va_list types;
  va_start(types, count);
  for (SInt32 i = 0; i < count; ++i) list->osType[i] = OSType(va_arg(types, UInt32));
  va_end(types);
  return noErr;
}

bool ZNavigationGet::RunGetFileDialog(AEDescList* selection) {
  if (selection) AEInitializeDesc(selection);
  const bool ok = RunDialog([this](NavDialogRef* d) {
    // `this` becomes the user data from which the trampolines find the object again. A null
    // fTypeList means that no list is given.
    return NavCreateGetFileDialog(fOptions, fTypeList, sEventUPP, sPreviewUPP, sFilterUPP, this, d);
  });
  // A valid reply without items counts as nothing chosen.
  if (!ok || ReplyCount() < 1) return false;
  if (selection && AEDuplicateDesc(&fReply->selection, selection) != noErr) {
    AEInitializeDesc(selection);
    return false;
  }
  return true;
}

bool ZNavigationGet::GetFilesFSRef(FSRef* refs, ItemCount* ioCount) {
  if (!ioCount) return false;
  // The room is read before the count is zeroed. With 5 files chosen and room for 3, the first 3
  // are taken and the answer is true; with null refs the dialog still runs and the count is 0.
  const ItemCount wanted = refs ? *ioCount : 0;
  *ioCount = 0;
  if (!RunGetFileDialog(nullptr)) return false;
  ItemCount taken = 0;
  for (long i = 1; i <= ReplyCount() && taken < wanted; ++i) {
    // One item that cannot be read fails the whole call: the count stays 0, although earlier
    // entries of refs may already be written.
    if (!ReplyItem(i, &refs[taken])) return false;
    ++taken;
  }
  *ioCount = taken;
  return true;
}

bool ZNavigationGet::GetFilesFSSpec(FSSpec* specs, ItemCount* ioCount) {
  if (!ioCount) return false;
  const ItemCount wanted = specs ? *ioCount : 0;
  *ioCount = 0;
  if (!RunGetFileDialog(nullptr)) return false;
  ItemCount taken = 0;
  for (long i = 1; i <= ReplyCount() && taken < wanted; ++i) {
    if (!ReplyItem(i, &specs[taken])) return false;
    ++taken;
  }
  *ioCount = taken;
  return true;
}

bool ZNavigationGet::GetFileFSRef(FSRef* ref) {
  SingleSelection single(this);
  ItemCount count = 1;
  // A null ref ends the test early, so no dialog appears.
  return ref && GetFilesFSRef(ref, &count) && count == 1;
}

bool ZNavigationGet::GetFile(FSSpec* spec) {
  SingleSelection single(this);
  ItemCount count = 1;
  return spec && GetFilesFSSpec(spec, &count) && count == 1;
}

// Shared by the folder, volume and object dialogs; only the first item of the selection is taken.
bool ZNavigationGet::ChooseOne(int form, FSRef* ref) {
  if (!ref) return false;
  const bool ok = RunDialog([this, form](NavDialogRef* d) {
    switch (form) {
      case kFolder: return NavCreateChooseFolderDialog(fOptions, sEventUPP, sFilterUPP, this, d);
      case kVolume: return NavCreateChooseVolumeDialog(fOptions, sEventUPP, sFilterUPP, this, d);
      // Stands for kObject, the one form here that also takes the preview routine.
      default: return NavCreateChooseObjectDialog(fOptions, sEventUPP, sPreviewUPP, sFilterUPP, this, d);
    }
  });
  return ok && ReplyItem(1, ref);
}

bool ZNavigationGet::ChooseFolderFSRef(FSRef* ref) { return ChooseOne(kFolder, ref); }

bool ZNavigationGet::ChooseFolder(FSSpec* spec) {
  FSRef ref;
  // False can also mean that the chosen folder could not be turned into an FSSpec.
  return spec && ChooseFolderFSRef(&ref) && SpecOf(ref, spec);
}

bool ZNavigationGet::ChooseVolumeFSRef(FSRef* root) { return ChooseOne(kVolume, root); }

FSVolumeRefNum ZNavigationGet::ChooseVolume() {
  FSRef root;
  FSCatalogInfo info;
  if (!ChooseVolumeFSRef(&root) || FSGetCatalogInfo(&root, kFSCatInfoVolume, &info, nullptr, nullptr, nullptr) != noErr)
    return 0;
  return info.volume;
}

bool ZNavigationGet::ChooseObjectFSRef(FSRef* ref) {
  // ChooseOne leaves the flags alone, so the object dialog switches multiple selection off here;
  // the folder and volume dialogs run with the stored setting.
  SingleSelection single(this);
  return ChooseOne(kObject, ref);
}

bool ZNavigationGet::ChooseObject(FSSpec* spec) {
  FSRef ref;
  return spec && ChooseObjectFSRef(&ref) && SpecOf(ref, spec);
}
