// Navigation Services' calls (Navigation.h): making, running and answering
// the file dialogs, the scripted answers and the remembered folders.
#include "platform/ui/core/Navigation.h"

#include <cstring>
#include <deque>
#include <map>

#include "platform/events/EventLoop.h"
#include "platform/text/CFString.h"
#include "platform/files/Files.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Sound.h"
#include "platform/ui/core/Dialogs.h"
#include "platform/ui/core/NavigationInternal.h"
#include "platform/ui/core/LPeriodical.h"

namespace {

// State shared by every dialog in the process. Whoever answers is decided here: queued entries in
// gScript come first, then a person if gNavFrontEnd is set, and with neither the run ends as
// cancelled.
bool gNavFrontEnd = false;
std::deque<NavScriptedAnswer> gScript;
std::vector<std::string> gLastListing;
// Keyed by the caller's preferenceKey. Key 0 means no key: NavDialogRun and NavRememberBounds
// never store under it.
std::map<UInt32, FSRef> gRemembered;
std::map<UInt32, Rect> gRememberedBounds;
bool gCoercionsInstalled = false;

// 'fsrf' and 'fss ' descriptors name the same items.
OSErr FSRefToFSS(const AEDesc* from, DescType, SRefCon, AEDesc* to) {
  // The size is compared before the copy, so a descriptor of another length fails the coercion
  // instead of half filling `ref`. The catalog call asks for no information bits, only for the
  // FSSpec.
  FSRef ref;
  if (AEGetDescDataSize(from) != Size(sizeof ref) || AEGetDescData(from, &ref, sizeof ref) != noErr)
    return errAECoercionFail;
  FSSpec spec;
  if (FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, &spec, nullptr) != noErr) return errAECoercionFail;
  return AECreateDesc(typeFSS, &spec, sizeof spec, to);
}

// An FSSpec is 2 + 4 + 64 bytes (volume, directory, name), hence the 70. Anything else is refused
// before `spec` is filled.
OSErr FSSToFSRef(const AEDesc* from, DescType, SRefCon, AEDesc* to) {
  FSSpec spec;
  if (AEGetDescDataSize(from) != 70 || AEGetDescData(from, &spec, sizeof spec) != noErr) return errAECoercionFail;
  // The length byte comes from the descriptor's data. The field has room for 63 characters after
  // it, so a larger length would send the file call past the end of `spec`.
  if (spec.name[0] > 63) return errAECoercionFail;
  FSRef ref;
  if (FSpMakeFSRef(&spec, &ref) != noErr) return errAECoercionFail;
  return AECreateDesc(typeFSRef, &ref, sizeof ref, to);
}

// Called from Create, NavCustomControl and NavLoad, so the conversions exist whichever a program
// calls first; the flag makes later calls do nothing.
void InstallCoercions() {
  if (gCoercionsInstalled) return;
  gCoercionsInstalled = true;
  // The first `true` has the handler receive whole descriptors, as FSRefToFSS and FSSToFSRef
  // expect, not a pointer and a size; the second puts it in the system's handler table, not the
  // application's.
  AEInstallCoercionHandler(typeFSRef, typeFSS, NewAECoerceDescUPP(FSRefToFSS), nullptr, true, true);
  AEInstallCoercionHandler(typeFSS, typeFSRef, NewAECoerceDescUPP(FSSToFSRef), nullptr, true, true);
}

// CFRetain must not be given null, and most of the option strings may be absent.
CFStringRef Retained(CFStringRef s) { return s ? static_cast<CFStringRef>(CFRetain(s)) : nullptr; }

// Gives up one reference to each string and clears the field, so a second call on the same options
// does nothing. Use it only on options that own their strings: those Create retained or those
// NavChooseFile made.
void ReleaseStrings(NavDialogCreationOptions& o) {
  for (CFStringRef* s : {&o.clientName, &o.windowTitle, &o.actionButtonLabel, &o.cancelButtonLabel,
                         &o.saveFileName, &o.message}) {
    if (*s) CFRelease(*s);
    *s = nullptr;
  }
  // Create copies this pointer without retaining it, so it is only dropped here, not released.
  o.popupExtension = nullptr;
}

