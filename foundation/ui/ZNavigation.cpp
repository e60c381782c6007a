// The dialog object's options, location, reply and callbacks (ZNavigation.h).
#include "foundation/ui/ZNavigation.h"

#include <cstring>
#include <new>

#include "foundation/MemoryUtilities.h"
#include "platform/resources/TextResources.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/core/Windows.h"

namespace {

// While this is null, EventCallback passes every message on to HandleEvent.
UpdateEventCallback gUpdateEventCallback = nullptr;

}  // namespace

NavEventUPP ZNavigation::sEventUPP = nullptr;

UpdateEventCallback SetUpdateEventCallback(UpdateEventCallback callback) {
  const UpdateEventCallback previous = gUpdateEventCallback;
  gUpdateEventCallback = callback;
  return previous;
}

UpdateEventCallback GetUpdateEventCallback() { return gUpdateEventCallback; }

void NavEventTrampoline(NavEventCallbackMessage selector, NavCBRecPtr parms, void* userData) {
  if (userData) static_cast<ZNavigation*>(userData)->EventCallback(selector, parms);
}

// An object that is not a ZNavigationGet, or null user data, makes the cast answer null, and the
// item is then shown.
Boolean NavFilterTrampoline(AEDesc* item, void* info, void* userData, NavFilterModes mode) {
  ZNavigationGet* get = dynamic_cast<ZNavigationGet*>(static_cast<ZNavigation*>(userData));
  return get ? get->Filter(item, static_cast<const NavFileOrFolderInfo*>(info), mode) : Boolean(true);
}

Boolean NavPreviewTrampoline(NavCBRecPtr parms, void* userData) {
  ZNavigationGet* get = dynamic_cast<ZNavigationGet*>(static_cast<ZNavigation*>(userData));
  return get ? get->Preview(parms) : Boolean(false);
}

// Converts one character per pass and appends its bytes to `out`, whose first byte is the running
// length. The result is therefore a valid Pascal string after every pass, wherever the loop stops.
void CFStringToPascalInAppEncoding(CFStringRef string, Str255 out) {
  out[0] = 0;
  if (!string) return;
  const CFIndex n = CFStringGetLength(string);
  CFIndex i = 0;
  while (i < n && out[0] < 255) {
    UniChar units[2];
    CFStringGetCharacters(string, CFRange{i, 1}, units);
    CFIndex take = 1;
    // A high surrogate takes the next unit along, so that a pair is converted as one character and
    // i moves on by 2. As the last unit of the string it goes alone.
    if (units[0] >= 0xD800 && units[0] < 0xDC00 && i + 1 < n) {
      CFStringGetCharacters(string, CFRange{i + 1, 1}, units + 1);
      take = 2;
    }
    // One character at a time: the conversion stops before the first one
    // the encoding lacks.
    CFStringRef one = CFStringCreateWithCharacters(nullptr, units, take);
    Str255 bytes;
    const bool ok = one && CFStringGetPascalString(one, bytes, sizeof bytes, kCFStringEncodingMacRoman);
    if (one) CFRelease(one);
    // Keeps what was converted so far: if the third character of a string has no Mac OS Roman
    // form, the result is the first two, with length 2. A character whose bytes would pass 255 is
    // left out whole.
    if (!ok || out[0] + bytes[0] > 255) break;
    // The new bytes go behind the old ones: with 2 bytes stored, the next lands in out[3] and the
    // length becomes 3.
    std::memcpy(out + 1 + out[0], bytes + 1, bytes[0]);
    out[0] = UInt8(out[0] + bytes[0]);
    i += take;
  }
}

void ReplaceRetainedCFString(CFStringRef* field, CFStringRef string) {
  if (!field || *field == string) return;
  // The new string is retained before the old one is released, so that the release cannot take
  // away the last hold on it.
  if (string) CFRetain(string);
  if (*field) CFRelease(*field);
  *field = string;
}

void SetCFStringFromPascal(CFStringRef* field, ConstStr255Param text) {
  if (!field) return;
  CFStringRef made = nullptr;
  // Null text is treated as empty text: `made` stays null and the field is cleared.
  if (text && text[0] > 0) {
    made = CFStringCreateWithPascalString(nullptr, text, kCFStringEncodingMacRoman);
    if (!made) return;  // no memory: the field stays as it was
  }
  ReplaceRetainedCFString(field, made);
  // Gives back the reference from the creation; the field keeps the one ReplaceRetainedCFString
  // took.
  if (made) CFRelease(made);
}

ZNavigation::ZNavigation(UInt32 preferenceKey) {
  // The descriptor has to be a null one from the start: RunDialog reads its type, and the setters
  // and the destructor dispose of it.
  AEInitializeDesc(&fDefaultLocation);
  if (!sEventUPP) sEventUPP = NewNavEventUPP(NavEventTrampoline);
  fOptions = new NavDialogCreationOptions;
  NavGetDefaultDialogCreationOptions(fOptions);
  // Set after the defaults are filled in, which would otherwise overwrite it.
  fOptions->preferenceKey = preferenceKey;
}

