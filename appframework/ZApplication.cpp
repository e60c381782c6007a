/*
 * Makes the application react to theme, font and volume changes, and passes events to the
 * dispatcher while a modal dialog or alert is up. OnInitialize installs the handlers. Appearance
 * events reach HandleAppleEvent with reference constants of their own and go on to ThemeChanged or
 * FontsChanged, which redraws windows only if a loaded text traits resource uses the changed font.
 * Volume events reach a static handler that calls the object in sZApplication. RemoveHandlers
 * takes the handlers out again and runs first in the destructor.
 */
#include "appframework/ZApplication.h"

#include "appframework/AlertsAndErrors.h"

#include <cstdint>

#include "appframework/ZApplicationVersion.h"
#include "foundation/ui/ZNavigation.h"
#include "platform/resources/ResourceManager.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/ui/core/LEditField.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/UEnvironment.h"

namespace {

// Size, style, justification and mode (2 bytes each), then a 6-byte colour.
constexpr size_t kTextTraitsFontOffset = 14;

// Pairs an Apple event ID with the number that HandleAppleEvent switches on.
struct AppearanceEvent {
  AEEventID id;
  SInt32 refCon;
};
constexpr AEEventClass kAppearanceEventClass = 'appr';
constexpr AppearanceEvent kAppearanceEvents[] = {
    {'thme', kThemeChangedRefCon},
    {'sysf', kSystemFontChangedRefCon},
    {'ssfn', kSmallSystemFontChangedRefCon},
    {'vfnt', kViewsFontChangedRefCon},
};

// Descends through commanders that are not windows. A window ends its branch, visible or not, so
// commanders below it are not visited.
void RefreshWindowsUnder(const std::vector<LCommander*>& commanders) {
  // A copy: drawing may add or remove commanders.
  const std::vector<LCommander*> list = commanders;
  for (LCommander* c : list) {
    if (auto* window = dynamic_cast<LWindow*>(c)) {
      if (window->IsVisible()) {
        // Refresh only marks the contents for redrawing; UpdatePort draws them at once.
        // FontsChanged depends on this, since its reapply setting lasts only as long as this walk.
        window->Refresh();
        window->UpdatePort();
      }
    } else if (c != nullptr) {
      RefreshWindowsUnder(c->GetSubCommanderList());
    }
  }
}

// Restores the resource-load state whatever happens.
class StResLoadOff {
 public:
  StResLoadOff() { SetResLoad(false); }
  ~StResLoadOff() { SetResLoad(true); }
};

}  // namespace

// Takes the raw bytes of a 'Txtr' resource and needs at least 16 of them. The font number is put
// together high byte first and read as signed: FF FE gives 0xFFFE, which is -2. That value answers
// to both the views font and the small system font.
bool TextTraitsUseChangedFont(const uint8_t* data, size_t size, SInt32 refCon) {
  if (data == nullptr || size < kTextTraitsFontOffset + 2) return false;
  const SInt16 font = SInt16(UInt16(data[kTextTraitsFontOffset] << 8 | data[kTextTraitsFontOffset + 1]));
  switch (refCon) {
    case kSystemFontChangedRefCon: return font == 0;
    case kViewsFontChangedRefCon: return font == -2;
    case kSmallSystemFontChangedRefCon: return font == 1 || font == -2;
    default: return false;
  }
}

// ZApplicationMixin ---------------------------------------------------------

ZApplicationMixin::ZApplicationMixin() : mAppResFile(LMGetCurApRefNum()), mResFileAtStart(CurResFile()) {}

void ZApplicationMixin::RefreshAllWindows() { RefreshWindowsUnder(GetSubCommanderList()); }