// The type list block, checked against its own length.
OSStatus ReadTypes(NavTypeListHandle list, std::vector<OSType>* types) {
  // No list is not an error: it gives an empty vector, and Create notes the difference from a list
  // with no types in typeListGiven.
  types->clear();
  if (!list) return noErr;
  Handle h = reinterpret_cast<Handle>(list);
  if (!*h) return paramErr;
  const Size size = GetHandleSize(h);
  if (size < 8) return paramErr;
  const NavTypeList* t = *list;
  // The header takes 8 bytes and each type 4, so a count of 3 needs a block of at least 20. A
  // longer block passes, a shorter one or a negative count gives paramErr before any type is read.
  if (t->osTypeCount < 0 || Size(8) + Size(t->osTypeCount) * 4 > size) return paramErr;
  types->assign(t->osType, t->osType + t->osTypeCount);
  return noErr;
}

OSStatus Create(nav::Kind kind, const NavDialogCreationOptions* options, NavTypeListHandle typeList,
                NavEventUPP eventProc, NavPreviewUPP previewProc, NavObjectFilterUPP filterProc, void* clientData,
                NavDialogRef* outDialog) {
  // The result is cleared before anything can fail, so after an error the caller holds null, not
  // an old reference.
  if (!outDialog) return paramErr;
  *outDialog = nullptr;
  InstallCoercions();
  std::vector<OSType> types;
  // Read before the dialog is allocated, so a bad list returns with nothing to free.
  if (OSStatus err = ReadTypes(typeList, &types)) return err;
  auto* d = new OpaqueNavDialog;
  d->kind = kind;
  if (options) {
    // This copies only the string references. The loop below retains each one, so the caller may
    // release its own as soon as Create returns; NavDialogDispose gives these back.
    d->options = *options;
  } else {
    NavGetDefaultDialogCreationOptions(&d->options);
  }
  NavDialogCreationOptions& o = d->options;
  for (CFStringRef* s : {&o.clientName, &o.windowTitle, &o.actionButtonLabel, &o.cancelButtonLabel,
                         &o.saveFileName, &o.message})
    *s = Retained(*s);
  d->types = std::move(types);
  d->typeListGiven = typeList != nullptr;
  d->eventProc = eventProc;
  d->previewProc = previewProc;  // there is no preview area: never called
  d->filterProc = filterProc;
  d->clientData = clientData;
  if (kind == nav::Kind::kPutFile && o.saveFileName) {
    // The length counts UTF-16 units, not characters a reader sees, so saveName is sized to it
    // exactly and has no terminator from the CFString.
    const CFIndex n = CFStringGetLength(o.saveFileName);
    d->saveName.resize(size_t(n));
    CFStringGetCharacters(o.saveFileName, CFRange{0, n}, reinterpret_cast<UniChar*>(d->saveName.data()));
  }
  *outDialog = d;
  return noErr;
}

// Where the run starts: the location given, the key's last folder, or the volumes.
void PlaceStart(OpaqueNavDialog* d) {
  // The volume list is the fallback: a missing start, one whose catalog lookup fails or one that
  // can't be entered all fall through to ListCurrent at the end.
  d->atVolumes = true;
  d->items.clear();
  if (d->kind != nav::Kind::kChooseVolume) {
    FSRef start;
    bool have = false;
    // A location set through NavCustomControl goes before the remembered folder, and hasStart
    // stays set, so it also holds for later runs of the same dialog.
    if (d->hasStart) {
      start = d->start;
      have = true;
    } else if (d->options.preferenceKey != 0) {
      have = NavRememberedFolder(d->options.preferenceKey, &start);
    }
    if (have) {
      FSCatalogInfo c;
      FSRef parent;
      if (FSGetCatalogInfo(&start, kFSCatInfoNodeFlags, &c, nullptr, nullptr, &parent) == noErr) {
        const bool folder = (c.nodeFlags & kFSNodeIsDirectoryMask) != 0;
        // A folder is entered itself; for a file its parent is entered, and the file is then
        // looked up in the new listing and selected. The anchor is set with it so that both name
        // the same row.
        if (folder ? nav::Enter(d, start) : nav::Enter(d, parent)) {
          if (!folder)
            for (size_t i = 0; i < d->items.size(); ++i)
              if (FSCompareFSRefs(&d->items[i].ref, &start) == noErr) {
                d->selected[i] = true;
                d->anchor = int(i);
              }
          return;
        }
      }
    }
  }
  nav::ListCurrent(d);
}

