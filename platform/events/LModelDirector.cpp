/*
 * Connects Apple events to the model objects of the program. Tables in the resource chain say
 * which events to install, each with a number that travels as the handler's reference constant.
 * When an event arrives, AppleEventHandler passes it to the current director, whose
 * HandleAppleEvent resolves the direct object into tokens, with ModelObjectAccessor finding the
 * objects, and lets each model handle the event. Errors are thrown inside and become result codes
 * at the two static callbacks.
 */
#include "platform/events/LModelDirector.h"

#include <algorithm>
#include <new>
#include <string>

#include "platform/events/StAEDesc.h"
#include "platform/resources/AppleEventTableResources.h"
#include "platform/resources/ResourceManager.h"
#include "platform/toolbox/ToolboxException.h"

namespace {

// Keeps the current resource file across a walk of the chain.
struct StCurResFile {
  // Read when the struct is made, so it must be declared before the first UseResFile of the walk.
  SInt16 saved = CurResFile();
  ~StCurResFile() { UseResFile(saved); }
};

// Every 'aedt' entry of the chain, the bottom file's first, so that a file
// higher in the chain installs last and wins.
std::vector<AppleEventTableEntry> ChainEntries() {
  std::vector<SInt16> files;
  SInt16 ref = 0;
  if (GetTopResourceFile(&ref) != noErr) return {};
  // The limit ends the walk even if the chain of files should run in a circle.
  while (ref != 0 && files.size() < 4096) {
    files.push_back(ref);
    SInt16 next = 0;
    if (GetNextResourceFile(ref, &next) != noErr) break;
    ref = next;
  }
  std::vector<AppleEventTableEntry> entries;
  StCurResFile keep;
  for (auto it = files.rbegin(); it != files.rend(); ++it) {
    UseResFile(*it);
    // Counts and reads the current file alone, so entries of files further down are not collected
    // twice.
    const SInt16 count = Count1Resources(kAppleEventTableType);
    for (SInt16 i = 1; i <= count; ++i) {
      Handle h = Get1IndResource(kAppleEventTableType, i);
      if (h == nullptr) continue;
      AppleEventTable table;
      ReadAppleEventTable(h, &table);
      entries.insert(entries.end(), table.entries.begin(), table.entries.end());
    }
  }
  return entries;
}

}  // namespace

LModelDirector* LModelDirector::sModelDirector = nullptr;

LModelDirector::LModelDirector(LModelObject* inDefaultModel) : mDefaultModel(inDefaultModel) {
  // The newest director receives the events. It is set before the handlers go in, because
  // AppleEventHandler refuses events while there is none.
  sModelDirector = this;
  if (inDefaultModel != nullptr) LModelObject::SetDefaultModel(inDefaultModel);
  InstallCallBacks();
}

LModelDirector::~LModelDirector() {
  RemoveCallBacks();
  // A newer director may have taken the place already, and it must keep it.
  if (sModelDirector == this) sModelDirector = nullptr;
}

void LModelDirector::InstallCallBacks() {
  // Starting from nothing lets this be called again, as when the resource chain has changed.
  RemoveCallBacks();
  for (const AppleEventTableEntry& e : ChainEntries()) {
    // The number itself is stored in the pointer-sized constant, not an address; AppleEventHandler
    // casts it back the same way.
    SRefCon number = reinterpret_cast<SRefCon>(intptr_t(e.eventNumber));
    if (AEInstallEventHandler(e.eventClass, e.eventID, AppleEventHandler, number, false) != noErr) continue;
    auto same = [&](const Installed& i) { return i.eventClass == e.eventClass && i.eventID == e.eventID; };
    // A later entry for the same class and ID replaces the number instead of adding a second
    // record. If a lower file says 5 and a higher one 9, EventNumberOf answers 9, as the installed
    // handler does, and RemoveCallBacks removes the handler once.
    auto it = std::find_if(mInstalled.begin(), mInstalled.end(), same);
    if (it != mInstalled.end()) it->eventNumber = e.eventNumber;
    else mInstalled.push_back(Installed{e.eventClass, e.eventID, e.eventNumber});
  }
  // With both types wild, one accessor serves whatever class is asked for in whatever container;
  // the model objects sort out the rest.
  AEInstallObjectAccessor(typeWildCard, typeWildCard, ModelObjectAccessor, nullptr, false);
}

