/*
 * Runs a wipe as a deferred task bound to one object. The task registers itself with the object
 * and holds it until Detach. An engine's Run opens the window, leaves the wiping to the subclass's
 * DoWipe, resumes the deferred Apple events with the outcome, detaches and only then shows an
 * error. A confirmed drag wipe does no wiping itself: its Run creates one of the engine tasks for
 * the same object.
 */
#include "wipe/engine/YBDeferTasks.h"

#include "foundation/ZBusyCursorHost.h"
#include "foundation/ui/DeferredAppleEvents.h"
#include "platform/events/LModelObject.h"
#include "wipe/engine/WipeErrors.h"
#include "wipe/engine/WipeProgress.h"
#include "wipe/engine/YBAppState.h"
#include "wipe/engine/YBObject.h"

namespace {

// The busy cursor of a running wipe: 'acur' 128, a frame every 12 ticks.
constexpr SInt16 kWipeCursorID = 128;
constexpr UInt32 kWipeCursorFrameTicks = 12;

DragWipeConfirmation& Confirmation() {
  static auto* confirm = new DragWipeConfirmation;
  return *confirm;
}

}  // namespace

void SetDragWipeConfirmation(DragWipeConfirmation confirm) { Confirmation() = std::move(confirm); }

// The text is a Pascal string: text[0] is its length and the characters start at text + 1. An
// empty text adds no error string, and the code is returned either way.
OSErr FillWipeReply(AppleEvent* reply, void* error) {
  const OSErr code = *static_cast<OSErr*>(error);
  Str255 text = {0};
  GetWipeErrorText(code, text);
  if (text[0] != 0) (void)AEPutParamPtr(reply, keyErrorString, typeChar, text + 1, text[0]);
  return code;
}

YBWipeTask::YBWipeTask(YBObject* object, SInt16 priority) : ZDeferredTask(priority), fObject(object) {
  fObject->SetPendingTask(this);
  fObject->Hold();
}

YBWipeTask::~YBWipeTask() { Detach(); }

// Run calls this and the destructor calls it again, so a null fObject means the work is done. The
// pending task is cleared only while it is still this one; a later task's registration stays.
void YBWipeTask::Detach() {
  if (fObject == nullptr) return;
  if (fObject->GetPendingTask() == this) fObject->SetPendingTask(nullptr);
  fObject->Release();
  fObject = nullptr;
}

YBDeferEngine::YBDeferEngine(YBObject* object, bool secure, bool freeSpace)
    : YBWipeTask(object, 0), fSecure(secure), fFreeSpace(freeSpace) {}

void YBDeferEngine::Run() {
  fRunning = true;
  YBObject* object = fObject;
  YBAppState* state = YBAppState::Current();
  object->SetCancelled(false);
  if (state) {
    state->SetObjectBeingWiped(object);
    state->ClearErrorShown();
  }
  WipeProgress* window = nullptr;
  OSErr result = CreateProgressWindow(object, fFreeSpace, &window);
  if (result == noErr && window != nullptr) {
    // The progress checks turn it.
    StBusyCursor cursor(kWipeCursorID, true, kWipeCursorFrameTicks);
    result = DoWipe(window);
    // Success claimed short of the end is a failure: the counts are the
    // engine's own 64-bit ones, not the bar's.
    if (result == noErr && window->GetCount() < window->GetMaximum()) result = ioErr;
    // The reporter reads the window by reference, so it has to be told before the delete below.
    if (result == userCanceledErr) ReportWipeStopped(object, *window);
    delete window;
  } else if (result == noErr) {
    result = paramErr;
  }
  // Read before Detach, whose Release may end the object.
  const UInt32 key = object->GetDeferKey();
  OSErr answer = result;
  (void)ResumeDeferredAppleEvents(key, result, &FillWipeReply, &answer);
  if (state) state->SetObjectBeingWiped(nullptr);
  Detach();
  if (result != noErr && result != userCanceledErr && !(state && state->WasErrorShown(result)))
    ShowWipeError(result);
  if (state) state->ClearErrorShown();
  fRunning = false;
  LModelObject::FinalizeLazies();
}

YBDeferWipeAll::YBDeferWipeAll(YBObject* object, bool secure, const std::string& newName)
    : YBDeferEngine(object, secure, false), fNewName(newName) {}

OSErr YBDeferWipeAll::DoWipe(WipeProgress* window) { return fObject->Wipe(window, fSecure, fNewName); }

YBDeferWipeFree::YBDeferWipeFree(YBDisk* disk, bool secure) : YBDeferEngine(disk, secure, true) {}

OSErr YBDeferWipeFree::DoWipe(WipeProgress* window) {
  return static_cast<YBDisk*>(fObject)->WipeFreeSpace(window, fSecure);
}

YBDeferDragWipe::YBDeferDragWipe(YBObject* object) : YBWipeTask(object, 2) {}

void YBDeferDragWipe::Run() {
  fRunning = true;
  YBObject* object = fObject;
  const DescType kind = object->GetModelKind();
  bool confirmed = false;
  if (kind == kWipeKindFile || kind == kWipeKindFolder || kind == kWipeKindDisk)
    confirmed = Confirmation() && Confirmation()(object);
  // Held across the hand-over, so that a temporary object lives on.
  object->Hold();
  // Done before a new engine is built, because its constructor sets the same object's pending
  // task.
  Detach();
  if (confirmed) {
    YBAppState* state = YBAppState::Current();
    const bool secure = state != nullptr && state->SecureDefault();
    // A disk gets only its free space wiped; a file or folder is wiped whole, with an empty new
    // name.
    if (kind == kWipeKindDisk)
      new YBDeferWipeFree(static_cast<YBDisk*>(object), secure);
    else
      new YBDeferWipeAll(object, secure, std::string());
  }
  object->Release();
  fRunning = false;
  LModelObject::FinalizeLazies();
}
