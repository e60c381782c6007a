// Binds the fields, names, captions, bit boxes and jump buttons of a
// template row to a byte buffer, and stores edited fields back into it.
// Mixed into the views that show blocks through templates.
//
// Every read and write stays inside the buffer size it holds: a field
// whose bytes (or whose stored string's start) lie outside shows nothing,
// is disabled and is never stored; strings are cut at the buffer end.
#pragma once

#include "platform/text/TextEncodingConverter.h"
#include "platform/ui/core/LBroadcaster.h"
#include "platform/ui/core/LCommander.h"

class LView;
class QXSmartField;
class QXMLTENameField;

class QXSmartFieldInterpreter {
 public:
  QXSmartFieldInterpreter() = default;
  virtual ~QXSmartFieldInterpreter() = default;

  virtual void BindSmartField(QXSmartField* field, UInt8* buffer, TextEncoding encoding);
  virtual void BindNameField(QXMLTENameField* field, UInt8* buffer);
  virtual void FillView(LView* row, UInt8* buffer, TextEncoding encoding);
  virtual void StoreSmartField(QXSmartField* field, UInt8* buffer, TextEncoding encoding);
  virtual void StoreNameField(QXMLTENameField* field, UInt8* buffer);

  void SetFieldCommander(LCommander* commander) { fCommander = commander; }
  LCommander* GetFieldCommander() const { return fCommander; }
  void SetHexDisplay(Boolean hex) { fHex = hex; }
  Boolean GetHexDisplay() const { return fHex; }
  void SetOffsetDigits(UInt8 digits) { fOffsetDigits = digits; }
  UInt8 GetOffsetDigits() const { return fOffsetDigits; }
  void SetFieldListener(LListener* listener) { fListener = listener; }
  LListener* GetFieldListener() const { return fListener; }
  void SetBufferSize(UInt32 size) { fBufferSize = size; }
  UInt32 GetBufferSize() const { return fBufferSize; }

 private:
  LCommander* fCommander = nullptr;
  Boolean fHex = false;
  UInt8 fOffsetDigits = 3;
  LListener* fListener = nullptr;
  UInt32 fBufferSize = 0;
};
