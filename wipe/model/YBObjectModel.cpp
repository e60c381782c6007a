// The scriptable side of the wipe objects: elements through the catalog,
// properties, specifiers, the wipe events and the temporary-object rule.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "devices/ZBasicDevice.h"
#include "foundation/ZResFileContext.h"
#include "foundation/ui/DeferredAppleEvents.h"
#include "platform/events/AEObjects.h"
#include "platform/files/Aliases.h"
#include "platform/files/Files.h"
#include "platform/files/FilesParamBlocks.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/TextResources.h"
#include "platform/system/ProcessManager.h"
#include "platform/text/RelString.h"
#include "platform/toolbox/ToolboxException.h"
#include "volumes/hfs/HFSVolumeName.h"
#include "volumes/hfs/ZMacFsVolume.h"
#include "wipe/engine/WipeErrors.h"
#include "wipe/engine/WipeFile.h"
#include "wipe/model/YBAppState.h"
#include "wipe/model/YBDeferTasks.h"
#include "wipe/model/YBDiskList.h"
#include "wipe/model/YBObject.h"

namespace {

constexpr DescType kPropIndex = 0x70696478;      // 'pidx'
constexpr DescType kPropContents = 0x70636E74;   // 'pcnt'
constexpr DescType kPropFileCount = 0x70464374;  // 'pFCt'
constexpr DescType kPropID = 0x49442020;         // 'ID  '
constexpr DescType kPropBus = 0x70427573;        // 'pBus'
constexpr DescType kPropLUN = 0x704C554E;        // 'pLUN'
constexpr SInt8 kFolderRecordBit = 0x10;
// A catalog whose folders lead round in a circle must not recurse forever.
constexpr int kMaxFolderDepth = 512;

struct HeldDesc {
  AEDesc d;
  // Starting from a null descriptor lets the destructor dispose of it even when the call that
  // should fill it threw or never ran.
  HeldDesc() { AEInitializeDesc(&d); }
  ~HeldDesc() { AEDisposeDesc(&d); }
};

// Objects something holds, so that a lookup finds them again rather than
// making a second object for the same item.
std::vector<YBObject*>& HeldObjects() {
  // The pointers here own nothing. The vector itself is never deleted, so it still exists for
  // objects destroyed while the program exits.
  static auto* held = new std::vector<YBObject*>;
  return *held;
}

bool KindMatches(DescType asked, DescType kind) { return asked == typeWildCard || asked == kind; }

void CopyItemName(ConstStr255Param from, Str255 to) { std::memcpy(to, from, size_t(from[0]) + 1); }

// The catalog's record of item `index` (by position, > 0), or of `name`
// (index 0), in folder `dirID`.
OSErr CatalogItem(FSVolumeRefNum vRefNum, UInt32 dirID, SInt16 index, Str255 name, CInfoPBRec* pb) {
  // The name buffer is input for index 0 and output for a position, so callers pass a copy of any
  // name they must keep. A negative index asks for the folder `dirID` itself, which
  // FindObjectAtDepth uses. The call also overwrites the directory ID field with the ID of the
  // item found.
  std::memset(pb, 0, sizeof *pb);
  pb->hFileInfo.ioNamePtr = name;
  pb->hFileInfo.ioVRefNum = vRefNum;
  pb->hFileInfo.ioDirID = SInt32(dirID);
  pb->hFileInfo.ioFDirIndex = index;
  return PBGetCatInfoSync(pb);
}

bool IsFolderRecord(const CInfoPBRec& pb) { return (pb.hFileInfo.ioFlAttrib & kFolderRecordBit) != 0; }

void PutLong(SInt32 value, AEDesc& out) { ThrowIfOSErr(AECreateDesc(typeSInt32, &value, 4, &out)); }

// Whether the requested types (one type or a list of them) name `type`.
bool RequestsType(const AEDesc& requested, DescType type) {
  if (requested.descriptorType == typeType || requested.descriptorType == typeEnumerated) {
    DescType t = 0;
    return AEGetDescData(&requested, &t, 4) == noErr && t == type;
  }
  if (requested.descriptorType != typeAEList) return false;
  long count = 0;
  if (AECountItems(&requested, &count) != noErr) return false;
  for (long i = 1; i <= count; ++i) {
    DescType t = 0;
    // An item that cannot be read as a type is passed over and does not end the search.
    if (AEGetNthPtr(&requested, i, typeType, nullptr, nullptr, &t, 4, nullptr) == noErr && t == type) return true;
  }
  return false;
}

// A boolean parameter: its default when absent, -1703 when it cannot be
// read as one.
bool BooleanParameter(const AppleEvent& event, AEKeyword key, bool fallback) {
  Boolean value = fallback;
  DescType type = 0;
  Size size = 0;
  const OSErr err = AEGetParamPtr(&event, key, typeBoolean, &type, &value, sizeof value, &size);
  if (err == errAEDescNotFound) return fallback;
  if (err != noErr || size != 1) ThrowOSErr(errAEWrongDataType);
  return value != 0;
}

}  // namespace

