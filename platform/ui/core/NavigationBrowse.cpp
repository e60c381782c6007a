// Browsing the File Manager for the file dialogs: listing a folder or the
// volumes, asking the caller's filter, and the rules of names.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files/Files.h"
#include "platform/text/UTFConversion.h"
#include "platform/toolbox/PlatformRoot.h"
#include "platform/ui/core/NavigationInternal.h"

namespace nav {

namespace {

// Shared by the single lookups of volume roots and the bulk folder scan, so Describe finds the
// same fields filled either way. A field newly read in Describe or Offered must have its bit added
// here, or it would be read without having been requested.
constexpr FSCatalogInfoBitmap kListInfo = kFSCatInfoNodeFlags | kFSCatInfoVolume | kFSCatInfoParentDirID |
                                          kFSCatInfoNodeID | kFSCatInfoCreateDate | kFSCatInfoContentMod |
                                          kFSCatInfoFinderInfo | kFSCatInfoFinderXInfo | kFSCatInfoValence |
                                          kFSCatInfoDataSizes | kFSCatInfoRsrcSizes;

UInt32 Seconds(const UTCDateTime& t) { return t.lowSeconds; }

// Saturates instead of wrapping: a 5 GiB fork (5,368,709,120 bytes) is reported as 4,294,967,295,
// where a plain cast would give 1,073,741,824.
UInt32 Clamp32(UInt64 v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : UInt32(v); }

// Turns catalog information into the record the filter sees. The node's directory flag picks which
// arm of the union is filled, so a reader must test isFolder before touching fileAndFolder. The
// initial clearing leaves the members not set here at zero.
void Describe(const FSCatalogInfo& c, bool root, NavFileOrFolderInfo* info) {
  std::memset(info, 0, sizeof *info);
  info->version = 0;
  info->isFolder = (c.nodeFlags & kFSNodeIsDirectoryMask) != 0;
  info->creationDate = Seconds(c.createDate);
  info->modificationDate = Seconds(c.contentModDate);
  if (info->isFolder) {
    DInfo d;
    UnpackDInfo(c.finderInfo, &d);
    info->visible = (d.frFlags & kIsInvisible) == 0;
    auto& f = info->fileAndFolder.folderInfo;
    f.mounted = root;
    f.readable = true;
    f.writeable = (c.nodeFlags & kFSNodeLockedMask) == 0;
    f.numberOfFiles = c.valence;
    f.finderDInfo = d;
    UnpackDXInfo(c.extFinderInfo, &f.finderDXInfo);
  } else {
    auto& f = info->fileAndFolder.fileInfo;
    UnpackFInfo(c.finderInfo, &f.finderInfo);
    UnpackFXInfo(c.extFinderInfo, &f.finderXInfo);
    info->visible = (f.finderInfo.fdFlags & kIsInvisible) == 0;
    f.locked = (c.nodeFlags & kFSNodeLockedMask) != 0;
    f.resourceOpen = (c.nodeFlags & kFSNodeResOpenMask) != 0;
    f.dataOpen = (c.nodeFlags & kFSNodeDataOpenMask) != 0;
    f.dataSize = Clamp32(c.dataLogicalSize);
    f.resourceSize = Clamp32(c.rsrcLogicalSize);
  }
}

// Whether the dialog offers the item: its kind, the type list, visibility,
// then the caller's filter.
bool Offered(OpaqueNavDialog* d, const FSRef& ref, const FSCatalogInfo& c, bool root) {
  NavFileOrFolderInfo info;
  Describe(c, root, &info);
  // In a choose-volume dialog only roots pass, so a folder listed there comes out empty.
  if (d->kind == Kind::kChooseVolume && !root) return false;
  if (d->kind == Kind::kChooseFolder && !info.isFolder) return false;
  // Folders skip the type test so that the user can still browse through them. A type list that
  // was given but holds no types hides every file; only the absence of a list lets all types
  // through.
  if (!info.isFolder && d->kind == Kind::kGetFile && d->typeListGiven &&
      std::find(d->types.begin(), d->types.end(), info.fileAndFolder.fileInfo.finderInfo.fdType) == d->types.end())
    return false;
  // A volume's root is listed even when its Finder flags say invisible, so a volume cannot vanish
  // from the top level for that reason.
  if (!info.visible && !root && (d->options.optionFlags & kNavAllowInvisibleFiles) == 0) return false;
  if (!d->filterProc) return true;
  // The caller's filter runs last, only on items that passed the dialog's own rules. The
  // descriptor lives just for this call and is disposed whatever the filter answers.
  AEDesc desc;
  AEInitializeDesc(&desc);
  if (AECreateDesc(typeFSRef, &ref, sizeof ref, &desc) != noErr) return false;
  const bool shown = d->filterProc(&desc, &info, d->clientData, kNavFilteringBrowserList);
  AEDisposeDesc(&desc);
  return shown;
}

// Under a private platform root the dialogs show only what lies in it: its
// folder stands for the system volume, and of the other volumes those
// mounted inside it; nothing of the host's own file systems.
struct Confinement {
  bool confined = false;
  bool found = false;  // the root's folder could be reached
  FSRef top{};         // the root's folder
  std::string path;    // its path as the File Manager gives it
};

// An empty result stands for failure, which Within treats as outside a confined root.
std::string PathOf(const FSRef& ref) {
  std::vector<UInt8> buffer(4096);
  if (FSRefMakePath(&ref, buffer.data(), UInt32(buffer.size())) != noErr) return std::string();
  return std::string(reinterpret_cast<const char*>(buffer.data()));
}

// Worked out afresh by each caller, with nothing cached. There are three results: no private root
// (confined false), root reached (both flags true), and root unreachable (confined true, found
// false). In the last case Within refuses every path instead of falling back to the whole host.
Confinement Confine() {
  Confinement c;
  if (PlatformRoot().empty()) return c;
  c.confined = true;
  const std::string root = PlatformPath("/");
  Boolean folder = false;
  if (FSPathMakeRef(reinterpret_cast<const UInt8*>(root.c_str()), &c.top, &folder) != noErr || !folder) return c;
  c.path = PathOf(c.top);
  c.found = !c.path.empty();
  while (c.path.size() > 1 && c.path.back() == '/') c.path.pop_back();
  return c;
}

// The character after the prefix must be a slash or the end. With the root at "/tmp/root",
// "/tmp/root" and "/tmp/root/a" are inside, while "/tmp/rootling" is not.
bool Within(const Confinement& c, const std::string& path) {
  if (!c.confined) return true;
  if (!c.found || path.empty()) return false;
  // The general test below would fail for this root: for "/usr" it would look for a slash at index
  // 1 and find 'u'.
  if (c.path == "/") return path[0] == '/';
  return path.compare(0, c.path.size(), c.path) == 0 && (path.size() == c.path.size() || path[c.path.size()] == '/');
}

bool ListVolumes(OpaqueNavDialog* d) {
  const Confinement confinement = Confine();
  // Volume indexes start at 1, and the first failing lookup ends the list. A volume that is merely
  // skipped uses continue, so later ones are still reached.
  for (ItemCount index = 1;; ++index) {
    FSVolumeRefNum vRefNum = 0;
    HFSUniStr255 name;
    FSRef root;
    if (FSGetVolumeInfo(0, index, &vRefNum, kFSVolInfoNone, nullptr, &name, &root) != noErr) break;
    if (confinement.confined && !Within(confinement, PathOf(root))) {
      // The volume that holds the root's folder is shown as that folder.
      FSCatalogInfo top;
      if (!confinement.found ||
          FSGetCatalogInfo(&confinement.top, kFSCatInfoVolume, &top, nullptr, nullptr, nullptr) != noErr ||
          top.volume != vRefNum)
        continue;
      // Only the reference is replaced; the name fetched above stays, so the row shows the
      // volume's name but opens the private root's folder.
      root = confinement.top;
    }
    FSCatalogInfo c;
    if (FSGetCatalogInfo(&root, kListInfo, &c, nullptr, nullptr, nullptr) != noErr) continue;
    if (!Offered(d, root, c, true)) continue;
    d->items.push_back(Item{root, ToUTF8(name.unicode, std::min<size_t>(name.length, 255)), true, true});
  }
  return true;
}

bool ListFolder(OpaqueNavDialog* d) {
  FSIterator it = nullptr;
  if (FSOpenIterator(&d->folder, kFSIterateFlat, &it) != noErr) return false;
  constexpr ItemCount kChunk = 64;
  std::vector<FSCatalogInfo> infos(kChunk);
  std::vector<FSRef> refs(kChunk);
  std::vector<HFSUniStr255> names(kChunk);
  bool ok = true;
  for (;;) {
    ItemCount got = 0;
    const OSErr err = FSGetCatalogInfoBulk(it, kChunk, &got, nullptr, kListInfo, infos.data(), refs.data(), nullptr,
                                           names.data());
    // The end-of-items code is not a failure: the same call may also have delivered the last
    // items, so they are added before the loop ends below.
    if (err != noErr && err != errFSNoMoreItems) {
      ok = false;
      break;
    }
    for (ItemCount i = 0; i < std::min(got, kChunk); ++i) {
      if (!Offered(d, refs[i], infos[i], false)) continue;
      const bool folder = (infos[i].nodeFlags & kFSNodeIsDirectoryMask) != 0;
      d->items.push_back(Item{refs[i], ToUTF8(names[i].unicode, std::min<size_t>(names[i].length, 255)), folder,
                              false});
    }
    // Stopping on an empty batch as well keeps a call that succeeds without delivering anything
    // from looping forever.
    if (err == errFSNoMoreItems || got == 0) break;
  }
  // Both the normal end and a read error leave by break, so the iterator is closed either way.
  // Rows gathered before an error are dropped by ListCurrent.
  FSCloseIterator(it);
  return ok;
}

// A volume's root, or the folder of a private platform root.
bool IsRoot(const FSRef& ref, const Confinement& confinement) {
  // The private root's folder usually has an ordinary node ID, so it must be recognised by
  // comparing references before the node ID test.
  if (confinement.found && FSCompareFSRefs(&ref, &confinement.top) == noErr) return true;
  FSCatalogInfo c;
  return FSGetCatalogInfo(&ref, kFSCatInfoNodeID, &c, nullptr, nullptr, nullptr) == noErr && c.nodeID == fsRtDirID;
}

}  // namespace

// In the fallback every non-ASCII unit becomes '?', not just the faulty one. The result is for
// display; items are identified by their FSRef, so an altered name does no harm to browsing.
std::string ToUTF8(const UniChar* units, size_t count) {
  std::string out;
  if (!EncodeUTF16ToUTF8(std::u16string_view(reinterpret_cast<const char16_t*>(units), count), &out)) {
    out.clear();  // a lone surrogate: show the name with replacement marks
    for (size_t i = 0; i < count; ++i) out += units[i] < 0x80 ? char(units[i]) : '?';
  }
  return out;
}

std::u16string ToUTF16(const std::string& utf8, bool* ok) {
  std::u16string out;
  *ok = DecodeUTF8ToUTF16(utf8, &out);
  return out;
}

bool ListCurrent(OpaqueNavDialog* d) {
  d->items.clear();
  d->anchor = -1;
  d->top = 0;
  const bool ok = d->atVolumes ? ListVolumes(d) : ListFolder(d);
  if (!ok) d->items.clear();
  // Keeps selected parallel to items, one flag per row, which code indexing both relies on.
  d->selected.assign(d->items.size(), false);
  return ok;
}

// The confinement and directory tests come before any state changes. When listing fails, the old
// location is put back and listed again, which asks the filter once more and leaves no row
// selected. The event procedure hears of a new location only after success.
bool Enter(OpaqueNavDialog* d, const FSRef& folder) {
  const Confinement confinement = Confine();
  if (confinement.confined && !Within(confinement, PathOf(folder))) return false;
  FSCatalogInfo c;
  if (FSGetCatalogInfo(&folder, kFSCatInfoNodeFlags, &c, nullptr, nullptr, nullptr) != noErr ||
      (c.nodeFlags & kFSNodeIsDirectoryMask) == 0)
    return false;
  const bool wasAtVolumes = d->atVolumes;
  const FSRef was = d->folder;
  d->atVolumes = false;
  d->folder = folder;
  if (!ListCurrent(d)) {  // unreadable: stay where we were
    d->atVolumes = wasAtVolumes;
    d->folder = was;
    ListCurrent(d);
    return false;
  }
  Notify(d, kNavCBNewLocation);
  return true;
}

// Goes to the volume list from a root, and also when the parent cannot be looked up. Otherwise it
// enters the parent and selects the folder just left, so that keys continue from there; if the
// filter hides that folder, nothing is selected.
void Up(OpaqueNavDialog* d) {
  if (d->atVolumes) return;
  FSRef parent;
  if (IsRoot(d->folder, Confine()) ||
      FSGetCatalogInfo(&d->folder, kFSCatInfoNone, nullptr, nullptr, nullptr, &parent) != noErr) {
    d->atVolumes = true;
    ListCurrent(d);
    Notify(d, kNavCBNewLocation);
    return;
  }
  // Copied first because Enter overwrites d->folder.
  const FSRef child = d->folder;
  if (!Enter(d, parent)) return;
  for (size_t i = 0; i < d->items.size(); ++i)
    if (FSCompareFSRefs(&d->items[i].ref, &child) == noErr) {
      d->selected[i] = true;
      d->anchor = int(i);
    }
}

bool StillThere(const Item& item) {
  FSCatalogInfo c;
  if (FSGetCatalogInfo(&item.ref, kFSCatInfoNodeFlags, &c, nullptr, nullptr, nullptr) != noErr) return false;
  return ((c.nodeFlags & kFSNodeIsDirectoryMask) != 0) == item.folder;
}

std::string FolderPath(const OpaqueNavDialog* d) {
  if (d->atVolumes) return "";
  std::vector<std::string> parts;
  const Confinement confinement = Confine();
  FSRef ref = d->folder;
  for (int depth = 0; depth < 256; ++depth) {  // a bound against a damaged parent chain
    HFSUniStr255 name;
    FSCatalogInfo c;
    FSRef parent;
    if (FSGetCatalogInfo(&ref, kFSCatInfoNodeID | kFSCatInfoVolume, &c, &name, nullptr, &parent) != noErr) break;
    // Climbing stops here, so the display path never names folders above the private root. A real
    // volume root takes the ordinary branch below, since its catalog name already serves.
    if (IsRoot(ref, confinement) && c.nodeID != fsRtDirID) {
      // The folder of a private platform root, by its volume's name.
      FSGetVolumeInfo(c.volume, 0, nullptr, kFSVolInfoNone, nullptr, &name, nullptr);
      parts.push_back(ToUTF8(name.unicode, std::min<size_t>(name.length, 255)));
      break;
    }
    parts.push_back(ToUTF8(name.unicode, std::min<size_t>(name.length, 255)));
    if (c.nodeID == fsRtDirID) break;
    ref = parent;
  }
  std::string path;
  // The parts were gathered from the innermost outwards, so they are joined backwards: "Sub",
  // "Folder", "Volume" gives "Volume:Folder:Sub".
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) path += (path.empty() ? "" : ":") + *it;
  return path;
}

