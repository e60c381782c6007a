// The application: the top commander and the event dispatcher of the
// program. Run takes events until DoQuit: each pass draws an invalid menu
// bar, waits in WaitNextEvent (never spinning: it sleeps the application
// sleep time when nothing comes), dispatches what came (its attachments,
// the yield attachment of the threads among them, see it first with
// msg_Event) or gives the null event to the idlers, then runs the repeaters.
#pragma once

#include "platform/events/AppleEvents.h"
#include "platform/events/LModelDirector.h"
#include "platform/ui/core/LEventDispatcher.h"

class LMenuBar;

// The Apple event number of the quit event (the program's 'aedt' table).
constexpr SInt32 ae_Quit = 1004;

// The application is also the default model object ('capp', its elements
// the windows front to back) and the model director that takes the Apple
// events of the 'aedt' tables in the resource chain.
class LApplication : public LCommander, public LEventDispatcher, public LModelObject, public LModelDirector {
 public:
  enum EProgramState { programState_StartingUp, programState_ProcessingEvents, programState_Quitting };

  // Becomes the top commander and the default commander for layouts.
  LApplication();
  ~LApplication() override;

  // Initialize, the menu bar, then events until DoQuit.
  virtual void Run();
  // One pass of the loop.
  virtual void ProcessNextEvent();
  // Idlers get the null event.
  void UseIdleTime(const EventRecord& event) override;
  EProgramState GetState() const { return fState; }
  // Asks every commander (AttemptQuit with the option); then DoQuit.
  virtual Boolean AttemptQuitApp(SInt32 saveOption);
  virtual void DoQuit(SInt32 saveOption = 0);

  // By number from the program's Apple event table: ae_Quit quits; the
  // others go to the model objects the event names.
  void HandleAppleEvent(const AppleEvent& event, AppleEvent& reply, SInt32 aeNumber) override;
  using LModelObject::HandleAppleEvent;

  // Its windows as elements: all of them as 'cwin' or any kind, or those
  // of one window class by that class (a window subclass's own kind).
  SInt32 CountSubModels(DescType modelID) const override;
  void GetSubModelByPosition(DescType modelID, SInt32 position, AEDesc& outToken) const override;

  Boolean ObeyCommand(CommandT command, void* ioParam) override;
  void FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                         StringPtr outName) override;

  void EventSuspend(const EventRecord& event) override;
  void EventResume(const EventRecord& event) override;

  LMenuBar* GetMenuBar() const { return fMenuBar; }

  // The application object made last that still lives (null when none).
  static LApplication* GetApplication() { return sApplication; }

 protected:
  // Hooks of start-up.
  virtual void Initialize() {}
  // Once nobody can answer (IsAnswererGone), the program quits.
  void QuitWhenAnswererGone();
  // Makes the menu bar (default: 'MBAR' 128 when there is one).
  virtual void MakeMenuBar();

  EProgramState fState = programState_StartingUp;
  LMenuBar* fMenuBar = nullptr;

 private:
  LApplication* fPreviousApplication = nullptr;
  static LApplication* sApplication;
};