// A scripted answer, checked as a person's choice would be.
nav::Outcome TakeScripted(OpaqueNavDialog* d, const NavScriptedAnswer& a) {
  // An answer that names no items counts as Cancel, whatever its other fields say.
  if (a.cancel || a.items.empty()) return nav::Outcome::kCancel;
  if (d->kind == nav::Kind::kPutFile) {
    // For a save dialog the first item is the destination folder and the name comes separately in
    // saveName; further items are ignored.
    if (!nav::Enter(d, a.items[0])) return nav::Outcome::kCancel;
    bool ok = false;
    d->saveName = nav::ToUTF16(a.saveName, &ok);
    if (!ok) return nav::Outcome::kCancel;
    const nav::Outcome o = nav::Accept(d);
    if (o == nav::Outcome::kAccept) return o;
    // Accept did not finish. If it stopped to ask about replacing, `replace` is the reply to that
    // question; any other reason, or a reply of no, cancels.
    if (!d->confirming || !a.replace) return nav::Outcome::kCancel;
    d->confirming = false;
    d->replacing = true;
    // The choice of a save dialog is the folder, not the file: NavDialogGetReply sends the name
    // beside it.
    d->chosen.assign(1, d->folder);
    return nav::Outcome::kAccept;
  }
  if (a.items.size() > 1 && !d->AllowsMultiple()) return nav::Outcome::kCancel;
  // Show the folder that holds the first item, as a person would see it.
  if (d->kind == nav::Kind::kChooseVolume) {
    d->atVolumes = true;
    nav::ListCurrent(d);
  } else {
    FSRef parent;
    if (FSGetCatalogInfo(&a.items[0], kFSCatInfoNone, nullptr, nullptr, nullptr, &parent) != noErr)
      return nav::Outcome::kCancel;
    FSCatalogInfo c;
    // A volume's root directory is not listed inside a folder, so it is looked for in the volume
    // list instead of in its parent.
    const bool root = FSGetCatalogInfo(&a.items[0], kFSCatInfoNodeID, &c, nullptr, nullptr, nullptr) == noErr &&
                      c.nodeID == fsRtDirID;
    if (root) {
      d->atVolumes = true;
      nav::ListCurrent(d);
    } else if (!nav::Enter(d, parent)) {
      return nav::Outcome::kCancel;
    }
  }
  // Whatever entering the folder selected is dropped, so Accept sees just the scripted items.
  d->selected.assign(d->items.size(), false);
  for (const FSRef& want : a.items) {
    bool found = false;
    for (size_t i = 0; i < d->items.size(); ++i)
      if (FSCompareFSRefs(&d->items[i].ref, &want) == noErr) {
        d->selected[i] = true;
        d->anchor = int(i);
        found = true;
      }
    // Each item must show in the one listing. With two items in different folders, only the first
    // one's folder is listed, the second is not found and the whole answer cancels.
    if (!found) return nav::Outcome::kCancel;
  }
  // A folder chosen in a get-file dialog would be opened, not answered.
  if (d->kind == nav::Kind::kGetFile)
    for (size_t i = 0; i < d->items.size(); ++i)
      if (d->selected[i] && d->items[i].folder) return nav::Outcome::kCancel;
  const nav::Outcome o = nav::Accept(d);
  // Nobody is there to go on after a partial outcome, so all but acceptance ends as Cancel.
  return o == nav::Outcome::kAccept ? o : nav::Outcome::kCancel;
}

}  // namespace