void ZApplicationMixin::FontsChanged(SInt32 refCon) {
  bool affected = false;
  {
    const SInt16 current = CurResFile();
    StResLoadOff loadOff;
    // Every file of the chain from the top down.
    SInt16 file = 0;
    if (GetTopResourceFile(&file) != noErr) file = 0;
    // The limit ends the walk even if the chain of files should loop.
    for (int guard = 0; file != 0 && guard < 4096; ++guard) {
      UseResFile(file);
      const SInt16 count = Count1Resources('Txtr');
      for (SInt16 i = 1; i <= count; ++i) {
        // Switched off again on each pass, because the previous one may have turned loading on.
        // With loading off, a resource not yet in memory comes back as an empty handle and is not
        // read from disk.
        SetResLoad(false);
        Handle h = Get1IndResource('Txtr', i);
        if (h == nullptr) continue;
        if (*h == nullptr) continue;  // not in use: nothing to re-read
        // In use: read its current data.
        ReleaseResource(h);
        // On just for this read: the old handle has been released, so the next call fetches the
        // data from the file.
        SetResLoad(true);
        h = Get1IndResource('Txtr', i);
        if (h == nullptr || *h == nullptr) continue;
        if (TextTraitsUseChangedFont(reinterpret_cast<const uint8_t*>(*h), size_t(GetHandleSize(h)), refCon))
          affected = true;
        ReleaseResource(h);
      }
      SInt16 next = 0;
      // An error here ends the search, but a match found in an earlier file still counts.
      if (GetNextResourceFile(file, &next) != noErr) break;
      file = next;
    }
    UseResFile(current);
  }
  if (!affected) return;
  // The setting is on only while the windows redraw. Its old value goes back on the normal path
  // and after an exception, which then travels on to the caller.
  const Boolean previous = LEditField::GetReapplyTextTraits();
  LEditField::SetReapplyTextTraits(true);
  try {
    RefreshAllWindows();
  } catch (...) {
    LEditField::SetReapplyTextTraits(previous);
    throw;
  }
  LEditField::SetReapplyTextTraits(previous);
}

// ZApplication --------------------------------------------------------------

ZApplication* ZApplication::sZApplication = nullptr;

// The object current until now is kept in mPrevious and becomes current again when this one is
// destroyed, provided this one is still current then. Nested objects should therefore go in
// reverse order of construction.
ZApplication::ZApplication() : mPrevious(sZApplication) { sZApplication = this; }

ZApplication::~ZApplication() {
  // Comes first, so that no volume event can reach this object while it is being taken apart.
  RemoveHandlers();
  if (sZApplication == this) sZApplication = mPrevious;
}

void ZApplication::OnInitialize() {
  SetUpdateEventCallback(&DispatchEventDuringModal);
  SetAlertEventMask(0x8000);  // alerts see operating-system events only
  // This flag and the null test on mVolumeHandler keep a second call from installing a handler
  // twice.
  if (UEnvironment::HasFeature(env_HasAppearance) && !mAppearanceInstalled) InstallAppearanceHandlers();
  if (mVolumeHandler == nullptr) {
    const EventTypeSpec kinds[] = {{kEventClassVolume, kEventVolumeMounted},
                                   {kEventClassVolume, kEventVolumeUnmounted}};
    // Without it the program only misses mount changes: the result is ignored.
    InstallApplicationEventHandler(NewEventHandlerUPP(&VolumeEventHandler), 2, kinds, this, &mVolumeHandler);
  }
}

void ZApplication::InstallAppearanceHandlers() {
  // The handler that takes the open-application event takes these too,
  // with their own reference constants.
  AEEventHandlerUPP handler = nullptr;
  SRefCon ignored = nullptr;
  // The open-application handler must be installed before this point; without it the call fails
  // and this throws. The final false selects the application's own handler table, not the
  // system's.
  ThrowIfOSErr(AEGetEventHandler(kCoreEventClass, kAEOpenApplication, &handler, &ignored, false));
  for (const AppearanceEvent& e : kAppearanceEvents)
    ThrowIfOSErr(AEInstallEventHandler(kAppearanceEventClass, e.id, handler,
                                       reinterpret_cast<SRefCon>(intptr_t(e.refCon)), false));
  mAppearanceInstalled = true;
}

