// The wipe program's shared state: the preferences, the object whose wipe
// is running, and the hook that rebuilds the program's volume list. One
// instance lives while the program runs; every part of the program reaches
// it through YBAppState::Current(), and the wipes through the host it
// installs for them (WipeHost).
#pragma once

#include <functional>
#include <memory>

#include "platform/toolbox/ToolboxTypes.h"

class LModelObject;
class YBDiskList;
class YBObject;
class YBPrefs;

// What the front dialog lists: volumes (the chooser), devices (the device
// dialog) or nothing.
enum : UInt32 {
  kFrontListNone = 0x20202020,     // '    '
  kFrontListDisks = 0x4469736B,    // 'Disk'
  kFrontListDevices = 0x44657620,  // 'Dev '
};

class YBAppState {
 public:
  // Becomes the current state and the wipes' host; `prefs` (may be null)
  // becomes its own.
  explicit YBAppState(YBPrefs* prefs = nullptr);
  // Deletes the preferences and the volume list.
  ~YBAppState();
  YBAppState(const YBAppState&) = delete;
  YBAppState& operator=(const YBAppState&) = delete;

  // The current state, null when none.
  static YBAppState* Current();

  YBPrefs* GetPrefs() const { return fPrefs; }
  // Byte 2 of 'PREF'; false without preferences.
  bool SecureDefault() const;
  void SetSecureDefault(bool secure);

  // Opens the preferences when there are none yet: a file that cannot be
  // opened or made at all is an error (-43 when nothing says why).
  OSErr OpenPreferences();
  // Opens the preferences (when there are none yet) and builds the volume
  // list under `container`; the first error.
  OSErr Init(LModelObject* container);

  YBDiskList* GetDiskList() const { return fDiskList; }
  UInt32 GetVolumeCount() const { return fVolumeCount; }
  void SetVolumeCount(UInt32 count) { fVolumeCount = count; }
  void* GetMainWindow() const { return fMainWindow; }
  void SetMainWindow(void* window) { fMainWindow = window; }
  UInt32 GetFrontListKind() const { return fFrontListKind; }
  void SetFrontListKind(UInt32 kind) { fFrontListKind = kind; }
  bool IsBusy() const { return fBusy; }
  void SetBusy(bool busy) { fBusy = busy; }

  YBObject* GetObjectBeingWiped() const { return fObjectBeingWiped; }
  void SetObjectBeingWiped(YBObject* object) { fObjectBeingWiped = object; }

  // Rebuilds the volume list through the hook the program installs.
  void RefreshDiskList();
  void SetRefreshDiskListHook(std::function<void()> hook) { fRefreshDiskList = std::move(hook); }

  // An alert a wipe showed itself (21007 when a volume would not unmount),
  // so that whoever reports the wipe's result does not show it again.
  void NoteErrorShown(OSErr code) { fErrorShown = code; }
  bool WasErrorShown(OSErr code) const { return code != noErr && fErrorShown == code; }
  void ClearErrorShown() { fErrorShown = noErr; }

 private:
  class Host;

  YBPrefs* fPrefs;
  YBDiskList* fDiskList = nullptr;
  UInt32 fVolumeCount = 0;
  void* fMainWindow = nullptr;
  UInt32 fFrontListKind = kFrontListNone;
  bool fBusy = false;
  YBObject* fObjectBeingWiped;
  std::function<void()> fRefreshDiskList;
  OSErr fErrorShown;
  std::unique_ptr<Host> fHost;
};

// The preferences of the current state, null when there are none.
YBPrefs* CurrentWipePrefs();

// Sets the current state's front list kind for a scope (a dialog's run)
// and puts the old one back.
class StFrontListKind {
 public:
  explicit StFrontListKind(UInt32 kind) {
    if (YBAppState* state = YBAppState::Current()) {
      fOld = state->GetFrontListKind();
      state->SetFrontListKind(kind);
    }
  }
  ~StFrontListKind() {
    if (YBAppState* state = YBAppState::Current()) state->SetFrontListKind(fOld);
  }
  StFrontListKind(const StFrontListKind&) = delete;
  StFrontListKind& operator=(const StFrontListKind&) = delete;

 private:
  UInt32 fOld = kFrontListNone;
};