namespace nav {

// The record lives only for the length of the call, zeroed so that unused fields read as null. It
// carries the dialog as context, through which the callback may call NavCustomControl, and the
// action as it stands now, so callers set d->action before notifying.
void Notify(OpaqueNavDialog* d, NavEventCallbackMessage message, EventRecord* event) {
  if (!d->eventProc) return;
  NavCBRec rec;
  std::memset(&rec, 0, sizeof rec);
  rec.version = 0;
  rec.context = d;
  rec.window = d->window;
  rec.eventData.eventDataParms.event = event;
  rec.userAction = d->action;
  d->eventProc(message, &rec, d->clientData);
}

}  // namespace nav

// A UPP here is the plain procedure pointer, so making one allocates nothing and the dispose calls
// have nothing to free.
NavEventUPP NewNavEventUPP(NavEventProcPtr proc) { return proc; }
NavPreviewUPP NewNavPreviewUPP(NavPreviewProcPtr proc) { return proc; }
NavObjectFilterUPP NewNavObjectFilterUPP(NavObjectFilterProcPtr proc) { return proc; }
void DisposeNavEventUPP(NavEventUPP) {}
void DisposeNavPreviewUPP(NavPreviewUPP) {}
void DisposeNavObjectFilterUPP(NavObjectFilterUPP) {}

OSStatus NavGetDefaultDialogCreationOptions(NavDialogCreationOptions* o) {
  if (!o) return paramErr;
  // Overwrites the structure without releasing anything, so it must not be given options that
  // still own strings.
  std::memset(o, 0, sizeof *o);
  o->version = kNavDialogCreationOptionsVersion;
  o->optionFlags = kNavDefaultNavDlogOptions;
  o->location = Point{-1, -1};
  o->modality = kWindowModalityAppModal;
  return noErr;
}

OSStatus NavCreateGetFileDialog(const NavDialogCreationOptions* o, NavTypeListHandle typeList, NavEventUPP e,
                                NavPreviewUPP p, NavObjectFilterUPP f, void* ud, NavDialogRef* out) {
  return Create(nav::Kind::kGetFile, o, typeList, e, p, f, ud, out);
}

OSStatus NavCreatePutFileDialog(const NavDialogCreationOptions* o, OSType fileType, OSType creator, NavEventUPP e,
                                void* ud, NavDialogRef* out) {
  // Create has no parameters for the type and creator, so they are stored once it succeeds; on
  // failure *out is null and must not be touched.
  const OSStatus err = Create(nav::Kind::kPutFile, o, nullptr, e, nullptr, nullptr, ud, out);
  if (err == noErr) {
    (*out)->fileType = fileType;
    (*out)->creator = creator;
  }
  return err;
}

OSStatus NavCreateChooseFolderDialog(const NavDialogCreationOptions* o, NavEventUPP e, NavObjectFilterUPP f,
                                     void* ud, NavDialogRef* out) {
  return Create(nav::Kind::kChooseFolder, o, nullptr, e, nullptr, f, ud, out);
}

OSStatus NavCreateChooseVolumeDialog(const NavDialogCreationOptions* o, NavEventUPP e, NavObjectFilterUPP f,
                                     void* ud, NavDialogRef* out) {
  return Create(nav::Kind::kChooseVolume, o, nullptr, e, nullptr, f, ud, out);
}

OSStatus NavCreateChooseObjectDialog(const NavDialogCreationOptions* o, NavEventUPP e, NavPreviewUPP p,
                                     NavObjectFilterUPP f, void* ud, NavDialogRef* out) {
  return Create(nav::Kind::kChooseObject, o, nullptr, e, p, f, ud, out);
}