// YBObject ---------------------------------------------------------------------------

UInt32 YBObject::NewDeferKey() {
  static UInt32 next = 0x59420000;  // 'YB' and a count: never 0 nor 'ZAED'
  // Counted up before use, so the first object gets 0x59420001. An object keeps its key for life,
  // which lets one resume reach both the wipe events and the wait events suspended for it.
  return ++next;
}

YBObject::~YBObject() {
  auto& held = HeldObjects();
  // An object destroyed while still held must leave the list too, or FindElement would follow a
  // dangling pointer.
  held.erase(std::remove(held.begin(), held.end(), this), held.end());
}

void YBObject::MakeTemporary() {
  fTemporary = true;
  // Laziness marks the object for the next release of temporary objects. One that is already held
  // is not marked here; its last Release does that.
  if (fHolds == 0) SetLaziness(true);
}

// The first hold lists the object for FindElement and takes a temporary one off the deletion path.
// Each further hold is passed up the containers as well, not just the first: a file held twice
// adds two holds to its folder and two to its volume. A container therefore outlasts the items
// held inside it.
void YBObject::Hold() {
  if (fHolds++ == 0) {
    HeldObjects().push_back(this);
    if (fTemporary) SetLaziness(false);
  }
  if (auto* container = dynamic_cast<YBObject*>(GetSuperModel())) container->Hold();
}

// Mirrors Hold step by step, so the counts up the chain stay matched. A call at count 0 returns
// before it reaches the containers, where it would otherwise use up a hold that belongs to another
// item. Nothing is deleted here; a temporary object is only marked again.
void YBObject::Release() {
  if (fHolds <= 0) return;
  if (auto* container = dynamic_cast<YBObject*>(GetSuperModel())) container->Release();
  if (--fHolds == 0) {
    auto& held = HeldObjects();
    held.erase(std::remove(held.begin(), held.end(), this), held.end());
    if (fTemporary) SetLaziness(true);
  }
}

void YBObject::HandleAppleEvent(const AppleEvent& event, AppleEvent& reply, AEDesc& result, SInt32 number) {
  switch (number) {
    case kWipeEventNumber:
      QueueWipe(event, reply, false);
      return;
    case kWipeCancelEventNumber:
      // The cancel's own reply says the wipe was cancelled.
      if (CancelPendingWipe()) ThrowOSErr(userCanceledErr);
      return;
    case kWipeWaitEventNumber:
      if (fPendingTask == nullptr) ThrowOSErr(kWipeErrNothingPending);
      // Uses the same key as QueueWipe, so this event is answered together with the one that
      // started the wipe, if that one waits too.
      ThrowIfOSErr(DeferAppleEvent(&event, &reply, fDeferKey));
      return;
    default:
      ZModelObject::HandleAppleEvent(event, reply, result, number);
  }
}