// Folder errors are reported ahead of name errors, because the volume's format decides which name
// rules apply.
OSErr CheckName(const FSRef& folder, const std::u16string& name) {
  FSCatalogInfo c;
  OSErr err = FSGetCatalogInfo(&folder, kFSCatInfoVolume | kFSCatInfoNodeFlags, &c, nullptr, nullptr, nullptr);
  if (err != noErr) return err;
  if ((c.nodeFlags & kFSNodeIsDirectoryMask) == 0) return dirNFErr;
  FSVolumeInfo v;
  err = FSGetVolumeInfo(c.volume, 0, nullptr, kFSVolInfoFSInfo, &v, nullptr, nullptr);
  if (err != noErr) return err;
  if (name.empty()) return bdNamErr;
  const bool host = v.filesystemID == kHostFileSystemID;
  for (char16_t u : name)
    if (u == 0 || u == '/' || (!host && u == ':')) return bdNamErr;
  if (host && (name == u"." || name == u"..")) return bdNamErr;
  std::string utf8;
  if (!EncodeUTF16ToUTF8(name, &utf8)) return bdNamErr;  // a lone surrogate names nothing
  // The host limit counts bytes, not characters: 128 letters "é" take 256 bytes and are refused.
  if (host) return utf8.size() > 255 ? OSErr(errFSNameTooLong) : OSErr(noErr);
  if (v.signature == kHFSSigWord) {
    // HFS keeps at most 31 characters of the volume's 8-bit script.
    CFStringRef s = CFStringCreateWithUTF8(utf8);
    Str255 roman;
    // Conversion also fails for a character Mac OS Roman lacks, which gives bdNamErr instead of
    // the length error.
    const bool fits = s && CFStringGetPascalString(s, roman, sizeof roman, kCFStringEncodingMacRoman);
    if (s) CFRelease(s);
    if (!fits) return bdNamErr;
    // The first byte of a Pascal string is its length, so 31 characters pass and 32 are too long.
    return roman[0] > 31 ? OSErr(errFSNameTooLong) : OSErr(noErr);
  }
  return name.size() > 255 ? OSErr(errFSNameTooLong) : OSErr(noErr);
}

}  // namespace nav