ZNavigation::~ZNavigation() {
  AEDisposeDesc(&fDefaultLocation);
  // The text setters leave each field with a reference of its own, so storing null releases it
  // exactly once.
  for (CFStringRef* s : {&fOptions->clientName, &fOptions->windowTitle, &fOptions->actionButtonLabel,
                         &fOptions->cancelButtonLabel, &fOptions->saveFileName, &fOptions->message})
    ReplaceRetainedCFString(s, nullptr);
  // This option is an array and not a string, so it does not go through the string helper.
  if (fOptions->popupExtension) CFRelease(fOptions->popupExtension);
  delete fOptions;
  if (fReply) {
    // Only a valid record has contents to dispose of; one that PrepareReply merely cleared is just
    // freed.
    if (fReply->validRecord) NavDisposeReply(fReply);
    delete fReply;
  }
}

// Sorts the dialog's messages. Null events go to the callback, as do update and activate events
// whose window is not the dialog's own; an update for the dialog's window, for example, goes to
// HandleEvent instead.
void ZNavigation::EventCallback(NavEventCallbackMessage selector, NavCBRecPtr parms) {
  const UpdateEventCallback callback = GetUpdateEventCallback();
  EventRecord* e = parms ? parms->eventData.eventDataParms.event : nullptr;
  // The selector is tested before the event is read, because the event pointer has a meaning only
  // for kNavCBEvent.
  if (callback && selector == kNavCBEvent && e &&
      (e->what == nullEvent || ((e->what == updateEvt || e->what == activateEvt) &&
                                GetWindowFromEventMessage(e->message) != parms->window))) {
    // The callback may draw in other windows and leave another port current, so the dialog's port
    // is put back afterwards.
    GrafPtr saved = nullptr;
    GetPort(&saved);
    // The callback's answer is not used: an event offered to it does not reach HandleEvent.
    callback(e);
    SetPort(saved);
    return;
  }
  HandleEvent(selector, parms);
}

void ZNavigation::HandleEvent(NavEventCallbackMessage, NavCBRecPtr) {}

// Defines the four accessors of one text option. The setters all store through the two helpers
// above, so ownership is the same whichever is used, and an empty resource string clears the
// option just as empty text does.
#define Z_TEXT_OPTION(Class, Name, field)                                                                   \
  void Class::Get##Name(Str255 out) const { CFStringToPascalInAppEncoding(fOptions->field, out); }          \
  void Class::Set##Name##CFString(CFStringRef string) { ReplaceRetainedCFString(&fOptions->field, string); } \
  void Class::Set##Name(ConstStr255Param text) { SetCFStringFromPascal(&fOptions->field, text); }           \
  void Class::Set##Name##FromResource(SInt16 listID, SInt16 index) {                                         \
    Str255 text;                                                                                             \
    GetIndString(text, listID, index);                                                                       \
    SetCFStringFromPascal(&fOptions->field, text);                                                           \
  }

Z_TEXT_OPTION(ZNavigation, ClientName, clientName)
Z_TEXT_OPTION(ZNavigation, WindowTitle, windowTitle)
Z_TEXT_OPTION(ZNavigation, ActionButtonLabel, actionButtonLabel)
Z_TEXT_OPTION(ZNavigation, CancelButtonLabel, cancelButtonLabel)
Z_TEXT_OPTION(ZNavigation, Message, message)
Z_TEXT_OPTION(ZNavigationPut, SaveFileName, saveFileName)

NavDialogOptionFlags ZNavigation::GetOptionFlags() const { return fOptions->optionFlags; }
void ZNavigation::SetOptionFlags(NavDialogOptionFlags flags) { fOptions->optionFlags = flags; }

// The != works as an exclusive or. For ShowTypePopup (inverted), a clear kNavNoTypePopup bit reads
// as false != true, so true; setting it to true gives true != true, so false, and clears the bit.
#define Z_FLAG(Name, mask, inverted)                                                        \
  bool ZNavigation::Get##Name() const { return ((fOptions->optionFlags & (mask)) != 0) != (inverted); } \
  void ZNavigation::Set##Name(bool on) {                                                    \
    if (on != (inverted)) fOptions->optionFlags |= (mask);                                  \
    else fOptions->optionFlags &= ~NavDialogOptionFlags(mask);                              \
  }