// Everything that can be refused in the event is checked before a task exists, so a bad parameter
// leaves nothing queued. With no application state the default is a wipe that is not secure.
// `freeSpace` may be true only for a volume, because the object is then cast to YBDisk;
// YBDisk::HandleAppleEvent is the caller that passes it.
void YBObject::QueueWipe(const AppleEvent& event, AppleEvent& reply, bool freeSpace) {
  if (fPendingTask != nullptr) ThrowOSErr(kWipeErrPending);
  YBAppState* state = YBAppState::Current();
  const bool secure = BooleanParameter(event, keyWipeSecure, state != nullptr && state->SecureDefault());
  const bool wait = BooleanParameter(event, keyWipeWait, true);
  std::string newName;
  if (!freeSpace) {
    char text[256];
    DescType type = 0;
    Size size = 0;
    const OSErr err = AEGetParamPtr(&event, keyWipeNewName, typeChar, &type, text, sizeof text, &size);
    if (err == noErr) {
      // `size` is the parameter's full length, which can exceed what was copied into `text`. A
      // name of 300 bytes is therefore refused here and not cut short.
      if (size < 0 || size > 255) ThrowOSErr(paramErr);
      newName.assign(text, size_t(size));
    } else if (err != errAEDescNotFound) {
      ThrowOSErr(errAEWrongDataType);
    }
    // A volume's new name must fit its format before anything is queued.
    if (!newName.empty() && GetModelKind() == kWipeKindDisk) {
      auto* disk = static_cast<YBDisk*>(this);
      ZMacFsVolume* volume = disk->GetVolume();
      std::string problem;
      OSErr nameErr = noErr;
      // The converted name is thrown away; only the error matters here. A disk object without a
      // volume is held to the HFS rules.
      if (volume != nullptr && volume->IsHFSPlus()) {
        std::u16string plus;
        nameErr = MakeHFSPlusVolumeName(newName, &plus, &problem);
      } else {
        Str27 hfs;
        nameErr = MakeHFSVolumeName(newName, hfs, &problem);
      }
      if (nameErr != noErr) ThrowOSErr(paramErr);
    }
  }
  YBDeferEngine* task = nullptr;
  if (freeSpace)
    task = new YBDeferWipeFree(static_cast<YBDisk*>(this), secure);
  else
    task = new YBDeferWipeAll(this, secure, newName);
  (void)task;  // the task runner owns it; the object points to it
  // Suspended only once the task exists, so the event waits for a wipe that is really queued. The
  // answer is then given when the key is resumed.
  if (wait) ThrowIfOSErr(DeferAppleEvent(&event, &reply, fDeferKey));
}

bool YBObject::CancelPendingWipe() {
  YBWipeTask* task = fPendingTask;
  if (task == nullptr) return false;
  if (task->IsRunning()) {
    // The running wipe stops at its next progress check and unwinds.
    fCancelled = true;
    return true;
  }
  // A queued task is cancelled by deleting it; whoever waits for it hears
  // that it will not run.
  const UInt32 key = fDeferKey;
  // The key was copied first because the task holds this object, and deleting the task may drop
  // the last hold. From here on no member is touched.
  delete task;
  (void)ResumeDeferredAppleEvents(key, userCanceledErr);
  return true;
}

// The request takes the same route as one from a script: an Apple event to the current process
// whose direct object is this object's specifier. A step that fails throws, the HeldDesc
// destructors dispose of what was built so far, and the error comes back as the result.
OSErr YBObject::SendWipeEventToSelf(AEEventID eventID, ConstStr255Param newName) const {
  try {
    ProcessSerialNumber self{0, kCurrentProcess};
    HeldDesc target, event, reply, specifier;
    ThrowIfOSErr(AECreateDesc(typeProcessSerialNumber, &self, sizeof self, &target.d));
    ThrowIfOSErr(AECreateAppleEvent(kWipeEventClass, eventID, &target.d, kAutoGenerateReturnID, kAnyTransactionID,
                                    &event.d));
    MakeSpecifier(specifier.d);
    ThrowIfOSErr(AEPutParamDesc(&event.d, keyDirectObject, &specifier.d));
    YBAppState* state = YBAppState::Current();
    const Boolean secure = state != nullptr && state->SecureDefault();
    ThrowIfOSErr(AEPutParamPtr(&event.d, keyWipeSecure, typeBoolean, &secure, 1));
    if (newName != nullptr && newName[0] != 0)
      ThrowIfOSErr(AEPutParamPtr(&event.d, keyWipeNewName, typeChar, newName + 1, newName[0]));
    // Sent explicitly because QueueWipe takes a missing value as true and would suspend the event,
    // although no reply is wanted.
    const Boolean wait = false;
    ThrowIfOSErr(AEPutParamPtr(&event.d, keyWipeWait, typeBoolean, &wait, 1));
    ThrowIfOSErr(AESend(&event.d, &reply.d, kAENoReply | kAECanSwitchLayer, kAENormalPriority, kAEDefaultTimeout,
                        nullptr, nullptr));
    return noErr;
  } catch (const ToolboxException& e) {
    return OSErr(e.GetErrorCode());
  }
}

// Files, folders and volumes --------------------------------------------------------

