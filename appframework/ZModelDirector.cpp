/*
 * Passes Apple events to the class library's director and, when one fails with a ToolboxException,
 * lets the installed function supply a missing error text before the exception travels on.
 */
#include "appframework/ZModelDirector.h"

void AddErrorText(ToolboxException& ioError, ErrorTextProc proc) {
  const SInt32 code = ioError.GetErrorCode();
  if (proc == nullptr || code < -32768 || code > 32767 || !ioError.GetErrorString().empty()) return;
  Str255 text = {0};
  proc(code, text);
  if (text[0] != 0) ioError.SetErrorString(std::string(reinterpret_cast<const char*>(text + 1), text[0]));
}

ZModelDirector::ZModelDirector(LModelObject* inDefaultModel) : LModelDirector(inDefaultModel) {}

void ZModelDirector::HandleAppleEvent(const AppleEvent& inAppleEvent, AppleEvent& outAEReply, SInt32 inAENumber) {
  try {
    LModelDirector::HandleAppleEvent(inAppleEvent, outAEReply, inAENumber);
  } catch (ToolboxException& e) {
    AddErrorText(e, mErrorText);
    // Rethrows the same object that was changed above, so the added text goes with it.
    throw;
  }
}