OSStatus NavDialogRun(NavDialogRef d) {
  if (!d) return paramErr;
  // A callback that runs the same dialog again gets paramErr. The reset below clears what an
  // earlier run left, so a dialog can be run more than once.
  if (d->running) return paramErr;
  d->running = true;
  d->action = kNavUserActionNone;
  d->chosen.clear();
  d->replacing = false;
  d->confirming = false;
  nav::Outcome outcome = nav::Outcome::kNone;
  if (!nav::OpenWindow(d)) {
    outcome = nav::Outcome::kCancel;
  } else {
    // Sent before PlaceStart, so that a location the callback sets now decides where the run
    // starts.
    nav::Notify(d, kNavCBStart);
    PlaceStart(d);
    nav::Redraw(d);
  }
  while (outcome == nav::Outcome::kNone) {
    if (!gScript.empty()) {
      // Copied before the pop, which destroys the queue's entry. One answer ends the run, so two
      // queued answers serve two dialogs in the order pushed.
      const NavScriptedAnswer a = gScript.front();
      gScript.pop_front();
      outcome = TakeScripted(d, a);
      break;
    }
    if (IsAnswererGone()) {  // the terminal went: it ends as Cancel would end it
      outcome = nav::Outcome::kCancel;
      break;
    }
    EventRecord e{};
    // Its null events are the program's idle time: they come when a
    // periodical of the program is due.
    if (!WaitNextEvent(everyEvent, &e, gNavFrontEnd ? LPeriodical::SleepUntilDue(30) : 0, nullptr)) {
      nav::Notify(d, kNavCBEvent, &e);  // idle time for the caller
      // The queue is looked at again because the callback just notified may have pushed an answer;
      // the next pass then takes it.
      if (!gNavFrontEnd && gScript.empty()) outcome = nav::Outcome::kCancel;  // nobody to answer
      continue;
    }
    outcome = nav::HandleEvent(d, e);
    // Overrides even an accepted outcome, since the window is gone.
    if (!IsValidWindowPtr(d->window)) outcome = nav::Outcome::kCancel;  // closed under us
  }
  // Taken for accepted and cancelled runs alike, while the dialog still has its items.
  gLastListing.clear();
  for (const nav::Item& item : d->items) gLastListing.push_back(item.name);
  if (outcome == nav::Outcome::kAccept) {
    d->action = d->kind == nav::Kind::kPutFile  ? kNavUserActionSaveAs
                : d->kind == nav::Kind::kGetFile ? kNavUserActionOpen
                                                 : kNavUserActionChoose;
    // Action and choice are in place by now, so the callback can already fetch the reply with
    // NavDialogGetReply.
    nav::Notify(d, kNavCBAccept);
    // In the volume list there is no current folder to remember, so the key keeps its earlier one.
    if (d->options.preferenceKey != 0 && !d->atVolumes) gRemembered[d->options.preferenceKey] = d->folder;
  } else {
    d->action = kNavUserActionCancel;
    d->chosen.clear();
    nav::Notify(d, kNavCBCancel);
  }
  nav::Notify(d, kNavCBUserAction);
  nav::Notify(d, kNavCBTerminate);
  nav::CloseWindow(d);
  // Cleared last: until the closing notifications are done, NavDialogDispose ignores the dialog,
  // so a callback can't delete it while this function still uses it.
  d->running = false;
  return noErr;
}

NavUserAction NavDialogGetUserAction(NavDialogRef d) { return d ? d->action : kNavUserActionNone; }