YBHFSObject* YBHFSObject::FindElement(DescType kind, ConstStr255Param name) const {
  if (name == nullptr || name[0] == 0) return nullptr;
  auto* self = const_cast<YBHFSObject*>(this);
  const UInt32 folder = self->GetElementFolderID();
  const FSVolumeRefNum vRefNum = GetVRefNum();
  if (folder == 0 || vRefNum == 0) return nullptr;
  for (YBObject* held : HeldObjects()) {
    auto* item = dynamic_cast<YBHFSObject*>(held);
    // A folder is not its own element, and volumes are found through the volume list instead.
    if (item == nullptr || item == this || item->GetModelKind() == kWipeKindDisk) continue;
    if (item->GetParentID() != folder || item->GetVRefNum() != vRefNum) continue;
    if (!EqualString(item->GetName(), name, false, true)) continue;
    // A folder has only one item of a given name, so a held item of the wrong kind settles the
    // question without asking the catalog.
    return KindMatches(kind, item->GetModelKind()) ? item : nullptr;
  }
  Str255 lookup;
  // The catalog call may write to the name buffer, and the caller's name is still needed for the
  // new object.
  CopyItemName(name, lookup);
  CInfoPBRec pb;
  if (CatalogItem(vRefNum, folder, 0, lookup, &pb) != noErr) return nullptr;
  YBHFSObject* made = nullptr;
  if (IsFolderRecord(pb)) {
    if (!KindMatches(kind, kWipeKindFolder)) return nullptr;
    // The same record already gives the folder's own ID, which spares GetOwnID its lookup.
    made = new YBFolder(self, name, folder, UInt32(pb.dirInfo.ioDrDirID));
  } else {
    if (!KindMatches(kind, kWipeKindFile)) return nullptr;
    made = new YBFile(self, name, folder);
  }
  made->MakeTemporary();
  return made;
}

SInt32 YBHFSObject::CountSubModels(DescType kind) const {
  if (!KindMatches(kind, kWipeKindFile) && !KindMatches(kind, kWipeKindFolder)) return 0;
  const UInt32 folder = const_cast<YBHFSObject*>(this)->GetElementFolderID();
  const FSVolumeRefNum vRefNum = GetVRefNum();
  if (folder == 0 || vRefNum == 0) return 0;
  SInt32 count = 0;
  // The walk ends at the first catalog error, normally the end of the folder. The test on `index`
  // bounds it at 32767 items, since the next step wraps to a negative number, which would ask for
  // the folder itself.
  for (SInt16 index = 1; index > 0; ++index) {
    Str255 name;
    CInfoPBRec pb;
    if (CatalogItem(vRefNum, folder, index, name, &pb) != noErr) break;
    if (KindMatches(kind, IsFolderRecord(pb) ? kWipeKindFolder : kWipeKindFile)) ++count;
  }
  return count;
}

void YBHFSObject::GetSubModelByPosition(DescType kind, SInt32 position, AEDesc& outToken) const {
  const UInt32 folder = const_cast<YBHFSObject*>(this)->GetElementFolderID();
  const FSVolumeRefNum vRefNum = GetVRefNum();
  if (position < 1 || folder == 0 || vRefNum == 0) ThrowOSErr(errAENoSuchObject);
  SInt32 seen = 0;
  for (SInt16 index = 1; index > 0; ++index) {
    Str255 name;
    CInfoPBRec pb;
    if (CatalogItem(vRefNum, folder, index, name, &pb) != noErr) break;
    const DescType itemKind = IsFolderRecord(pb) ? kWipeKindFolder : kWipeKindFile;
    // `seen` goes up only when the kind matches, so positions count items of the asked kind. With
    // a folder A, a file b and a folder C, folder 2 is C: A makes `seen` 1, b is skipped, C makes
    // it 2.
    if (!KindMatches(kind, itemKind) || ++seen != position) continue;
    YBHFSObject* item = FindElement(itemKind, name);
    // The item can vanish between the catalog walk and the lookup; that ends in the same error as
    // a position past the end.
    if (item == nullptr) break;
    PutInToken(item, outToken);
    return;
  }
  ThrowOSErr(errAENoSuchObject);
}

void YBHFSObject::GetSubModelByName(DescType kind, ConstStr255Param name, AEDesc& outToken) const {
  YBHFSObject* item = FindElement(kind, name);
  if (item == nullptr) ThrowOSErr(errAENoSuchObject);
  PutInToken(item, outToken);
}

