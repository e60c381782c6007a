/*
 * Finds a sibling program, starts it or brings it to the front, and then has this program ask
 * itself to quit. LaunchUtility reads the descriptor resource and passes it to
 * FindAndLaunchUtility, which tries in turn a running process, the shared alias folder, the
 * folders near this program, the system's applications folder and finally the user.
 * HandOverToUtility builds the launch event, launches with it where needed, and sends the quit
 * request. WriteOwnUtilityAlias fills the alias folder that the second of these steps reads.
 * Errors travel back as OSErr values and become an alert in LaunchUtility, while a cancelled
 * choice counts as success.
 */
#include "appframework/ZUtilityLaunch.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "foundation/PathOwnership.h"
#include "foundation/SystemQueries.h"
#include "platform/files/CFURL.h"
#include "platform/files/FilesParamBlocks.h"
#include "platform/files/Folders.h"
#include "platform/posix/PosixSeam.h"
#include "platform/resources/AliasFiles.h"
#include "platform/resources/ResourceFileSpecs.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/TextResources.h"
#include "platform/system/CFBundle.h"
#include "platform/text/CFString.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/ui/core/DialogAlerts.h"
#include "platform/ui/core/Dialogs.h"
#include "platform/ui/core/Navigation.h"
#include "platform/ui/core/Windows.h"

