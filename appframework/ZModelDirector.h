// The programs' model director: the class library's, with an optional
// error-text function that gives a failed Apple event's reply its 'errs'
// text when the failure carries none.
#pragma once

#include "platform/events/LModelDirector.h"
#include "platform/toolbox/ToolboxException.h"

// Error number in, length-prefixed text out (empty: no text).
typedef void (*ErrorTextProc)(SInt32 error, Str255 outText);

// Puts proc's text for the error into the exception when the error fits in
// 16 bits, the exception has no text yet and the text is not empty.
void AddErrorText(ToolboxException& ioError, ErrorTextProc proc);

class ZModelDirector : public LModelDirector {
 public:
  explicit ZModelDirector(LModelObject* inDefaultModel);

  void SetErrorTextProc(ErrorTextProc proc) { mErrorText = proc; }
  ErrorTextProc GetErrorTextProc() const { return mErrorText; }

  void HandleAppleEvent(const AppleEvent& inAppleEvent, AppleEvent& outAEReply, SInt32 inAENumber) override;

 private:
  ErrorTextProc mErrorText = nullptr;
};