// The reverse of GetSubModelByPosition, counting in the same catalog order and by the same kind
// rule, so a position from here leads back to the item while the folder stays unchanged. Items are
// matched by name because the folder's elements exist as objects only after a lookup.
SInt32 YBHFSObject::GetPositionOfSubModel(DescType kind, const LModelObject* sub) const {
  auto* item = dynamic_cast<const YBHFSObject*>(sub);
  const UInt32 folder = const_cast<YBHFSObject*>(this)->GetElementFolderID();
  const FSVolumeRefNum vRefNum = GetVRefNum();
  if (item == nullptr || folder == 0 || vRefNum == 0) return 0;
  SInt32 seen = 0;
  for (SInt16 index = 1; index > 0; ++index) {
    Str255 name;
    CInfoPBRec pb;
    if (CatalogItem(vRefNum, folder, index, name, &pb) != noErr) break;
    if (!KindMatches(kind, IsFolderRecord(pb) ? kWipeKindFolder : kWipeKindFile)) continue;
    ++seen;
    if (EqualString(name, item->GetName(), false, true)) return seen;
  }
  return 0;
}

bool YBHFSObject::AEPropertyExists(DescType property) const {
  switch (property) {
    case kPropIndex:
    case kPropContents:
    case kPropFileCount:
      // Files, folders and volumes have an index and contents; the file count is missing only for
      // a file.
      return GetModelKind() != kWipeKindFile || property != kPropFileCount;
    default:
      return YBObject::AEPropertyExists(property);
  }
}

void YBHFSObject::GetAEProperty(DescType property, const AEDesc& requestedType, AEDesc& outValue) const {
  const DescType kind = GetModelKind();
  switch (property) {
    case pName: {
      ThrowIfOSErr(AECreateDesc(typeChar, fName + 1, fName[0], &outValue));
      return;
    }
    case kPropIndex: {
      // A volume's index is its place in the program's disk list. Other items are numbered by
      // their container among their own kind, so the second folder has index 2 even if files come
      // before it.
      if (kind == kWipeKindDisk) {
        YBDiskList* list = YBAppState::Current() ? YBAppState::Current()->GetDiskList() : nullptr;
        const SInt16 index = list ? SInt16(list->IndexOf(static_cast<const YBDisk*>(this))) : 0;
        if (index == 0) ThrowOSErr(errAENoSuchObject);
        ThrowIfOSErr(AECreateDesc(typeSInt16, &index, 2, &outValue));
        return;
      }
      LModelObject* container = GetSuperModel();
      const SInt32 position = container ? container->GetPositionOfSubModel(kind, this) : 0;
      if (position == 0) ThrowOSErr(errAENoSuchObject);
      PutLong(position, outValue);
      return;
    }
    case kPropContents: {
      // The contents are the item itself: an alias when the caller asks for that type, otherwise
      // the object's specifier.
      if (RequestsType(requestedType, typeAlias)) {
        const FSVolumeRefNum vRefNum = GetVRefNum();
        if (vRefNum == 0) ThrowOSErr(nsvErr);
        FSSpec spec{};
        if (kind == kWipeKindDisk) {
          // A volume is named as an item of parent ID 1, the parent of every root folder.
          ThrowIfOSErr(FSMakeFSSpec(vRefNum, SInt32(kRootParentID), fName, &spec));
        } else {
          ThrowIfOSErr(FSMakeFSSpec(vRefNum, SInt32(fParentID), fName, &spec));
        }
        AliasHandle alias = nullptr;
        ThrowIfOSErr(NewAlias(nullptr, &spec, &alias));
        const OSErr err = AECreateDesc(typeAlias, *alias, GetHandleSize(reinterpret_cast<Handle>(alias)), &outValue);
        // The descriptor has its own copy of the data by now. The handle is disposed of before the
        // error is thrown, so neither outcome leaks it.
        DisposeHandle(reinterpret_cast<Handle>(alias));
        ThrowIfOSErr(err);
        return;
      }
      MakeSpecifier(outValue);
      return;
    }
    case pOwn: {
      YBDisk* disk = GetDisk();
      // A volume, or an item that leads to none, leaves the answer to the base class; other items
      // name their volume as owner.
      if (kind == kWipeKindDisk || disk == nullptr) {
        YBObject::GetAEProperty(property, requestedType, outValue);
        return;
      }
      disk->MakeSpecifier(outValue);
      return;
    }
    case kPropFileCount: {
      UInt32 files = 0;
      if (kind == kWipeKindDisk) {
        ZMacFsVolume* volume = static_cast<const YBDisk*>(this)->GetVolume();
        if (volume == nullptr) ThrowOSErr(nsvErr);
        // The volume supplies its own count, with no walk through the folders.
        ThrowIfOSErr(volume->GetFileCount(&files));
      } else if (kind == kWipeKindFolder) {
        Str255 name;
        CopyItemName(fName, name);
        CInfoPBRec pb;
        // The count needs the folder's catalog record, looked up by name in the parent folder.
        ThrowIfOSErr(CatalogItem(GetVRefNum(), fParentID, 0, name, &pb));
        ThrowIfOSErr(CountFolderItems(&pb, nullptr, &files, nullptr, nullptr));
      } else {
        ThrowOSErr(errAENoSuchObject);
      }
      // The value goes out as a signed 32-bit number; without the limit a count above 0x7FFFFFFF
      // would turn negative.
      PutLong(SInt32(std::min<UInt32>(files, 0x7FFFFFFF)), outValue);
      return;
    }
    default:
      YBObject::GetAEProperty(property, requestedType, outValue);
  }
}