void LModelDirector::RemoveCallBacks() {
  for (const Installed& i : mInstalled) AERemoveEventHandler(i.eventClass, i.eventID, AppleEventHandler, false);
  mInstalled.clear();
  AERemoveObjectAccessor(typeWildCard, typeWildCard, ModelObjectAccessor, false);
}

SInt32 LModelDirector::EventNumberOf(AEEventClass inClass, AEEventID inID) const {
  for (const Installed& i : mInstalled)
    if (i.eventClass == inClass && i.eventID == inID) return i.eventNumber;
  // 0 stands for an event that is not installed.
  return 0;
}

void LModelDirector::HandleAppleEvent(const AppleEvent& inAppleEvent, AppleEvent& outAEReply, SInt32 inAENumber) {
  StAEDesc direct, token, result;
  // A direct object of another type, such as text, is data and not a target: the event then goes
  // to the default model, as it does with no direct object.
  const bool hasSpecifier =
      AEGetParamDesc(&inAppleEvent, keyDirectObject, typeWildCard, &direct.d) == noErr &&
      (direct.d.descriptorType == typeObjectSpecifier || direct.d.descriptorType == typeAEList);
  if (!hasSpecifier) {
    if (mDefaultModel == nullptr) ThrowOSErr(errAEEventNotHandled);
    mDefaultModel->HandleAppleEvent(inAppleEvent, outAEReply, result.d, inAENumber);
  } else {
    if (direct.d.descriptorType == typeAEList) {
      // A list of specifiers: resolve each into one list of tokens.
      long count = 0;
      ThrowIfOSErr(AECountItems(&direct.d, &count));
      ThrowIfOSErr(AECreateList(nullptr, 0, false, &token.d));
      for (long i = 1; i <= count; ++i) {
        StAEDesc spec, one;
        ThrowIfOSErr(AEGetNthDesc(&direct.d, i, typeWildCard, nullptr, &spec.d));
        ThrowIfOSErr(AEResolve(&spec.d, kAEIDoMinimum, &one.d));
        // Index 0 appends, so the tokens keep the order of the specifiers.
        ThrowIfOSErr(AEPutDesc(&token.d, 0, &one.d));
      }
    } else {
      ThrowIfOSErr(AEResolve(&direct.d, kAEIDoMinimum, &token.d));
    }
    // A single specifier can resolve to several objects as well, so the token is tested here and
    // not the direct object.
    if (AEIsListDesc(&token.d)) {
      long count = 0;
      ThrowIfOSErr(AECountItems(&token.d, &count));
      ThrowIfOSErr(AECreateList(nullptr, 0, false, &result.d));
      for (long i = 1; i <= count; ++i) {
        StAEDesc one, itemResult;
        ThrowIfOSErr(AEGetNthDesc(&token.d, i, typeWildCard, nullptr, &one.d));
        LModelObject* model = LModelObject::GetModelFromToken(one.d);
        // A failure partway ends the event, but the models before this one have already handled
        // it.
        if (model == nullptr) ThrowOSErr(errAENoSuchObject);
        model->HandleAppleEvent(inAppleEvent, outAEReply, itemResult.d, inAENumber);
        // A model that gives no result adds nothing, so the list can be shorter than the list of
        // tokens: three models of which one answers give a list of one.
        if (itemResult.d.descriptorType != typeNull) ThrowIfOSErr(AEPutDesc(&result.d, 0, &itemResult.d));
      }
    } else {
      LModelObject* model = LModelObject::GetModelFromToken(token.d);
      if (model == nullptr) ThrowOSErr(errAENoSuchObject);
      model->HandleAppleEvent(inAppleEvent, outAEReply, result.d, inAENumber);
    }
  }
  // A null reply means that the sender wants none, and a null result that there is nothing to say.
  if (result.d.descriptorType != typeNull && outAEReply.descriptorType != typeNull)
    ThrowIfOSErr(AEPutParamDesc(&outAEReply, keyDirectObject, &result.d));
}

