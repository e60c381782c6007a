#include "wipe/model/YBAppState.h"

#include "wipe/model/YBDiskList.h"
#include "wipe/model/YBPrefs.h"

namespace {

YBAppState* gCurrent = nullptr;

}  // namespace

YBAppState::YBAppState(YBPrefs* prefs)
    : fPrefs(prefs), fObjectBeingWiped(nullptr), fErrorShown(noErr) {
  gCurrent = this;
}

YBAppState::~YBAppState() {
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
  if (prefs->GetState() == ZPreferences::kUnavailable) {
    const OSErr why = prefs->GetOpenError();
    err = err != noErr && err != resNotFound ? err : why != noErr ? why : OSErr(fnfErr);
  }
  if (err != noErr && err != resNotFound) {
    delete prefs;
    return err;
  }
  fPrefs = prefs;
  return noErr;
}

OSErr YBAppState::Init(LModelObject* container) {
  if (OSErr err = OpenPreferences()) return err;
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
