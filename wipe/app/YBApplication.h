// The secure wipe program's application object: its commands, the Apple
// events every wipe travels as (scripts and the program's own windows
// alike), the object model's top ('Disk' volumes and devices, the wiped
// object, the user pattern), the main window at start-up and the
// quit-when-done rule of items handed over at launch.
#pragma once

#include <string>

#include "appframework/ZApplication.h"
#include "platform/files/FilesTypes.h"

class YBAppState;
class YBObject;

enum : CommandT {
  cmd_YBAbout = 1,
  cmd_YBToggleSecure = 2011,
  cmd_YBPatternDialog = 2012,
  cmd_YBWipeItem = 2001,  // the main window's four buttons
  cmd_YBWipeFreeSpace = 2002,
  cmd_YBWipeVolume = 2003,
  cmd_YBWipeDevice = 2004,
};
constexpr SInt16 kYBSyntheticMenuID = 16490;
constexpr CommandT kYBHelpCommand = FourCC("ahlp");

enum : SInt32 {
  kYBOpenApplicationEvent = 1001,
  kYBOpenDocumentsEvent = 1002,
  kYBQuitEvent = 1004,
};

// Layouts and texts.
constexpr ResIDT kYBMainWindowID = 128;
constexpr ResIDT kYBMenuBarID = 128;
constexpr SInt16 kYBMenuTextsID = 280;       // 1 the Help item
constexpr SInt16 kYBStartupFailureID = 172;  // 1 the button, 2 the message
constexpr SInt16 kYBQuitQuestionID = 173;    // 1 the message, 2 Quit, 3 stay
constexpr ResIDT kYBWindowStateID = 128;     // 'Wrct': the main window's place
constexpr UInt8 kYBUtilityIndex = 12;

constexpr DescType kYBPropWipeTarget = 0x70575467;  // 'pWTg'
constexpr DescType kYBPropPattern = 0x70506174;     // 'pPat'
constexpr AEKeyword keyYBHandOverItems = 0x5257736C;  // 'RWsl'

class YBApplication : public ZApplication {
 public:
  YBApplication();
  ~YBApplication() override;

  Boolean ObeyCommand(CommandT command, void* ioParam) override;
  void FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                         StringPtr outName) override;
  void ProcessNextEvent() override;
  void OnInitialize() override;
  void MakeMenuBar() override;
  OSStatus VolumesChanged(EventHandlerCallRef callRef, EventRef event, void* userData) override;

  void HandleAppleEvent(const AppleEvent& event, AppleEvent& reply, SInt32 aeNumber) override;
  using ZApplication::HandleAppleEvent;
  // Drag wipes of the items of the open-documents ('----') or hand-over
  // ('RWsl') event.
  virtual void OpenItems(const AppleEvent& event, SInt32 aeNumber);
  // Hands a wipe or free-space wipe to each object the direct object names.
  virtual void DispatchWipeEvent(const AppleEvent& event, AppleEvent& reply, SInt32 aeNumber);
  // Cancels the wipes of the objects the direct object names; without one,
  // the running wipe.
  virtual void CancelWipes(const AppleEvent& event);

  SInt32 CountSubModels(DescType kind) const override;
  void GetSubModelByPosition(DescType kind, SInt32 position, AEDesc& outToken) const override;
  void GetSubModelByName(DescType kind, ConstStr255Param name, AEDesc& outToken) const override;
  void GetSubModelByUniqueID(DescType kind, const AEDesc& keyData, AEDesc& outToken) const override;
  SInt32 GetPositionOfSubModel(DescType kind, const LModelObject* sub) const override;
  bool AEPropertyExists(DescType property) const override;
  void GetAEProperty(DescType property, const AEDesc& requestedType, AEDesc& outValue) const override;
  void SetAEProperty(DescType property, const AEDesc& value, AEDesc& outReply) override;

  // Asked with 'ask ' (a quit event, the Quit command) while wipes wait
  // to run: the user decides whether they are dropped.
  Boolean AttemptQuitSelf(SInt32 saveOption) override;

  // Once: the main window (PPob 128), recorded in the state.
  virtual void StartUp();
  // The preferences opened before the event loop runs (the program cannot
  // run without them); the error.
  OSErr OpenPreferences();
  bool IsQuitWhenDone() const { return fQuitWhenDone; }

 private:
  void QueueDragWipe(const FSSpec& spec);
  // Keeps the main window's place and quits, asking about waiting wipes;
  // false when the user chose to stay.
  bool QuitAsking();
  void QuitIfDone();

  YBAppState* fState;
  bool fQuitWhenDone = false;
  bool fStarted = false;
  bool fStartupFailed = false;
};

// The wipe error alert's message is item 1 of 'STR#' 256.
void ShowStartupFailureAlert();
// Why the preferences file could not be opened or made (`err` the open's
// error), in words, naming the file.
std::string WipePreferencesProblem(OSErr err);
// 0 at once for an administrator; else the right "com.calverin.wipe.usable"
// asked of the authorization service (the user may have to authenticate).
// A nonzero answer ends the asking command without a word.
OSStatus CheckWipeAuthorization();
// The classes of the program's layouts.
void RegisterWipeClasses();
