/*
 * Owns the wipe program's preferences and volume list, and answers the wipe engine through a
 * nested host that reads them. Constructing a state makes it current and installs its host; Init
 * then opens the preferences and builds the list. The host keeps a reference to the state, so it
 * is uninstalled before the preferences are deleted.
 */
#include "wipe/model/YBAppState.h"

#include "wipe/engine/WipeErrors.h"
#include "wipe/engine/WipeHost.h"
#include "wipe/model/WipeAlerts.h"
#include "wipe/model/YBDiskList.h"
#include "wipe/model/YBObject.h"
#include "wipe/model/YBPrefs.h"

namespace {

// Not owned: the constructor sets it, and the destructor clears it if it still points to that
// state.
YBAppState* gCurrent = nullptr;

}  // namespace

// What the wipes read and tell of the state.
class YBAppState::Host final : public WipeHost {
 public:
  explicit Host(YBAppState& state) : fState(state) {}

  bool HasPreferences() override { return fState.fPrefs != nullptr; }
  bool SecureDefault() override { return fState.SecureDefault(); }
  void GetUserPattern(UInt8* buffer, UInt32* outLength) override {
    if (fState.fPrefs) fState.fPrefs->GetUserPattern(buffer, outLength);
  }
  UInt32 ReadFirstPassPattern(UInt8* buffer, UInt32 limit) override {
    return fState.fPrefs ? fState.fPrefs->ReadFirstPassPattern(buffer, limit) : 0;
  }
  void ClosePreferences() override {
    if (fState.fPrefs) fState.fPrefs->Close();
  }
  // Every object the engine is handed is one of the model's.
  void SetObjectBeingWiped(WipeSubject* object) override {
    fState.SetObjectBeingWiped(static_cast<YBObject*>(object));
  }
  void ShowInUseAlert() override {
    ShowWipeError(kWipeErrInUse);
    fState.NoteErrorShown(kWipeErrInUse);
  }

 private:
  YBAppState& fState;
};

YBAppState::YBAppState(YBPrefs* prefs)
    : fPrefs(prefs), fObjectBeingWiped(nullptr), fErrorShown(noErr), fHost(std::make_unique<Host>(*this)) {
  gCurrent = this;
  (void)SetWipeHost(fHost.get());
}

YBAppState::~YBAppState() {
  // A host installed later by someone else stays in place.
  if (GetWipeHost() == fHost.get()) (void)SetWipeHost(nullptr);
  delete fDiskList;
  delete fPrefs;
  if (gCurrent == this) gCurrent = nullptr;
}

OSErr YBAppState::OpenPreferences() {
  if (fPrefs != nullptr) return noErr;
  auto* prefs = new YBPrefs;
  // A new file has no 'PREF' yet (-192); a file that cannot be opened at
  // all is a failure, with the reason the open gave.
  OSErr err = prefs->Open();
  // A real error from Open wins, then the reason the open recorded, then -43. So -192 with no
  // recorded reason becomes -43 here.
  if (prefs->GetState() == ZPreferences::kUnavailable) {
    const OSErr why = prefs->GetOpenError();
    err = err != noErr && err != resNotFound ? err : why != noErr ? why : OSErr(fnfErr);
  }
  if (err != noErr && err != resNotFound) {
    delete prefs;
    return err;
  }
  // Stored after success alone, so a failed attempt leaves null and can be repeated.
  fPrefs = prefs;
  return noErr;
}

OSErr YBAppState::Init(LModelObject* container) {
  if (OSErr err = OpenPreferences()) return err;
  // Replaces a hook set before Init. It looks up fDiskList when it runs, so it can be installed
  // before the list exists.
  fRefreshDiskList = [this] {
    if (fDiskList) (void)fDiskList->Rebuild();
  };
  return YBDiskList::Create(&fDiskList, container);
}

YBAppState* YBAppState::Current() { return gCurrent; }

bool YBAppState::SecureDefault() const { return fPrefs != nullptr && fPrefs->GetSecureDefault(); }

void YBAppState::SetSecureDefault(bool secure) {
  if (fPrefs) fPrefs->SetSecureDefault(secure);
}

void YBAppState::RefreshDiskList() {
  if (fRefreshDiskList) fRefreshDiskList();
}

YBPrefs* CurrentWipePrefs() {
  YBAppState* state = YBAppState::Current();
  return state ? state->GetPrefs() : nullptr;
}