void YBHFSObject::MakeSelfSpecifier(AEDesc& superSpecifier, AEDesc& outSelfSpecifier) const {
  HeldDesc key;
  ThrowIfOSErr(AECreateDesc(typeChar, fName + 1, fName[0], &key.d));
  // The `false` leaves the inputs undisposed: the key belongs to `key`, and the container's
  // specifier stays with the caller.
  ThrowIfOSErr(CreateObjSpecifier(GetModelKind(), &superSpecifier, formName, &key.d, false, &outSelfSpecifier));
}

void YBDisk::HandleAppleEvent(const AppleEvent& event, AppleEvent& reply, AEDesc& result, SInt32 number) {
  if (number == kWipeFreeEventNumber) {
    QueueWipe(event, reply, true);
    return;
  }
  YBHFSObject::HandleAppleEvent(event, reply, result, number);
}

// With volumes "Backup", "Data" and "backup" listed, the third is specified as disk 3, because its
// name without regard to case would also fit the first. "Data" is specified by name, which stays
// right when the list order changes. A volume that is not listed has position 0 and also goes by
// name.
void YBDisk::MakeSelfSpecifier(AEDesc& superSpecifier, AEDesc& outSelfSpecifier) const {
  YBDiskList* list = YBAppState::Current() ? YBAppState::Current()->GetDiskList() : nullptr;
  const UInt32 position = list ? list->IndexOf(this) : 0;
  bool shared = false;
  if (list != nullptr) {
    for (UInt32 i = 1; i <= list->Count(); ++i) {
      YBDisk* other = list->DiskAt(i);
      if (other != this && EqualString(other->GetName(), fName, false, true)) shared = true;
    }
  }
  if (!shared || position == 0) {
    YBHFSObject::MakeSelfSpecifier(superSpecifier, outSelfSpecifier);
    return;
  }
  HeldDesc key;
  PutLong(SInt32(position), key.d);
  ThrowIfOSErr(
      CreateObjSpecifier(kWipeKindDisk, &superSpecifier, formAbsolutePosition, &key.d, false, &outSelfSpecifier));
}

// Devices -----------------------------------------------------------------------------

OSErr YBDevice::Wipe(WipeProgress*, bool, const std::string&) { return errAEEventNotHandled; }

// The ID word is laid out by kind. For SCSI, 0x00010502 is bus 1, ID 5, unit 2; for ATA, 0x0301 is
// bus 1, ID 3. Other kinds report bus 0 and the whole word as the ID. Without a device the word is
// 0.
UInt32 YBDevice::GetBus() const {
  const UInt32 word = fDevice ? fDevice->GetIDWord() : 0;
  switch (GetModelKind()) {
    case kWipeKindScsi: return (word >> 16) & 0xFF;
    case kWipeKindIde: return word & 0xFF;
    default: return 0;
  }
}

UInt32 YBDevice::GetID() const {
  const UInt32 word = fDevice ? fDevice->GetIDWord() : 0;
  switch (GetModelKind()) {
    case kWipeKindScsi:
    case kWipeKindIde: return (word >> 8) & 0xFF;
    default: return word;
  }
}