OSStatus NavDialogGetReply(NavDialogRef d, NavReplyRecord* reply) {
  if (!d || !reply) return paramErr;
  // Clears the record without disposing of its contents, so pass one that is new or went through
  // NavDisposeReply. Each successful call makes fresh copies, which the caller owns and gives back
  // with NavDisposeReply.
  std::memset(reply, 0, sizeof *reply);
  reply->version = kNavReplyRecordVersion;
  AEInitializeDesc(&reply->selection);
  if (d->action == kNavUserActionCancel || d->action == kNavUserActionNone || d->chosen.empty())
    return userCanceledErr;
  OSErr err = AECreateList(nullptr, 0, false, &reply->selection);
  // Apple event lists count from 1, so chosen[0] becomes item 1. The loop stops at the first
  // error.
  for (size_t i = 0; err == noErr && i < d->chosen.size(); ++i)
    err = AEPutPtr(&reply->selection, long(i + 1), typeFSRef, &d->chosen[i], sizeof(FSRef));
  if (err == noErr && d->kind == nav::Kind::kPutFile) {
    reply->saveFileName = CFStringCreateWithCharacters(
        nullptr, reinterpret_cast<const UniChar*>(d->saveName.data()), CFIndex(d->saveName.size()));
    if (!reply->saveFileName) err = memFullErr;
    reply->replacing = d->replacing;
  }
  if (err != noErr) {
    // Drops the part of the list and the name already made, so a failed call leaves the caller
    // nothing to release.
    NavDisposeReply(reply);
    reply->version = kNavReplyRecordVersion;
    return err;
  }
  // Set last, so a record marked valid is complete.
  reply->validRecord = true;
  return noErr;
}

// Does nothing for null or while the dialog runs; call it after NavDialogRun has returned. Replies
// already fetched stay good, as they hold their own copies.
void NavDialogDispose(NavDialogRef d) {
  if (!d || d->running) return;
  nav::CloseWindow(d);
  ReleaseStrings(d->options);
  delete d;
}

// Each field is emptied as it is released, so disposing of the same reply twice does no harm.
OSErr NavDisposeReply(NavReplyRecord* reply) {
  if (!reply) return paramErr;
  AEDisposeDesc(&reply->selection);
  if (reply->saveFileName) CFRelease(reply->saveFileName);
  reply->saveFileName = nullptr;
  if (reply->fileTranslation) DisposeHandle(reply->fileTranslation);
  reply->fileTranslation = nullptr;
  reply->validRecord = false;
  return noErr;
}

WindowRef NavDialogGetWindow(NavDialogRef d) { return d ? d->window : nullptr; }

OSErr NavCustomControl(NavContext d, NavCustomControlMessage selector, void* parms) {
  if (!d) return paramErr;
  if (selector != kNavCtlSetLocation) return paramErr;
  const AEDesc* where = static_cast<const AEDesc*>(parms);
  if (!where) return paramErr;
  InstallCoercions();
  AEDesc ref;
  AEInitializeDesc(&ref);
  // Either way `ref` is a separate descriptor owned here, and the caller keeps `where`. An FSSpec
  // gets through by the coercion installed above.
  OSErr err = where->descriptorType == typeFSRef ? AEDuplicateDesc(where, &ref) : AECoerceDesc(where, typeFSRef, &ref);
  if (err != noErr) return err;
  FSRef start;
  err = AEGetDescDataSize(&ref) == Size(sizeof start) ? AEGetDescData(&ref, &start, sizeof start) : OSErr(paramErr);
  AEDisposeDesc(&ref);
  if (err != noErr) return err;
  // Stored only after every check, so a bad location leaves the earlier start as it was.
  d->start = start;
  d->hasStart = true;
  if (d->running) {  // move there now
    PlaceStart(d);
    nav::Redraw(d);
  }
  return noErr;
}

OSErr NavLoad() {
  InstallCoercions();
  return noErr;
}
OSErr NavUnload() { return noErr; }

OSErr NavGetDefaultDialogOptions(NavDialogOptions* o) {
  if (!o) return paramErr;
  std::memset(o, 0, sizeof *o);
  o->version = 0;
  o->dialogOptionFlags = kNavDefaultNavDlogOptions;
  o->location = Point{-1, -1};
  return noErr;
}