// Each handler's state is reset once it is removed, so a further call does nothing more.
void ZApplication::RemoveHandlers() {
  if (mVolumeHandler) RemoveEventHandler(mVolumeHandler);
  mVolumeHandler = nullptr;
  if (mAppearanceInstalled)
    for (const AppearanceEvent& e : kAppearanceEvents) AERemoveEventHandler(kAppearanceEventClass, e.id, nullptr, false);
  mAppearanceInstalled = false;
  // A callback that someone else has set since is left in place.
  if (GetUpdateEventCallback() == &DispatchEventDuringModal) SetUpdateEventCallback(nullptr);
}

void ZApplication::HandleAppleEvent(const AppleEvent& inAppleEvent, AppleEvent& outAEReply, SInt32 inAENumber) {
  try {
    switch (inAENumber) {
      case kThemeChangedRefCon:
        ThemeChanged();
        return;
      case kSystemFontChangedRefCon:
      case kSmallSystemFontChangedRefCon:
      case kViewsFontChangedRefCon:
        FontsChanged(inAENumber);
        return;
      default:
        LApplication::HandleAppleEvent(inAppleEvent, outAEReply, inAENumber);
        return;
    }
  } catch (ToolboxException& e) {
    // The exception is caught by reference and rethrown as the same object, so whatever
    // AddErrorText puts into it reaches the next handler.
    AddErrorText(e, mErrorText);
    throw;
  }
}

// In the Apple event object model a null descriptor stands for the application itself, the
// outermost container. It holds no data to dispose of.
void ZApplication::MakeSelfSpecifier(AEDesc&, AEDesc& outSelfSpecifier) const {
  outSelfSpecifier.descriptorType = typeNull;
  outSelfSpecifier.dataHandle = nullptr;
}

// Must agree with GetAEProperty: a property claimed here needs a branch there.
bool ZApplication::AEPropertyExists(DescType inProperty) const {
  return inProperty == pVersion || TPropertyDelegation<LApplication>::AEPropertyExists(inProperty);
}

void ZApplication::GetAEProperty(DescType inProperty, const AEDesc& inRequestedType, AEDesc& outPropertyDesc) const {
  if (inProperty != pVersion) {
    TPropertyDelegation<LApplication>::GetAEProperty(inProperty, inRequestedType, outPropertyDesc);
    return;
  }
  Str255 version;
  appversion::GetShortVersionString(version);
  // AECreateDesc wants plain text and a count, so the length byte is skipped and passed as the
  // size.
  ThrowIfOSErr(AECreateDesc(typeText, version + 1, version[0], &outPropertyDesc));
}

// Does nothing by itself; VolumeEventHandler discards the result.
OSStatus ZApplication::VolumesChanged(EventHandlerCallRef, EventRef, void*) { return noErr; }

// Answers false even when the dispatcher has dealt with the event.
Boolean ZApplication::DispatchEventDuringModal(EventRecord* event) {
  LEventDispatcher* dispatcher = LEventDispatcher::GetCurrentEventDispatcher();
  // The dispatcher runs its attachments first; they may take the event.
  if (dispatcher != nullptr && event != nullptr) dispatcher->DispatchEvent(*event);
  return false;
}

// Goes by sZApplication and not by inUserData, so the current object hears of the change even if
// another one installed the handler.
OSStatus ZApplication::VolumeEventHandler(EventHandlerCallRef inCallRef, EventRef inEvent, void* inUserData) {
  // A failure must not cross the event system's C boundary, and the event
  // counts as handled whatever the program did with it.
  try {
    if (sZApplication != nullptr) sZApplication->VolumesChanged(inCallRef, inEvent, inUserData);
  } catch (...) {
  }
  return noErr;
}