UInt32 YBDevice::GetLUN() const {
  const UInt32 word = fDevice ? fDevice->GetIDWord() : 0;
  return GetModelKind() == kWipeKindScsi ? word & 0xFF : 0;
}

bool YBDevice::MatchesName(ConstStr255Param name) const {
  DeviceNameNumbers numbers;
  // Text without a number parses successfully with a count of 0, so it has to be refused
  // separately.
  if (!ParseDeviceName(name, &numbers, DeviceNameLimit(GetModelKind())) || numbers.count == 0) return false;
  const UInt32 word = fDevice ? fDevice->GetIDWord() : 0;
  switch (GetModelKind()) {
    case kWipeKindScsi:
      // For SCSI, "5" alone fits only ID 5 on bus 0xFF. "1.5" fits bus 1, ID 5 with any logical
      // unit, and "1.5.2" fits unit 2 alone.
      if (numbers.count == 1) return GetBus() == 0xFF && GetID() == numbers.values[0];
      return GetBus() == numbers.values[0] && GetID() == numbers.values[1] &&
             (numbers.count < 3 || GetLUN() == numbers.values[2]);
    // The whole low half is compared as one number, so the drive with ID 3 on bus 1 is named 769
    // (0x0301). Further numbers in the name are ignored.
    case kWipeKindIde: return (word & 0xFFFF) == numbers.values[0];
    case kWipeKindFireWire:
    case kWipeKindUSB: return word == numbers.values[0];
    default: return false;
  }
}

bool YBDevice::AEPropertyExists(DescType property) const {
  if (property == kPropID || property == kPropBus) return true;
  if (property == kPropLUN) return GetModelKind() == kWipeKindScsi;
  return YBObject::AEPropertyExists(property);
}

void YBDevice::GetAEProperty(DescType property, const AEDesc& requestedType, AEDesc& outValue) const {
  switch (property) {
    case kPropID: PutLong(SInt32(GetID()), outValue); return;
    case kPropBus: PutLong(SInt32(GetBus()), outValue); return;
    case kPropLUN:
      // Agrees with AEPropertyExists, which reports a logical unit for SCSI alone.
      if (GetModelKind() != kWipeKindScsi) ThrowOSErr(errAENoSuchObject);
      PutLong(SInt32(GetLUN()), outValue);
      return;
    default: YBObject::GetAEProperty(property, requestedType, outValue);
  }
}

void YBDevice::HandleAppleEvent(const AppleEvent& event, AppleEvent& reply, AEDesc& result, SInt32 number) {
  if (number == kWipeEventNumber || number == kWipeFreeEventNumber) ThrowOSErr(errAEEventNotHandled);
  YBObject::HandleAppleEvent(event, reply, result, number);
}

namespace {

// The prefix of the list's item, then the object's name, within 255.
void PrefixedName(SInt16 item, ConstStr255Param name, Str255 out) {
  Str255 prefix;
  prefix[0] = 0;
  {
    // The string list belongs to the program, so its resource file is selected for the lookup.
    ZResFileContext program(LMGetCurApRefNum());
    GetIndString(prefix, kDeviceNamePrefixesID, item);
  }
  // The prefix is kept whole and the name gives way: after a prefix of 5 characters, a name of 253
  // is cut to 250, for a total of 255.
  const size_t room = 255 - prefix[0];
  const size_t count = std::min<size_t>(name[0], room);
  std::memcpy(out + 1, prefix + 1, prefix[0]);
  std::memcpy(out + 1 + prefix[0], name + 1, count);
  out[0] = UInt8(prefix[0] + count);
}

}  // namespace

void YBScsiDevice::GetDisplayName(Str255 outName) const { PrefixedName(1, fName, outName); }

void YBIdeDevice::GetDisplayName(Str255 outName) const { PrefixedName(2, fName, outName); }

// The object made here retains the device itself, so the caller keeps its own reference.
YBDevice* NewDeviceObject(LModelObject* container, ConstStr255Param name, ZBasicDevice* device) {
  switch (device != nullptr ? device->GetDeviceKind() : 0) {
    case kBlockedDeviceKindSCSI: return new YBScsiDevice(container, name, device);
    case kBlockedDeviceKindATA: return new YBIdeDevice(container, name, device);
    case kBlockedDeviceKindFireWire: return new YBFWDevice(container, name, device);
    case kBlockedDeviceKindUSB: return new YBUSBDevice(container, name, device);
    default: return nullptr;
  }
}