OSErr LModelDirector::AppleEventHandler(const AppleEvent* inAppleEvent, AppleEvent* outAEReply, SRefCon inRefCon) {
  const SInt32 number = SInt32(reinterpret_cast<intptr_t>(inRefCon));
  SInt32 code = noErr;
  std::string text;
  try {
    if (sModelDirector == nullptr) ThrowOSErr(errAEEventNotHandled);
    sModelDirector->HandleAppleEvent(*inAppleEvent, *outAEReply, number);
  } catch (const ToolboxException& e) {
    code = e.GetErrorCode();
    text = e.GetErrorString();
  } catch (const std::bad_alloc&) {
    code = memFullErr;
  }
  // Runs after success and after a caught error alike, once the event no longer needs its models.
  LModelObject::FinalizeLazies();
  if (code == noErr) return noErr;
  if (outAEReply->descriptorType != typeNull) {
    AEPutErrorNumber(outAEReply, code);
    if (!text.empty()) AEPutParamPtr(outAEReply, keyErrorString, typeText, text.data(), Size(text.size()));
  }
  // The result has 16 bits. A code such as -1708 passes as it is; 70000 would be cut to another
  // number, so the general failure code goes back in its place.
  return code >= -32768 && code <= 32767 ? OSErr(code) : OSErr(errAEEventFailed);
}

OSErr LModelDirector::ModelObjectAccessor(DescType inDesiredClass, const AEDesc* inContainer, DescType,
                                          DescType inKeyForm, const AEDesc* inKeyData, AEDesc* outToken, SRefCon) {
  try {
    if (AEIsListDesc(inContainer)) {
      // Each container of a list contributes what it holds.
      long count = 0;
      ThrowIfOSErr(AECountItems(inContainer, &count));
      StAEDesc list;
      ThrowIfOSErr(AECreateList(nullptr, 0, false, &list.d));
      for (long i = 1; i <= count; ++i) {
        StAEDesc one, token;
        ThrowIfOSErr(AEGetNthDesc(inContainer, i, typeWildCard, nullptr, &one.d));
        LModelObject* container = LModelObject::GetModelFromToken(one.d);
        // One container that is no model fails the whole request, and the tokens gathered so far
        // are dropped.
        if (container == nullptr) ThrowOSErr(errAENoSuchObject);
        container->GetModelToken(inDesiredClass, inKeyForm, *inKeyData, token.d);
        ThrowIfOSErr(AEPutDesc(&list.d, 0, &token.d));
      }
      *outToken = list.d;
      // The caller's token now owns the list's data. Clearing the local descriptor keeps it from
      // being disposed of on the way out.
      AEInitializeDesc(&list.d);
      return noErr;
    }
    LModelObject* container = LModelObject::GetModelFromToken(*inContainer);
    if (container == nullptr) ThrowOSErr(errAENoSuchObject);
    container->GetModelToken(inDesiredClass, inKeyForm, *inKeyData, *outToken);
    return noErr;
  } catch (const ToolboxException& e) {
    // Same narrowing as in AppleEventHandler; there is no reply to write to here, so the code is
    // all that the resolving call gets back.
    const SInt32 code = e.GetErrorCode();
    return code >= -32768 && code <= 32767 ? OSErr(code) : OSErr(errAEEventFailed);
  } catch (const std::bad_alloc&) {
    return memFullErr;
  }
}
