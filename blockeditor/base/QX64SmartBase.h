// What the 64-bit number fields and captions share: a radix (decimal or
// hexadecimal) and the value shown in it. The text is read and written by
// the rules of QXNumberText.h; a subclass decides whether a value is
// accepted (a field's range) and where the text lives.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

class QX64SmartBase {
 public:
  virtual ~QX64SmartBase() = default;

  // The text read in the current radix.
  virtual UInt64 GetValue64();
  // Shown when accepted; nothing changes otherwise.
  virtual void SetValue64(UInt64 value);
  virtual Boolean AcceptValue64(UInt64 value) = 0;
  // The value sign-extended to 64 bits.
  virtual Boolean AcceptValue32(SInt32 value);
  // The low 32 bits of the text's value.
  virtual SInt32 GetValue32();
  // '$' and 8 digits, or signed decimal with thousands separators.
  virtual void SetValue32(SInt32 value);
  // Shows the value again in the new radix.
  virtual void SetHex(Boolean hex);
  virtual void SetKeyFilter(Boolean hex) = 0;
  virtual Boolean IsHex() const { return fHex; }
  virtual void SetText(ConstStr255Param text) = 0;
  virtual void GetText(Str255 text) = 0;

 protected:
  // The value's text in the current radix, with no acceptance asked.
  void ShowValue64(UInt64 value);

  Boolean fHex = false;
};
