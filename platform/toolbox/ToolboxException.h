// The class library's exception: a failure deep in the code, carrying a
// 32-bit code (a Mac OS error number or a four-character code such as
// 'nilP') and, optionally, a text for the user (an Apple event's reply
// carries it as 'errs'). Commands catch it and turn it into a result or an
// alert.
#pragma once

#include <exception>
#include <string>

#include "platform/toolbox/ToolboxTypes.h"

class ToolboxException : public std::exception {
 public:
  explicit ToolboxException(SInt32 code) : fCode(code) {}
  ToolboxException(SInt32 code, std::string errorString) : fCode(code), fErrorString(std::move(errorString)) {}
  SInt32 GetErrorCode() const { return fCode; }
  // Empty when the failure has no text of its own.
  const std::string& GetErrorString() const { return fErrorString; }
  void SetErrorString(const std::string& text) { fErrorString = text; }
  const char* what() const noexcept override {
    return fErrorString.empty() ? "toolbox exception" : fErrorString.c_str();
  }

 private:
  SInt32 fCode;
  std::string fErrorString;
};

[[noreturn]] inline void ThrowOSErr(SInt32 code) { throw ToolboxException(code); }
inline void ThrowIfOSErr(SInt32 code) {
  if (code != 0) throw ToolboxException(code);
}
template <typename T>
inline T* ThrowIfNil(T* p) {
  if (p == nullptr) throw ToolboxException(kErrNilPointer);
  return p;
}
// Throws the Memory Manager's last error, or memFullErr when it reports none.
void ThrowIfMemError();
// The code of an exception as an OSErr: Mac OS errors pass as they are, other
// codes (four-character codes) become memFullErr for 'nilP' and paramErr else.
OSErr ExceptionToOSErr(SInt32 code);
