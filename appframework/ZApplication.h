// The application base of the suite's programs. On top of the class
// library's application it installs the start-up hooks (the update-event
// callback of modal system dialogs, the Appearance Apple events, the volume
// mount and unmount events), reacts to theme and font changes, answers the
// scripting property 'vers' with the short version, and hands properties to
// property handlers as ZModelObject does.
//
// The class library's application is already its own model object and model
// director, so ZApplication takes the property delegation and the error-text
// hook directly rather than as second copies of those bases.
#pragma once

#include <vector>

#include "appframework/ZModelDirector.h"
#include "appframework/ZModelObject.h"
#include "platform/events/CarbonEvents.h"
#include "platform/ui/core/LApplication.h"

// Reference constants of the Appearance events ('appr').
enum : SInt32 {
  kThemeChangedRefCon = 3100,          // 'thme'
  kSystemFontChangedRefCon = 3101,     // 'sysf'
  kSmallSystemFontChangedRefCon = 3102,  // 'ssfn'
  kViewsFontChangedRefCon = 3103,      // 'vfnt'
};

// Whether a 'Txtr' record's font is the one a font-change event names:
// system font (0) for 3101, views font (-2) for 3103, application font (1)
// or views font for 3102. A record too short to hold the font number is
// never affected.
bool TextTraitsUseChangedFont(const uint8_t* data, size_t size, SInt32 refCon);

class ZApplicationMixin {
 public:
  ZApplicationMixin();
  virtual ~ZApplicationMixin() = default;

  // Draws every visible window of the commander tree again, now.
  virtual void RefreshAllWindows();
  virtual void ThemeChanged() {}
  // Re-reads the 'Txtr' resources in use; when one uses the changed font,
  // every visible window is redrawn with edit fields applying their traits
  // again.
  virtual void FontsChanged(SInt32 refCon);
  // The top of the window and document hierarchy.
  virtual const std::vector<LCommander*>& GetSubCommanderList() const = 0;

  SInt16 GetAppResFile() const { return mAppResFile; }
  SInt16 GetResFileAtStart() const { return mResFileAtStart; }

 private:
  SInt16 mAppResFile;
  SInt16 mResFileAtStart;
};

class ZApplication : public TPropertyDelegation<LApplication>, public ZApplicationMixin {
 public:
  ZApplication();
  ~ZApplication() override;

  // The application object while one lives.
  static ZApplication* GetZApplication() { return sZApplication; }

  // The start-up hooks; runs once, when the event loop starts.
  virtual void OnInitialize();

  // Appearance events (3100-3103) here; the others as the class library's.
  void HandleAppleEvent(const AppleEvent& inAppleEvent, AppleEvent& outAEReply, SInt32 inAENumber) override;
  using LModelObject::HandleAppleEvent;

  // The application's specifier is the null descriptor.
  void MakeSelfSpecifier(AEDesc& inSuperSpecifier, AEDesc& outSelfSpecifier) const override;
  bool AEPropertyExists(DescType inProperty) const override;
  // 'vers': the short version string as 'TEXT'.
  void GetAEProperty(DescType inProperty, const AEDesc& inRequestedType, AEDesc& outPropertyDesc) const override;

  // Called for every volume mounted or unmounted; does nothing here.
  virtual OSStatus VolumesChanged(EventHandlerCallRef inCallRef, EventRef inEvent, void* inUserData);

  const std::vector<LCommander*>& GetSubCommanderList() const override { return LCommander::GetSubCommanderList(); }

  // The text a failed Apple event's reply gets when its error has none
  // (none until a program sets it).
  void SetErrorTextProc(ErrorTextProc proc) { mErrorText = proc; }

  // The update-event callback: gives events of other windows to the current
  // dispatcher while a modal system dialog is up. Always false.
  static Boolean DispatchEventDuringModal(EventRecord* event);
  // Calls VolumesChanged; the event is always handled (noErr).
  static OSStatus VolumeEventHandler(EventHandlerCallRef inCallRef, EventRef inEvent, void* inUserData);

 protected:
  void Initialize() override { OnInitialize(); }

 private:
  void InstallAppearanceHandlers();
  void RemoveHandlers();

  ErrorTextProc mErrorText = nullptr;
  EventHandlerRef mVolumeHandler = nullptr;
  bool mAppearanceInstalled = false;
  ZApplication* mPrevious = nullptr;
  static ZApplication* sZApplication;
};