// The limits match what MatchesName compares: one byte for each SCSI number and 16 bits for ATA. A
// larger number could not match and is refused while parsing.
UInt32 DeviceNameLimit(DescType kind) {
  switch (kind) {
    case kWipeKindScsi: return 0xFF;
    case kWipeKindIde: return 0xFFFF;
    default: return 0xFFFFFFFF;
  }
}

// Each run of digits is one number and any other character ends it, so "12a7" gives 12 and 7. Use
// `out` only when the result is true: with limit 255, "256" fails at its last digit and leaves a
// count of 1 and the value 25.
bool ParseDeviceName(ConstStr255Param name, DeviceNameNumbers* out, UInt32 limit) {
  *out = DeviceNameNumbers{};
  if (name == nullptr) return true;
  bool inNumber = false;
  for (int i = 1; i <= name[0]; ++i) {
    const UInt8 c = name[i];
    if (c >= '0' && c <= '9') {
      if (!inNumber) {
        if (out->count == 3) return true;  // a fourth number is not read
        ++out->count;
        inNumber = true;
      }
      UInt32& value = out->values[out->count - 1];
      // Worked out in 64 bits so that the limit is tested before narrowing; even the largest
      // 32-bit value times ten fits.
      const UInt64 next = UInt64(value) * 10 + UInt64(c - '0');
      if (next > limit) return false;
      value = UInt32(next);
    } else {
      inNumber = false;
    }
  }
  return true;
}

// Items from file specifications --------------------------------------------------------

namespace {

// Climbs from the item to its volume through the catalog, then comes back down making or finding
// an object at each level. For a file in folder 40, itself in the root, the first call reads
// folder 40's name and parent 2, the second finds that folder under the disk, and the first then
// finds the file inside it. Each object thus has its real container, which GetDisk and Hold rely
// on.
YBHFSObject* FindObjectAtDepth(const FSSpec& spec, int depth) {
  if (depth > kMaxFolderDepth) return nullptr;
  YBAppState* state = YBAppState::Current();
  YBDiskList* list = state ? state->GetDiskList() : nullptr;
  if (list == nullptr) return nullptr;
  YBDisk* disk = list->FindByVRefNum(spec.vRefNum);
  if (disk == nullptr) return nullptr;
  // The volume reference alone decides here; the name in `spec` is not compared.
  if (spec.parID == SInt32(kRootParentID)) return disk;
  if (spec.parID == SInt32(kRootFolderID)) return disk->FindElement(typeWildCard, spec.name);
  // The parent folder's own name and parent, then the folder's object.
  Str255 name = {0};
  CInfoPBRec pb;
  // Index -1 describes the folder with this ID, filling in its name and its parent's ID.
  if (CatalogItem(spec.vRefNum, UInt32(spec.parID), -1, name, &pb) != noErr || !IsFolderRecord(pb)) return nullptr;
  FSSpec parentSpec{};
  parentSpec.vRefNum = spec.vRefNum;
  parentSpec.parID = pb.dirInfo.ioDrParID;
  CopyItemName(name, parentSpec.name);
  // A folder recorded as its own parent ends the search at once, without running to the depth
  // limit.
  if (parentSpec.parID == spec.parID) return nullptr;
  YBHFSObject* parent = FindObjectAtDepth(parentSpec, depth + 1);
  if (parent == nullptr || parent->GetModelKind() == kWipeKindFile) return nullptr;
  return parent->FindElement(typeWildCard, spec.name);
}

}  // namespace

YBHFSObject* FindObjectForSpec(const FSSpec& spec) { return FindObjectAtDepth(spec, 0); }

YBHFSObject* FindFileObject(const FSSpec& spec) {
  YBHFSObject* item = FindObjectForSpec(spec);
  // An item of the wrong kind is not returned, but its object may have been made already; being
  // temporary, it goes with the next release.
  return item != nullptr && item->GetModelKind() == kWipeKindFile ? item : nullptr;
}

YBHFSObject* FindFolderObject(const FSSpec& spec) {
  YBHFSObject* item = FindObjectForSpec(spec);
  return item != nullptr && item->GetModelKind() == kWipeKindFolder ? item : nullptr;
}