namespace {

constexpr ResType kAliasResType = 0x616C6973;  // 'alis'
const unsigned char kSupportFolderName[] = "\030Halvik Solutions Support";
const unsigned char kAliasFolderName[] = "\032Halvik Application Aliases";

// The update callback of the last launch request, for the alert filter.
UpdateEventCallback gLaunchUpdateCallback = nullptr;

UInt32 BigEndian32(const UInt8* p) { return UInt32(p[0]) << 24 | UInt32(p[1]) << 16 | UInt32(p[2]) << 8 | p[3]; }

void SetPString(Str255 out, const std::string& text) {
  // The length of a Pascal string sits in byte 0, so text beyond 255 bytes is cut off.
  size_t n = text.size() > 255 ? 255 : text.size();
  out[0] = UInt8(n);
  std::memcpy(out + 1, text.data(), n);
}

std::string FromPString(ConstStr255Param s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

OSErr SpecOfRef(const FSRef& ref, FSSpec* spec) {
  // No catalog fields are asked for; the call is made for its FSSpec output alone.
  return FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, spec, nullptr);
}

std::string PathOfSpec(const FSSpec* spec) {
  FSRef ref;
  UInt8 path[PATH_MAX];
  if (FSpMakeFSRef(spec, &ref) != noErr || FSRefMakePath(&ref, path, sizeof path) != noErr) return "";
  return reinterpret_cast<char*>(path);
}

// The signature of a bundle folder: the first four characters of its
// information dictionary's "CFBundleSignature"; 0 without one.
OSType BundleSignature(const FSSpec* bundle) {
  FSRef ref;
  if (FSpMakeFSRef(bundle, &ref) != noErr) return 0;
  CFURLRef url = CFURLCreateFromFSRef(nullptr, &ref);
  if (!url) return 0;
  CFBundleRef b = CFBundleCreate(nullptr, url);
  // Creating the bundle does not take over our reference to the URL, so it is released here
  // whether or not a bundle came back.
  CFRelease(url);
  if (!b) return 0;
  OSType signature = 0;
  CFStringRef key = CFStringCreateWithUTF8("CFBundleSignature");
  CFTypeRef value = CFBundleGetValueForInfoDictionaryKey(b, key);
  std::string text;
  // The value is borrowed from the bundle's dictionary and is not released; it must also be read
  // before the bundle goes. A dictionary value can have any type, hence the test before the cast.
  // Text of "ABCD" gives 0x41424344, the same number as the literal 'ABCD'; fewer than four bytes
  // leave 0.
  if (value && CFGetTypeID(value) == CFStringGetTypeID() && CFStringCopyUTF8(static_cast<CFStringRef>(value), &text) &&
      text.size() >= 4)
    signature = BigEndian32(reinterpret_cast<const UInt8*>(text.data()));
  CFRelease(key);
  CFRelease(b);
  return signature;
}

// The executable a bundle folder launches; empty when it has none.
std::string BundleExecutable(const FSSpec* bundle) {
  FSRef ref;
  if (FSpMakeFSRef(bundle, &ref) != noErr) return "";
  CFURLRef url = CFURLCreateFromFSRef(nullptr, &ref);
  if (!url) return "";
  CFBundleRef b = CFBundleCreate(nullptr, url);
  CFRelease(url);
  if (!b) return "";
  std::string path;
  if (CFURLRef exe = CFBundleCopyExecutableURL(b)) {
    path = CFURLPOSIXPath(exe);
    CFRelease(exe);
  }
  CFRelease(b);
  return path;
}

bool IsFolderNode(const FSSpec* spec) {
  FSRef ref;
  FSCatalogInfo info{};
  return FSpMakeFSRef(spec, &ref) == noErr &&
         FSGetCatalogInfo(&ref, kFSCatInfoNodeFlags, &info, nullptr, nullptr, nullptr) == noErr &&
         (info.nodeFlags & kFSNodeIsDirectoryMask);
}

// Owned by root or the real user, writable by neither group nor others.
bool SafelyOwned(const std::string& path) {
  struct stat st;
  // stat follows links, so the owner and mode are those of the item a link leads to. A path that
  // cannot be examined answers false, which makes a missing item fail as well.
  if (seam::stat(path.c_str(), &st) != 0) return false;
  if (st.st_uid != 0 && st.st_uid != ::getuid()) return false;
  // Mode 0755 passes; 0775 fails because the group write bit 0020 is left over.
  return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// A regular file with one link, or nothing at all.
bool PlainFileOrMissing(const std::string& path) {
  struct stat st;
  // lstat looks at a link itself, which then fails the regular-file test. An error other than
  // ENOENT says nothing about what is there, so it counts as no. The link count matters because
  // writing to a file with a second hard link would change it under its other name too.
  if (seam::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  return S_ISREG(st.st_mode) && st.st_nlink == 1;
}

// The current process's serial number and information (with its file).
OSErr CurrentProcessInfo(ProcessInfoRec* info, FSSpec* appSpec) {
  ProcessSerialNumber self;
  if (OSErr err = GetCurrentProcess(&self)) return err;
  std::memset(info, 0, sizeof *info);
  info->processInfoLength = kProcessInfoLengthWithAppSpec;
  // The record keeps a pointer to the caller's FSSpec, so that must live as long as the record is
  // used. The name pointer stays null from the memset, and no name is returned.
  info->processAppSpec = appSpec;
  return GetProcessInformation(&self, info);
}

OSErr CurrentBundleSpec(FSSpec* spec) {
  ProcessSerialNumber self;
  FSRef ref;
  if (OSErr err = GetCurrentProcess(&self)) return err;
  if (OSErr err = GetProcessBundleLocation(&self, &ref)) return err;
  return SpecOfRef(ref, spec);
}

// One catalog entry by index (-1: the folder itself).
OSErr CatalogEntry(FSVolumeRefNum vRefNum, SInt32 dirID, SInt16 index, CInfoPBRec* pb, Str255 name) {
  // The record is filled afresh for each call because the catalog call writes its results over its
  // inputs: ioDirID goes in as the folder and comes back as the entry's own ID. Reusing the record
  // for the next index would search in the wrong folder.
  std::memset(pb, 0, sizeof *pb);
  name[0] = 0;
  pb->hFileInfo.ioNamePtr = name;
  pb->hFileInfo.ioVRefNum = vRefNum;
  pb->hFileInfo.ioFDirIndex = index;
  pb->hFileInfo.ioDirID = dirID;
  return PBGetCatInfoSync(pb);
}

bool EntryIsFolder(const CInfoPBRec& pb) { return (pb.hFileInfo.ioFlAttrib & 0x10) != 0; }

// The first file of the folder with the type and creator that may be
// launched; -43 when there is none.
OSErr SearchFolder(FSVolumeRefNum vRefNum, SInt32 dirID, OSType type, OSType creator, FSSpec* found) {
  // Catalog indexes start at 1. The condition ends the loop when the 16-bit index wraps below zero
  // after 32767, since a negative index would ask for the folder itself.
  for (SInt16 index = 1; index > 0; ++index) {
    CInfoPBRec pb;
    Str255 name;
    if (CatalogEntry(vRefNum, dirID, index, &pb, name) != noErr) return fnfErr;
    // Folders are passed over here, bundle folders among them, so this search can answer only with
    // a plain file.
    if (EntryIsFolder(pb)) continue;
    if (pb.hFileInfo.ioFlFndrInfo.fdType != type || pb.hFileInfo.ioFlFndrInfo.fdCreator != creator) continue;
    FSSpec spec;
    if (FSMakeFSSpec(vRefNum, dirID, name, &spec) != noErr) continue;
    if (!IsTrustedUtilityTarget(&spec, type, creator)) continue;  // a planted copy: look further
    *found = spec;
    return noErr;
  }
  return fnfErr;
}

// The folder, then each of its direct subfolders.
OSErr SearchFolderTree(FSVolumeRefNum vRefNum, SInt32 dirID, OSType type, OSType creator, FSSpec* found) {
  if (SearchFolder(vRefNum, dirID, type, creator, found) == noErr) return noErr;
  for (SInt16 index = 1; index > 0; ++index) {
    CInfoPBRec pb;
    Str255 name;
    // Running past the last entry gives fnfErr, which is then the answer for "not found"; another
    // catalog error is passed on as it is.
    if (OSErr err = CatalogEntry(vRefNum, dirID, index, &pb, name)) return err;
    if (!EntryIsFolder(pb)) continue;
    // For a folder entry ioDrDirID holds that subfolder's own ID. SearchFolder does not descend,
    // so the search stops one level down.
    if (SearchFolder(vRefNum, pb.dirInfo.ioDrDirID, type, creator, found) == noErr) return noErr;
  }
  return fnfErr;
}

// Near a program: its folder and that folder's subfolders, then the parent
// folder and its subfolders.
OSErr SearchNear(const FSSpec& app, OSType type, OSType creator, FSSpec* found) {
  if (app.parID == 0) return fnfErr;
  OSErr err = SearchFolderTree(app.vRefNum, app.parID, type, creator, found);
  if (err == noErr) return noErr;
  CInfoPBRec pb;
  Str255 name;
  // Index -1 describes the folder itself, and ioDrParID is then its parent. For a program in /A/B
  // this searches B and its subfolders first, then A and its subfolders, where B comes up a second
  // time.
  if (OSErr e = CatalogEntry(app.vRefNum, app.parID, -1, &pb, name)) return e;
  return SearchFolderTree(app.vRefNum, pb.dirInfo.ioDrParID, type, creator, found);
}

// Answering true keeps an item in the list. Items without usable information are kept, and so are
// folders, since the user has to walk through them and may choose a bundle; a file stays when its
// creator matches.
Boolean ObjectFilter(AEDesc* item, void* info, void* userData, NavFilterModes) {
  if (!item || item->descriptorType != typeFSRef || !info) return true;
  const NavFileOrFolderInfo* fileInfo = static_cast<const NavFileOrFolderInfo*>(info);
  if (fileInfo->isFolder) return true;
  OSType creator = *static_cast<const OSType*>(userData);
  return fileInfo->fileAndFolder.fileInfo.finderInfo.fdCreator == creator;
}

void IgnoreNavEvent(NavEventCallbackMessage, NavCBRecPtr, void*) {}

void InsertName(Str255 text, ConstStr255Param name) {
  std::string s = FromPString(text);
  // The navigation dialog does not fill in ParamText markers, so the first "^0" is replaced by
  // hand. With the name "Tool", "Find ^0" becomes "Find Tool"; text without the marker stays
  // unchanged, and a result beyond 255 bytes is cut.
  size_t at = s.find("^0");
  if (at != std::string::npos) s.replace(at, 2, FromPString(name));
  SetPString(text, s);
}

// Asks the user where the utility is; -128 when cancelled.
OSErr ChooseUtility(const UtilityDescriptor& d, FSSpec* found, OSType* signature) {
  NavDialogOptions options;
  NavGetDefaultDialogOptions(&options);
  options.version = 0;
  options.dialogOptionFlags = kNavNoTypePopup | kNavDontAutoTranslate | kNavDontAddTranslateItems |
                              kNavAllFilesInPopup | kNavSupportPackages;
  options.clientName[0] = 0;
  GetIndString(options.windowTitle, kChooseUtilityTitleListID, 1);
  InsertName(options.windowTitle, d.name);
  GetIndString(options.actionButtonLabel, kChooseUtilityButtonListID, 1);
  GetIndString(options.message, kChooseUtilityMessageListID, 1);
  InsertName(options.message, d.name);
  options.cancelButtonLabel[0] = 0;
  options.savedFileName[0] = 0;
  options.preferenceKey = 0;
  options.popupExtension = nullptr;

  Handle list = NewHandleClear(sizeof(NavTypeList));
  if (!list) return memFullErr;  // never counts as found
  // This pointer looks straight into the handle's block, so the fields are filled at once, before
  // another call could move the block.
  NavTypeList* types = reinterpret_cast<NavTypeList*>(*list);
  types->componentSignature = d.creator;
  types->osTypeCount = 1;
  types->osType[0] = d.fileType;

  OSType creator = d.creator;
  NavReplyRecord reply;
  std::memset(&reply, 0, sizeof reply);
  OSErr err = NavChooseFile(nullptr, &reply, &options, IgnoreNavEvent, nullptr, ObjectFilter,
                            reinterpret_cast<NavTypeListHandle>(list), &creator);
  DisposeHandle(list);
  // The dialog can return without an error and yet without a choice. That is turned into a cancel,
  // which the caller does not report to the user.
  if (err == noErr && !reply.validRecord) err = userCanceledErr;
  if (err == noErr) {
    AEKeyword key;
    DescType type;
    Size actual = 0;
    // List positions count from 1. Asking for typeFSS makes the Apple Event Manager convert the
    // chosen item to an FSSpec.
    err = AEGetNthPtr(&reply.selection, 1, typeFSS, &key, &type, found, sizeof *found, &actual);
    if (err == noErr) {
      FInfo finfo;
      *signature = d.creator;
      // Folders have no file information, so this failure is what tells a bundle from a file. A
      // bundle without a readable signature keeps the descriptor's creator.
      if (FSpGetFInfo(found, &finfo) != noErr) {  // a bundle folder
        if (OSType s = BundleSignature(found)) *signature = s;
      }
    }
  }
  // The reply was zeroed before the call, so it can be disposed of on every path that reaches this
  // line, a cancel included.
  NavDisposeReply(&reply);
  return err;
}

Boolean LaunchAlertFilter(DialogRef dialog, EventRecord* event, DialogItemIndex* /*itemHit*/) {
  if (event->what == updateEvt) {
    WindowRef window = GetWindowFromEventMessage(event->message);
    // While the alert is up the program's own event loop does not run, so other windows must be
    // redrawn from here: dialogs through DialogSelect, other windows through the callback. The
    // alert's own update is left to the alert, which is why the filter answers false.
    if (window && window != GetDialogWindow(dialog)) {
      if (GetDialogFromWindow(window)) {
        DialogRef hit = nullptr;
        DialogItemIndex item = 0;
        DialogSelect(event, &hit, &item);
      } else if (gLaunchUpdateCallback) {
        gLaunchUpdateCallback(event);
      }
    }
    return false;
  }
  // StopAlert gives its caller no DialogRef, so the filter is the place to set this. Item 1 serves
  // as both default and cancel item, so that Return and Escape both dismiss the alert.
  SetDialogDefaultItem(dialog, 1);
  SetDialogCancelItem(dialog, 1);
  return false;
}

OSErr NewAddress(DescType type, const void* data, Size size, AEAddressDesc* out) {
  return AECreateDesc(type, data, size, out);
}

// An 'aevt' event of the ID to the system process.
Boolean SendToSystem(AEEventID id) {
  ProcessSerialNumber system = {0, kSystemProcess};
  AEAddressDesc target;
  if (NewAddress(typeProcessSerialNumber, &system, sizeof system, &target) != noErr) return false;
  AppleEvent event;
  OSErr err = AECreateAppleEvent(kCoreEventClass, id, &target, kAutoGenerateReturnID, kAnyTransactionID, &event);
  AEDisposeDesc(&target);
  if (err != noErr) return false;
  // No reply is asked for: true means that the event was sent, not that the system carried out the
  // request.
  err = AESend(&event, nullptr, kAENoReply | kAECanSwitchLayer, kAENormalPriority, kAEDefaultTimeout, nullptr,
               nullptr);
  AEDisposeDesc(&event);
  return err == noErr;
}

}  // namespace

bool ParseUtilityDescriptor(const UInt8* data, size_t size, UtilityDescriptor* out) {
  // The data must reach at least the name's length byte at offset 14. The file type is read from
  // offset 2 and the creator from offset 6, both big-endian; the name follows as a Pascal string,
  // then the menu name as another.
  if (!data || !out || size < 15) return false;
  size_t n = data[14];
  if (15 + n + 1 > size) return false;  // the name and the menu name's length
  size_t m = data[15 + n];
  // Sizes are checked before the first write, so a failed parse leaves *out untouched. A name of 4
  // bytes and a menu name of 3 need 16 + 4 + 3 = 23 bytes. Each length comes from a single byte,
  // so both strings fit a Str255.
  if (16 + n + m > size) return false;
  out->fileType = BigEndian32(data + 2);
  out->creator = BigEndian32(data + 6);
  std::memcpy(out->name, data + 14, 1 + n);
  std::memcpy(out->menuName, data + 15 + n, 1 + m);
  return true;
}

std::vector<SInt8> ParseUtilityMenuList(const UInt8* data, size_t size) {
  std::vector<SInt8> numbers;
  if (!data || size < 2) return numbers;
  SInt16 count = SInt16(UInt16(data[0] << 8 | data[1]));
  // A count larger than the data is cut to what is there: the bytes 00 03 05 07 announce three
  // numbers and give two, 5 and 7. A negative count gives an empty list.
  for (size_t i = 0; count > 0 && i < size_t(count) && 2 + i < size; ++i) numbers.push_back(SInt8(data[2 + i]));
  return numbers;
}

bool GetUtilityDescriptor(UInt8 number, UtilityDescriptor* out) {
  Handle h = GetResource(kUtilityDescriptorType, SInt16(kUtilityResourceBaseID + number));
  // The handle belongs to the Resource Manager and is not disposed of here; the parser copies what
  // it needs. A non-null handle can still be empty when the resource's data is not in memory.
  if (!h || !*h) return false;
  return ParseUtilityDescriptor(reinterpret_cast<const UInt8*>(*h), size_t(GetHandleSize(h)), out);
}

std::vector<SInt8> GetUtilityMenuList() {
  Handle h = GetResource(kUtilityMenuListType, kUtilityResourceBaseID);
  if (!h || !*h) return {};
  return ParseUtilityMenuList(reinterpret_cast<const UInt8*>(*h), size_t(GetHandleSize(h)));
}

void GetUtilityMenuName(const UtilityDescriptor& descriptor, Str255 out) {
  // An empty menu name falls back to the full name. The copy takes one byte more than the length,
  // for the length byte itself.
  const UInt8* from = descriptor.menuName[0] ? descriptor.menuName : descriptor.name;
  std::memcpy(out, from, 1 + from[0]);
}

OSErr FindUtilityNear(const FSSpec* appSpec, OSType fileType, OSType creator, FSSpec* found) {
  if (!appSpec || !found) return paramErr;
  return SearchNear(*appSpec, fileType, creator, found);
}

UtilityLaunchAlert UtilityLaunchAlertFor(OSErr error) {
  // The second value of each pair tells LaunchUtility whether the error number takes the first
  // text parameter, ahead of the name. Only the fallback alert shows the number.
  switch (error) {
    case -108:
    case -601:
    case -605:
      return {kUtilityCannotRunAlertID, false};
    case fnfErr:
      return {kUtilityNotFoundAlertID, false};
    case kUtilityBusyErr:
      return {kUtilityBusyAlertID, false};
    default:
      return {kUtilityLaunchFailedAlertID, true};
  }
}

namespace {

// The target and its folder are safely owned; so are a bundle's own
// folders, its information and its executable, which is what runs.
bool SafelyPlaced(const FSSpec* target, bool* isFolder) {
  std::string path = PathOfSpec(target);
  if (path.empty()) return false;
  char real[PATH_MAX];
  // Links are resolved first, so that the folder examined is the one that really holds the item.
  if (!::realpath(path.c_str(), real)) return false;
  std::string resolved = real;
  std::string folder = resolved.substr(0, resolved.rfind('/'));
  // An item directly under the root, such as "/Tool", leaves an empty string before its slash; the
  // folder is then "/".
  if (folder.empty()) folder = "/";
  if (!SafelyOwned(resolved) || !SafelyOwned(folder)) return false;
  *isFolder = IsFolderNode(target);
  if (!*isFolder) return true;
  // The parts inside a bundle are checked separately because the owner and mode of the outer
  // folder say nothing about them. A missing part fails too.
  for (const char* part : {"/Contents", "/Contents/Info.plist", "/Contents/MacOS"})
    if (!SafelyOwned(resolved + part)) return false;
  std::string executable = BundleExecutable(target);
  return !executable.empty() && SafelyOwned(executable);
}

}  // namespace

bool IsTrustedUtilityTarget(const FSSpec* target, OSType fileType, OSType creator) {
  bool isFolder = false;
  if (!SafelyPlaced(target, &isFolder)) return false;
  // A bundle is compared by its signature alone; the type counts only for a plain file, whose
  // Finder information must match in both values.
  if (isFolder) return BundleSignature(target) == creator;
  FInfo finfo;
  if (FSpGetFInfo(target, &finfo) != noErr) return false;
  return finfo.fdType == fileType && finfo.fdCreator == creator;
}

ZUtilityLaunch::~ZUtilityLaunch() = default;

void ZUtilityLaunch::LaunchUtility(UInt8 number, UpdateEventCallback updateCallback, SInt16 itemCount,
                                   const FSSpec* items) {
  // The alert filter has no parameter for caller data, so the callback reaches it through this
  // variable and must be set before an alert can appear.
  gLaunchUpdateCallback = updateCallback;
  UtilityDescriptor d;
  // Without a readable descriptor there is no name to show, so the request ends without an alert.
  if (!GetUtilityDescriptor(number, &d)) return;
  OSErr err = FindAndLaunchUtility(d, number, itemCount, items, false);
  if (err == noErr) return;
  UtilityLaunchAlert alert = UtilityLaunchAlertFor(err);
  if (alert.errorAsParam0) {
    // With -50, for example, the alert gets "-50" as ^0 and the utility's name as ^1. The other
    // alerts get the name as ^0, so their texts number the parameters differently.
    Str255 digits;
    SetPString(digits, std::to_string(err));
    ParamText(digits, d.name, nullptr, nullptr);
  } else {
    ParamText(d.name, nullptr, nullptr, nullptr);
  }
  StopAlert(alert.alertID, LaunchAlertFilter);
}

OSErr ZUtilityLaunch::FindAndLaunchUtility(const UtilityDescriptor& d, UInt8 number, SInt16 itemCount,
                                           const FSSpec* items, Boolean sendToRunning) {
  FSSpec found{};
  OSType signature = d.creator;
  bool running = false;
  // Starting from "not found" opens the chain below: each later stage runs while err is still set,
  // and the first success skips the rest.
  OSErr err = fnfErr;

  ProcessSerialNumber psn;
  ProcessInfoRec info;
  std::memset(&info, 0, sizeof info);
  info.processInfoLength = sizeof info;
  if (FindProcessInformationBySignature(d.creator, d.fileType, &info, &psn)) {
    // Running on another terminal, it cannot come to this one: it is busy
    // there, and this program stays.
    if (RunsOnOtherTerminal(&psn)) return kUtilityBusyErr;
    signature = info.processSignature;
    SetFrontProcess(&psn);
    running = true;
    // The found spec stays empty here; a running program is not launched again, so nothing reads
    // it as a launch target.
    err = noErr;
  }
  if (err != noErr) {
    FSSpec alias;
    err = FindUtilityAlias(number, &d, &alias);
    if (err == noErr) {
      Boolean isFolder = false, wasAliased = false;
      // Resolving replaces the alias file's spec with that of its target. The no-UI flag keeps the
      // system from putting up dialogs, for instance to mount a volume.
      err = ResolveAliasFileWithMountFlags(&alias, true, &isFolder, &wasAliased, kResolveAliasFileNoUI);
      // A target that fails the checks is treated as not found, so the search goes on with the
      // next place instead of ending in an error.
      if (err == noErr && !IsTrustedUtilityTarget(&alias, d.fileType, d.creator)) err = fnfErr;
      if (err == noErr) {
        found = alias;
        FInfo finfo;
        signature = (!isFolder && FSpGetFInfo(&alias, &finfo) == noErr) ? finfo.fdCreator : d.creator;
      }
    }
  }
  if (err != noErr) {
    FSSpec app;
    // If this program's own location is unknown, err keeps its old value and the next stage runs.
    if (CurrentBundleSpec(&app) == noErr) err = SearchNear(app, d.fileType, d.creator, &found);
  }
  if (err != noErr) {
    FSVolumeRefNum vRefNum;
    SInt32 dirID;
    err = FindFolder(kSystemDomain, kApplicationsFolderType, false, &vRefNum, &dirID);
    if (err == noErr) err = SearchFolderTree(vRefNum, dirID, d.fileType, d.creator, &found);
  }
  if (err != noErr) {
    err = ChooseUtility(d, &found, &signature);
    // Returning here skips the hand-over, so a cancel leaves this program running and shows no
    // alert.
    if (err == userCanceledErr) return noErr;
  }
  if (err == noErr) err = HandOverToUtility(d.fileType, signature, &found, itemCount, items, !running, sendToRunning);
  return err == userCanceledErr ? OSErr(noErr) : err;
}

OSErr ZUtilityLaunch::HandOverToUtility(OSType type, OSType signature, const FSSpec* utilitySpec, SInt16 itemCount,
                                        const FSSpec* items, Boolean mustLaunch, Boolean sendToRunning) {
  AppleEvent event;
  BuildLaunchEvent(&event, type, signature, itemCount, items);
  // BuildLaunchEvent has no result code; a null descriptor is its sign of failure. Nothing is then
  // launched and this program does not quit.
  if (event.descriptorType == typeNull) return noErr;
  if (mustLaunch) {
    AppleEvent copy;
    // LaunchWithEvent disposes of the event it is given, so it gets a copy and the original stays
    // valid for the steps after it.
    OSErr err = AEDuplicateDesc(&event, &copy);
    if (err == noErr) err = LaunchWithEvent(utilitySpec, &copy);
    if (err != noErr) {
      AEDisposeDesc(&event);
      return err;
    }
  }
  // SendLaunchEvent takes over the event and this program stays. On the other path the event is
  // disposed of here and the quit request goes out, after the launch has succeeded if one was
  // needed.
  if (sendToRunning) return SendLaunchEvent(&event);
  AEDisposeDesc(&event);
  return RequestQuitSelf();
}

void ZUtilityLaunch::BuildLaunchEvent(AppleEvent* eventOut, OSType type, OSType signature, SInt16 itemCount,
                                      const FSSpec* items) {
  // The output starts as a null descriptor and is filled in at the very end, so each early return
  // reports failure.
  AEInitializeDesc(eventOut);
  AEAddressDesc target;
  ProcessSerialNumber psn;
  // A running program is addressed by its serial number, which names exactly one process. One not
  // yet launched has no serial number, so its signature must serve.
  OSErr err = FindProcessBySignature(signature, type, &psn)
                  ? NewAddress(typeProcessSerialNumber, &psn, sizeof psn, &target)
                  : NewAddress(typeApplSignature, &signature, sizeof signature, &target);
  if (err != noErr) return;
  AppleEvent event;
  err = AECreateAppleEvent(kUtilityLaunchEventClass, kUtilityLaunchEventID, &target, kAutoGenerateReturnID,
                           kAnyTransactionID, &event);
  AEDisposeDesc(&target);
  if (err != noErr) return;
  // The direct object's content is ours to choose: the target's signature.
  err = AEPutParamPtr(&event, keyDirectObject, typeApplSignature, &signature, sizeof signature);
  if (err != noErr) {
    AEDisposeDesc(&event);
    return;
  }
  if (itemCount > 0 && items) {
    AliasHandle alias = nullptr;
    // Failure to make the alias or the list is not an error: the event then goes out without
    // items.
    if (NewAlias(nullptr, &items[0], &alias) == noErr && alias) {
      AEDescList list;
      if (AECreateList(nullptr, 0, false, &list) == noErr) {
        Handle h = reinterpret_cast<Handle>(alias);
        // Index 0 appends to the list. Both the list and the event take copies, so the list and
        // the alias are disposed of afterwards on every path.
        if (AEPutPtr(&list, 0, typeAlias, *h, GetHandleSize(h)) == noErr)
          AEPutParamDesc(&event, keyUtilityLaunchItems, &list);
        AEDisposeDesc(&list);
      }
      DisposeHandle(reinterpret_cast<Handle>(alias));
    }
  }
  *eventOut = event;
}

OSErr ZUtilityLaunch::LaunchWithEvent(const FSSpec* utilitySpec, AppleEvent* event) {
  FSSpec spec = *utilitySpec;
  OSErr err = noErr;
  // A spec without a parent directory may carry a path in its name; this turns it into a full spec
  // before the launch.
  if (spec.parID == 0) err = FSMakeFSSpec(spec.vRefNum, 0, spec.name, &spec);
  AEDesc parameters;
  AEInitializeDesc(&parameters);
  // The launch call takes its first event as a flat parameter block, not as an Apple event, hence
  // the conversion.
  if (err == noErr) err = AECoerceDesc(event, typeAppParameters, &parameters);
  // The caller's event is used up here whether or not the conversion worked; the caller must not
  // touch it again.
  AEDisposeDesc(event);
  Handle block = nullptr;
  if (err == noErr) {
    Size size = AEGetDescDataSize(&parameters);
    block = NewHandle(size);
    if (!block) err = memFullErr;
    else err = AEGetDescData(&parameters, *block, size);
  }
  AEDisposeDesc(&parameters);
  if (err == noErr) {
    LaunchParamBlockRec pb;
    std::memset(&pb, 0, sizeof pb);
    pb.launchBlockID = extendedBlock;
    pb.launchEPBLength = extendedBlockLen;
    pb.launchControlFlags = kUtilityLaunchFlags;
    pb.launchAppSpec = &spec;
    pb.launchAppParameters = reinterpret_cast<AppParametersPtr>(*block);
    err = LaunchApplication(&pb);
    // A negative result gets one more try with the second set of flags. The parameter block still
    // points into the handle, so that is freed after both tries.
    if (err < 0) {
      pb.launchControlFlags = kUtilityLaunchRetryFlags;
      err = LaunchApplication(&pb);
    }
  }
  if (block) DisposeHandle(block);
  // Positive results count as success, in line with the test for negative ones above.
  return err > 0 ? OSErr(noErr) : err;
}

// Takes the event in every case: it is disposed of even when sending failed, so a caller cannot
// try again with it.
OSErr ZUtilityLaunch::SendLaunchEvent(AppleEvent* event) {
  if (!event) return noErr;
  OSErr err = AESend(event, nullptr, kAENoReply | kAECanSwitchLayer, kAENormalPriority, kAEDefaultTimeout, nullptr,
                     nullptr);
  AEDisposeDesc(event);
  return err;
}

OSErr ZUtilityLaunch::RequestQuitSelf() {
  ProcessSerialNumber self;
  if (GetCurrentProcess(&self) != noErr) return errAEUnknownAddressType;
  AEAddressDesc target;
  OSErr err = NewAddress(typeProcessSerialNumber, &self, sizeof self, &target);
  if (err != noErr) return err;
  AppleEvent event;
  err = AECreateAppleEvent(kCoreEventClass, kAEQuitApplication, &target, kAutoGenerateReturnID, kAnyTransactionID,
                           &event);
  AEDisposeDesc(&target);
  if (err != noErr) return err;
  // The program quits through its own handling of the quit event, not by this call. The result
  // says only whether the event was sent.
  err = AESend(&event, nullptr, kAENoReply, kAENormalPriority, kAEDefaultTimeout, nullptr, nullptr);
  AEDisposeDesc(&event);
  return err;
}

OSErr ZUtilityLaunch::GetUtilityAliasFolder(FSSpec* folderSpecOut, SInt32* folderIDOut) {
  FSVolumeRefNum vRefNum;
  SInt32 dirID;
  if (OSErr err = FindFolder(kLocalDomain, kApplicationSupportFolderType, true, &vRefNum, &dirID)) return err;
  FSSpec spec;
  SInt32 id = 0;
  for (ConstStr255Param name : {kSupportFolderName, kAliasFolderName}) {
    // When the name does not exist the spec is filled in all the same, which lets FSpDirCreate use
    // it directly.
    OSErr err = FSMakeFSSpec(vRefNum, dirID, name, &spec);
    if (err == fnfErr) {
      // The comparison that follows is of pointers, not text: the loop hands out the two arrays
      // themselves, so it picks out the inner folder.
      err = FSpDirCreate(&spec, 0, &id);
      // Every user who runs a utility writes alias files here.
      if (err == noErr && name == kAliasFolderName) SetFSSpecOwnerAndMode(&spec, kOwnerKeep, kOwnerKeep, 01777, 01777);
    } else if (err == noErr) {
      FSRef ref;
      FSCatalogInfo info{};
      err = FSpMakeFSRef(&spec, &ref);
      if (err == noErr) err = FSGetCatalogInfo(&ref, kFSCatInfoNodeID | kFSCatInfoNodeFlags, &info, nullptr,
                                               nullptr, nullptr);
      // A file that already has the folder's name cannot be used and is not replaced; the caller
      // gets dirNFErr.
      if (err == noErr && !(info.nodeFlags & kFSNodeIsDirectoryMask)) err = dirNFErr;
      id = SInt32(info.nodeID);
    }
    if (err != noErr) return err;
    // The second round looks inside the folder of the first. After the loop spec and id both
    // describe the inner folder.
    dirID = id;
  }
  // Looked up once more: another program may have taken the name meanwhile.
  FSSpec again;
  OSErr err = FSMakeFSSpec(spec.vRefNum, spec.parID, spec.name, &again);
  if (err == fnfErr) {
    err = FSpDirCreate(&spec, 0, &id);
    // With the sticky bit in 01777 everyone may add files, but a file can be removed only by its
    // owner, the folder's owner or root. id was renewed by the creation, so both outputs still
    // belong together.
    if (err == noErr) SetFSSpecOwnerAndMode(&spec, kOwnerKeep, kOwnerKeep, 01777, 01777);
  } else if (err == noErr && !IsFolderNode(&again)) {
    err = dirNFErr;
  }
  if (err != noErr) return err;
  if (folderSpecOut) *folderSpecOut = spec;
  if (folderIDOut) *folderIDOut = id;
  return noErr;
}

OSErr ZUtilityLaunch::FindUtilityAlias(UInt8 number, const UtilityDescriptor* descriptorOrNull, FSSpec* aliasSpecOut) {
  UtilityDescriptor d;
  if (descriptorOrNull) d = *descriptorOrNull;
  else if (!GetUtilityDescriptor(number, &d)) return fnfErr;
  FSSpec folder;
  SInt32 folderID;
  // Even a plain lookup creates the alias folder when it is missing, so an error here may come
  // from that creation.
  if (OSErr err = GetUtilityAliasFolder(&folder, &folderID)) return err;
  for (SInt16 index = 1; index > 0; ++index) {
    CInfoPBRec pb;
    Str255 name;
    if (CatalogEntry(folder.vRefNum, folderID, index, &pb, name) != noErr) return fnfErr;
    if (EntryIsFolder(pb)) continue;
    const FInfo& f = pb.hFileInfo.ioFlFndrInfo;
    // An alias file is recognised by creator and type, never by its name, and the first match
    // wins.
    if (f.fdCreator != d.creator) continue;
    if (f.fdType != kUtilityAliasFileType && f.fdType != kUtilityAliasOtherFileType) continue;
    // Callers that only want to know whether an alias exists pass null and skip this step.
    if (aliasSpecOut && FSMakeFSSpec(folder.vRefNum, folderID, name, aliasSpecOut) != noErr) continue;
    return noErr;
  }
  return fnfErr;
}

OSErr ZUtilityLaunch::WriteOwnUtilityAlias(UInt8 number) {
  FSSpec app;
  ProcessInfoRec info;
  FSSpec infoSpec;
  if (OSErr err = CurrentBundleSpec(&app)) return err;
  if (OSErr err = CurrentProcessInfo(&info, &infoSpec)) return err;
  OSType signature = info.processSignature;

  UtilityDescriptor d;
  // Without a descriptor this program's own signature stands in. The lookup below reads just the
  // creator, so the other fields need no value.
  if (!GetUtilityDescriptor(number, &d)) d.creator = signature;
  FSSpec aliasFile;
  OSErr err = FindUtilityAlias(number, &d, &aliasFile);
  if (err == noErr) {
    // Resolving overwrites its argument, so it works on a copy; aliasFile must keep naming the
    // alias file itself, which is rewritten below if it no longer resolves.
    FSSpec target = aliasFile;
    Boolean isFolder = false, wasAliased = false;
    if (ResolveAliasFile(&target, true, &isFolder, &wasAliased) == noErr) return noErr;
  } else {
    FSSpec folder;
    SInt32 folderID;
    if ((err = GetUtilityAliasFolder(&folder, &folderID))) return err;
    // For a new file this answers fnfErr while still filling in the spec, so the result is not
    // looked at.
    FSMakeFSSpec(folder.vRefNum, folderID, app.name, &aliasFile);
    std::string where = PathOfSpec(&folder) + "/";
    std::string name = FromPString(app.name);
    if (!PlainFileOrMissing(where + name) || !PlainFileOrMissing(where + "._" + name)) return permErr;
    FSpCreateResFile(&aliasFile, signature, kUtilityAliasFileType, 0);
    if ((err = ResError())) return err;
  }

  // The folder is writable by everyone: never write through a link planted
  // in place of the alias file or its companion.
  std::string path = PathOfSpec(&aliasFile);
  std::string companion;
  // For "/A/Tool" the companion is "/A/._Tool", the AppleDouble file that can hold the resource
  // fork.
  if (!path.empty()) companion = path.substr(0, path.rfind('/') + 1) + "._" + path.substr(path.rfind('/') + 1);
  if (path.empty() || !PlainFileOrMissing(path) || !PlainFileOrMissing(companion)) return permErr;

  // Opening a resource file makes it current, and the Get1Resource and AddResource calls below
  // depend on that. The caller's file is put back after the close.
  SInt16 saved = CurResFile();
  SInt16 refNum = FSpOpenResFile(&aliasFile, fsRdWrPerm);
  if (refNum == -1) return ResError() ? ResError() : OSErr(fnfErr);
  // Each old alias with ID 0 goes, so that the new one has no rival. Leaving on an error is
  // essential: a resource that could not be removed would be found again without end. Once
  // removed, the handle is ours to dispose of.
  while (Handle old = Get1Resource(kAliasResType, 0)) {
    RemoveResource(old);
    if (ResError()) break;
    DisposeHandle(old);
  }
  UpdateResFile(refNum);
  AliasHandle alias = nullptr;
  err = NewAlias(nullptr, &app, &alias);
  if (err == noErr) {
    // After a successful add the handle belongs to the open file and goes away with its close; it
    // is disposed of by hand only when the add failed.
    AddResource(reinterpret_cast<Handle>(alias), kAliasResType, 0, aliasFile.name);
    err = ResError();
    if (err != noErr) DisposeHandle(reinterpret_cast<Handle>(alias));
  }
  CloseResFile(refNum);
  UseResFile(saved);
  if (err == noErr) err = ResError();

  // The Finder information and the modes of both files, after the writes.
  FInfo finfo;
  if (FSpGetFInfo(&aliasFile, &finfo) == noErr) {
    // Without this Finder flag the file would not be treated as an alias, whatever resource it
    // holds.
    finfo.fdFlags |= kIsAlias;
    finfo.fdType = kUtilityAliasFileType;
    finfo.fdCreator = signature;
    OSErr e = FSpSetFInfo(&aliasFile, &finfo);
    // An earlier error is kept in preference to this one.
    if (err == noErr) err = e;
  }
  // Both paths are looked at again because time has passed since the first check. Mode 0666 lets
  // other users' programs renew the alias later.
  if (PlainFileOrMissing(path) && PlainFileOrMissing(companion)) {
    SetPathOwnerAndMode(path.c_str(), kOwnerReal, kOwnerKeep, 0666, 0666);
    SetPathOwnerAndMode(companion.c_str(), kOwnerReal, kOwnerKeep, 0666, 0666);
  }
  return err;
}

Boolean ZUtilityLaunch::IsUtilityAliasUsable(UInt8 number) {
  FSSpec alias;
  if (FindUtilityAlias(number, nullptr, &alias) != noErr) return false;
  Boolean isFolder = false, wasAliased = false;
  if (ResolveAliasFileWithMountFlags(&alias, true, &isFolder, &wasAliased, kResolveAliasFileNoUI) != noErr)
    return false;
  // A target that is a folder, and so a bundle as well, does not count as usable.
  return !isFolder;
}

Boolean ZUtilityLaunch::HasUsableCoreUtilityAlias() {
  FSSpec folder;
  SInt32 id;
  // If the alias folder cannot be had, no lookup could succeed, so the answer is given before the
  // loop starts. The first usable alias ends the search.
  if (GetUtilityAliasFolder(&folder, &id) != noErr) return false;
  for (UInt8 number : {3, 1, 4, 6, 8, 9, 10, 11, 12})
    if (IsUtilityAliasUsable(number)) return true;
  return false;
}

// Tells whether an alias file exists; it is not resolved, so its target may be gone.
Boolean ZUtilityLaunch::HasUtilityAlias(UInt8 number) { return FindUtilityAlias(number, nullptr, nullptr) == noErr; }

Boolean ZUtilityLaunch::FindProcessInformationBySignature(OSType creator, OSType type, ProcessInfoRec* info,
                                                          ProcessSerialNumber* psn) {
  ProcessSerialNumber at = {0, kNoProcess};
  while (GetNextProcess(&at) == noErr) {
    ProcessInfoRec mine;
    ProcessInfoRec* record = info ? info : &mine;
    // The caller's length and its two output pointers are saved before the record is cleared, and
    // put back in every round; otherwise the process call would have nowhere to store the name and
    // the file.
    UInt32 length = info && info->processInfoLength ? info->processInfoLength : UInt32(sizeof mine);
    StringPtr name = info ? info->processName : nullptr;
    FSSpecPtr spec = info ? info->processAppSpec : nullptr;
    std::memset(record, 0, sizeof *record);
    record->processInfoLength = length;
    record->processName = name;
    record->processAppSpec = spec;
    // A process that cannot be described, perhaps because it has just ended, is skipped.
    if (GetProcessInformation(&at, record) != noErr) continue;
    if (record->processSignature == creator && record->processType == type) {
      if (psn) *psn = at;
      return true;
    }
  }
  // After a failed search the caller's record may hold the last process looked at, so it means
  // something only when the answer is true.
  return false;
}

OSErr ZUtilityLaunch::GetApplicationSpecs(FSSpec* appSpecOut, FSSpec* folderSpecOut) {
  FSSpec app;
  ProcessInfoRec info;
  OSErr err = CurrentProcessInfo(&info, &app);
  if (err != noErr) return err;
  if (appSpecOut) *appSpecOut = app;
  if (folderSpecOut) {
    CInfoPBRec pb;
    Str255 name;
    // The folder's spec is made of its own name and its parent's ID. If the folder cannot be read,
    // the output stays untouched and the result is still noErr.
    if (CatalogEntry(app.vRefNum, app.parID, -1, &pb, name) == noErr) {
      folderSpecOut->vRefNum = app.vRefNum;
      folderSpecOut->parID = pb.dirInfo.ioDrParID;
      std::memcpy(folderSpecOut->name, name, 1 + name[0]);
    }
  }
  return err;
}

OSErr ZUtilityLaunch::LaunchApplicationSpec(const FSSpec* appSpec, SInt32 launchFlags, ProcessSerialNumber* psnOut) {
  if (!appSpec) return paramErr;
  FSSpec spec = *appSpec;
  LaunchParamBlockRec pb;
  std::memset(&pb, 0, sizeof pb);
  pb.launchBlockID = extendedBlock;
  pb.launchEPBLength = extendedBlockLen;
  // -1 selects the default flags; other values go to the launch call as they are.
  pb.launchControlFlags = launchFlags == -1 ? LaunchFlags(kApplicationLaunchDefaultFlags) : LaunchFlags(launchFlags);
  pb.launchAppSpec = &spec;
  OSErr err = LaunchApplication(&pb);
  if (err == noErr && psnOut) *psnOut = pb.launchProcessSN;
  return err;
}

OSErr ZUtilityLaunch::LaunchApplicationByPath(ConstStr255Param pathName, SInt32 launchFlags,
                                              ProcessSerialNumber* psnOut) {
  if (!pathName) return paramErr;
  FSSpec spec;
  if (OSErr err = FSMakeFSSpec(0, 0, pathName, &spec)) return err;
  // A path may name anything: start only an application (a file of type
  // 'APPL' or a bundle) that no other user could have changed.
  bool isFolder = false;
  if (!SafelyPlaced(&spec, &isFolder)) return permErr;
  FInfo finfo;
  // A bundle needs no type test here, since the check above already required it to have an
  // executable.
  if (!isFolder && (FSpGetFInfo(&spec, &finfo) != noErr || finfo.fdType != OSType('APPL'))) return permErr;
  return LaunchApplicationSpec(&spec, launchFlags, psnOut);
}

// The three requests differ only in the event ID. They return at once, and the program goes on
// running until the system acts.
Boolean ZUtilityLaunch::RequestShutDown() { return SendToSystem(kAEShutDown); }
Boolean ZUtilityLaunch::RequestRestart() { return SendToSystem(kAERestart); }
Boolean ZUtilityLaunch::RequestLogOut() { return SendToSystem(kAELogOut); }
