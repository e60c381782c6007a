// The class library's exception: a failure deep in the code, carrying a
// 32-bit code (a Mac OS error number or a four-character code such as
// 'nilP'). Commands catch it and turn it into a result or an alert.
#pragma once

#include <exception>

#include "platform/toolbox/ToolboxTypes.h"

class ToolboxException : public std::exception {
 public:
  explicit ToolboxException(SInt32 code) : fCode(code) {}
  SInt32 GetErrorCode() const { return fCode; }
  const char* what() const noexcept override { return "toolbox exception"; }

 private:
  SInt32 fCode;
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