OSErr NavChooseFile(AEDesc* defaultLocation, NavReplyRecord* reply, NavDialogOptions* dialogOptions,
                    NavEventUPP eventProc, NavPreviewUPP previewProc, NavObjectFilterUPP filterProc,
                    NavTypeListHandle typeList, void* callBackUD) {
  // The reply is made empty but valid to dispose of before anything can fail, so the caller may
  // call NavDisposeReply after any error below.
  if (!reply) return paramErr;
  std::memset(reply, 0, sizeof *reply);
  reply->version = kNavReplyRecordVersion;
  AEInitializeDesc(&reply->selection);
  NavDialogCreationOptions o;
  NavGetDefaultDialogCreationOptions(&o);
  if (dialogOptions) {
    // Checked before any string is made, so this return has nothing to release.
    if (dialogOptions->version != 0) return paramErr;
    o.optionFlags = dialogOptions->dialogOptionFlags;
    o.location = dialogOptions->location;
    o.preferenceKey = dialogOptions->preferenceKey;
    // An empty Pascal string becomes null, which the options take as not given, not as a label
    // with no text.
    auto make = [](const Str255 s) -> CFStringRef {
      return s[0] ? CFStringCreateWithPascalString(nullptr, s, kCFStringEncodingMacRoman) : nullptr;
    };
    o.clientName = make(dialogOptions->clientName);
    o.windowTitle = make(dialogOptions->windowTitle);
    o.actionButtonLabel = make(dialogOptions->actionButtonLabel);
    o.cancelButtonLabel = make(dialogOptions->cancelButtonLabel);
    o.message = make(dialogOptions->message);
  }
  NavDialogRef d = nullptr;
  OSStatus err = NavCreateGetFileDialog(&o, typeList, eventProc, previewProc, filterProc, callBackUD, &d);
  ReleaseStrings(o);  // the dialog holds its own
  if (err != noErr) return OSErr(err);
  // The result is not looked at: when the location can't be used, the run starts from the
  // remembered folder or the volumes.
  if (defaultLocation && defaultLocation->descriptorType != typeNull)
    NavCustomControl(d, kNavCtlSetLocation, defaultLocation);
  // Cancelling is no error of the run itself; NavDialogGetReply reports it as userCanceledErr,
  // which becomes this function's result.
  NavDialogRun(d);
  err = NavDialogGetReply(d, reply);
  NavDialogDispose(d);
  return OSErr(err);
}

// Answers wait in order until a run takes them, also one already in its loop. Those left over stay
// for later dialogs until cleared.
void NavPushScriptedAnswer(const NavScriptedAnswer& answer) { gScript.push_back(answer); }
void NavClearScriptedAnswers() { gScript.clear(); }
void SetNavigationFrontEnd(bool present) { gNavFrontEnd = present; }
std::vector<std::string> NavLastListing() { return gLastListing; }

// Lets a name be tested without a dialog: it is copied out as UTF-16 units, the form
// nav::CheckName takes.
OSErr NavCheckSaveName(const FSRef* folder, CFStringRef name) {
  if (!folder || !name) return paramErr;
  const CFIndex n = CFStringGetLength(name);
  std::u16string units(size_t(n), u'\0');
  CFStringGetCharacters(name, CFRange{0, n}, reinterpret_cast<UniChar*>(units.data()));
  return nav::CheckName(*folder, units);
}

// Leaves *folder untouched when it answers false, so the caller must look at the result first.
bool NavRememberedFolder(UInt32 key, FSRef* folder) {
  auto it = gRemembered.find(key);
  if (it == gRemembered.end() || !folder) return false;
  *folder = it->second;
  return true;
}

bool NavRememberedBounds(UInt32 key, Rect* bounds) {
  auto it = gRememberedBounds.find(key);
  if (key == 0 || it == gRememberedBounds.end() || !bounds) return false;
  *bounds = it->second;
  return true;
}

void NavRememberBounds(UInt32 key, const Rect& bounds) {
  if (key != 0) gRememberedBounds[key] = bounds;
}

// Forgets the window bounds along with the folders, for every key.
void NavForgetRememberedFolders() {
  gRemembered.clear();
  gRememberedBounds.clear();
}
