// The class library's Apple-event dispatcher: one handler for each entry of
// every 'aedt' resource in the resource chain (a file higher in the chain
// wins for the same class and ID), with the entry's event number; an object
// accessor for every class that asks the container's model object.
//
// An event's direct object, when it is a specifier, is resolved and the event
// handed to each model object it names; otherwise the default model (the
// application) takes it. What the objects give back becomes the reply's
// direct object. A failure (the class library's exception) becomes the
// reply's 'errn' (AEPutErrorNumber) and, when it has a text, 'errs'. Temporary
// model objects are deleted after every event.
#pragma once

#include <utility>
#include <vector>

#include "platform/events/LModelObject.h"

class LModelDirector {
 public:
  explicit LModelDirector(LModelObject* inDefaultModel);
  virtual ~LModelDirector();
  LModelDirector(const LModelDirector&) = delete;
  LModelDirector& operator=(const LModelDirector&) = delete;

  // Reads the 'aedt' tables again and installs their handlers.
  void InstallCallBacks();
  virtual void HandleAppleEvent(const AppleEvent& inAppleEvent, AppleEvent& outAEReply, SInt32 inAENumber);

  static LModelDirector* GetModelDirector() { return sModelDirector; }
  // The event number installed for a class and ID, 0 when none.
  SInt32 EventNumberOf(AEEventClass inClass, AEEventID inID) const;

 private:
  static OSErr AppleEventHandler(const AppleEvent* inAppleEvent, AppleEvent* outAEReply, SRefCon inRefCon);
  static OSErr ModelObjectAccessor(DescType inDesiredClass, const AEDesc* inContainer, DescType inContainerClass,
                                   DescType inKeyForm, const AEDesc* inKeyData, AEDesc* outToken, SRefCon inRefCon);
  void RemoveCallBacks();

  static LModelDirector* sModelDirector;
  LModelObject* mDefaultModel;
  struct Installed {
    AEEventClass eventClass;
    AEEventID eventID;
    SInt32 eventNumber;
  };
  std::vector<Installed> mInstalled;
};