Z_FLAG(ShowTypePopup, kNavNoTypePopup, true)
Z_FLAG(AutoTranslate, kNavDontAutoTranslate, true)
Z_FLAG(AddTranslateItems, kNavDontAddTranslateItems, true)
Z_FLAG(AllFilesInPopup, kNavAllFilesInPopup, false)
Z_FLAG(AllowStationery, kNavAllowStationery, false)
Z_FLAG(AllowPreviews, kNavAllowPreviews, false)
Z_FLAG(AllowMultipleFiles, kNavAllowMultipleFiles, false)
Z_FLAG(AllowInvisibleFiles, kNavAllowInvisibleFiles, false)
Z_FLAG(ResolveAliases, kNavDontResolveAliases, true)
Z_FLAG(SelectDefaultLocation, kNavSelectDefaultLocation, false)
Z_FLAG(SelectAllReadableItem, kNavSelectAllReadableItem, false)
Z_FLAG(SupportPackages, kNavSupportPackages, false)
Z_FLAG(AllowOpenPackages, kNavAllowOpenPackages, false)
Z_FLAG(DontAddRecents, kNavDontAddRecents, false)
Z_FLAG(DontUseCustomFrame, kNavDontUseCustomFrame, false)
Z_FLAG(DontConfirmReplacement, kNavDontConfirmReplacement, false)
Z_FLAG(PreserveSaveFileExtension, kNavPreserveSaveFileExtension, false)

void ZNavigation::SetLocation(Point where) { fOptions->location = where; }

void ZNavigation::SetDefaultLocation(const FSSpec& spec) {
  AEDisposeDesc(&fDefaultLocation);
  AECreateDesc(typeFSS, &spec, sizeof spec, &fDefaultLocation);
}

void ZNavigation::SetDefaultLocationFSRef(const FSRef& ref) {
  AEDisposeDesc(&fDefaultLocation);
  AECreateDesc(typeFSRef, &ref, sizeof ref, &fDefaultLocation);
}

void ZNavigation::SetDefaultLocationDesc(const AEDesc* desc) {
  AEDisposeDesc(&fDefaultLocation);
  // With null the descriptor stays as the disposal left it, of type null, and RunDialog then sets
  // no location.
  if (desc) AEDuplicateDesc(desc, &fDefaultLocation);
}

OSErr ZNavigation::GetDefaultLocation(AEDesc* out) const {
  if (!out) return paramErr;
  return AEDuplicateDesc(&fDefaultLocation, out);
}

// The record is reused from run to run, so the pointer Reply() answers stays the same while its
// contents are replaced.
OSErr ZNavigation::PrepareReply() {
  if (!fReply) {
    fReply = new (std::nothrow) NavReplyRecord;
    if (!fReply) return memFullErr;
  } else if (fReply->validRecord) {
    NavDisposeReply(fReply);
  }
  // A cleared record counts as invalid, so a run that fails before its reply is fetched does not
  // show the previous run's selection.
  ClearMemory(fReply, sizeof *fReply);
  AEInitializeDesc(&fReply->selection);
  fReply->version = kNavReplyRecordVersion;
  return noErr;
}

// Common path of the dialogs: `create` picks the kind of dialog, and the rest is the same for all.
// The reply stays in fReply for ReplyCount and ReplyItem.
bool ZNavigation::RunDialog(const std::function<OSStatus(NavDialogRef*)>& create) {
  if (PrepareReply() != noErr) return false;
  NavDialogRef dialog = nullptr;
  if (create(&dialog) != noErr || !dialog) return false;
  // The location is set through a control call, which needs the dialog to exist, and so comes
  // between creation and run.
  if (fDefaultLocation.descriptorType != typeNull) NavCustomControl(dialog, kNavCtlSetLocation, &fDefaultLocation);
  NavDialogRun(dialog);
  // The result of the run itself is not looked at: a cancelled dialog is told by the error or the
  // invalid record found here. The reply has to be fetched before the dialog is disposed of.
  const OSStatus err = NavDialogGetReply(dialog, fReply);
  NavDialogDispose(dialog);
  return err == noErr && fReply->validRecord;
}

// Answers 0 without a valid reply or when counting fails, so loops from 1 to the count do nothing.
long ZNavigation::ReplyCount() const {
  long count = 0;
  if (!fReply || !fReply->validRecord || AECountItems(&fReply->selection, &count) != noErr) return 0;
  return count;
}

bool ZNavigation::ReplyItem(long index, FSRef* ref) const {
  if (!fReply || !fReply->validRecord) return false;
  DescType type = 0;
  Size size = 0;
  // AEGetNthPtr converts the item to the wanted type and reports its actual size, so comparing
  // sizes refuses an item that does not fill the record exactly.
  return AEGetNthPtr(&fReply->selection, index, typeFSRef, nullptr, &type, ref, sizeof *ref, &size) == noErr &&
         size == Size(sizeof *ref);
}

bool ZNavigation::ReplyItem(long index, FSSpec* spec) const {
  if (!fReply || !fReply->validRecord) return false;
  DescType type = 0;
  Size size = 0;
  // The descriptor holds the 70 bytes of the record; the copy is the whole struct.
  return AEGetNthPtr(&fReply->selection, index, typeFSS, nullptr, &type, spec, sizeof *spec, &size) == noErr &&
         size == Size(sizeof *spec);
}
