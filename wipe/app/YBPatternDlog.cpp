/*
 * Runs the modal editor for the user pattern, which shows the same bytes either as characters or
 * as hexadecimal digits. ShowPatternDialog loads the bytes from the preferences as text, and each
 * change of mode reads the field, converts its content and writes it back, so the field holds the
 * working copy. On OK the text is turned into bytes, stored and recorded as an Apple event; Cancel
 * leaves the stored pattern alone. The mode outlives the dialog in the saved window state, which
 * CaptureWindowState writes and SavedHexMode reads.
 */
#include "wipe/app/YBPatternDlog.h"

#include <cstring>

#include "platform/events/AEObjects.h"
#include "platform/events/AppleEvents.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/core/LCommander.h"
#include "platform/ui/core/LControl.h"
#include "platform/ui/core/LEditField.h"
#include "platform/ui/core/LEventDispatcher.h"
#include "platform/ui/core/LRadioGroup.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/StDialogHandler.h"
#include "platform/ui/core/URegistrar.h"
#include "ui/ZButtonKeyAttachment.h"
#include "ui/ZStDialogHandler.h"
#include "ui/ZWindow.h"
#include "wipe/app/YBApplication.h"
#include "wipe/model/YBAppState.h"
#include "wipe/model/YBPrefs.h"

namespace {

constexpr MessageT kPatternOK = 900;
constexpr MessageT kPatternCancel = 901;
constexpr SInt16 kTextChars = SInt16(kYBPatternMaxBytes);
constexpr UInt32 kStateSize = 10;  // the rectangle, then the hexadecimal flag and a spare byte

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

// Editing keys keep the status EditKeyStatus gives them; only keys it calls input are tested as
// characters. Spaces pass beside the digits because HexToPattern takes them as separators.
EKeyStatus HexKeyFilter(LEditField*, UInt16 charCode, UInt8*, UInt16 modifiers) {
  const EKeyStatus status = UKeyFilters::EditKeyStatus(charCode, modifiers);
  if (status != keyStatus_Input) return status;
  // The key code rides in the high byte.
  const char c = char(charCode & 0xFF);
  if (UInt8(c) < 0x20 || c == 0x7F) return keyStatus_NotPrinting;
  const bool digit = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
  return digit || c == ' ' ? keyStatus_Input : keyStatus_Reject;
}

std::string FieldText(LEditField* field) {
  const std::vector<UInt8> text = field->GetText();
  return std::string(text.begin(), text.end());
}

// Converts what the field holds, so it must be called only when the mode really changes: a second
// call for hexadecimal would turn the digits "41" into "3431".
void SetMode(LEditField* field, bool hex) {
  const std::string text = FieldText(field);
  if (hex) {
    field->SetKeyFilter(&HexKeyFilter);
    // The largest pattern fits: 512 bytes give 1024 digits and 255 spaces, 1279 characters.
    field->SetMaxChars(kYBPatternHexChars);
    const std::string shown = PatternToHex(std::vector<UInt8>(text.begin(), text.end()));
    field->SetText(shown.data(), SInt32(shown.size()));
  } else {
    field->SetKeyFilter(&UKeyFilters::PrintingCharField);
    field->SetMaxChars(kTextChars);
    const std::vector<UInt8> bytes = HexToPattern(text);
    field->SetText(bytes.data(), SInt32(bytes.size()));
  }
  field->SelectAll();
}

// Records the new pattern as a set-data event of 'pPat', not executed.
void RecordPatternChange(const std::vector<UInt8>& bytes) {
  ProcessSerialNumber self{0, kCurrentProcess};
  AEDesc target, event, reply, nullContainer, key, property;
  // All six start as null descriptors, so the disposal at the end is valid wherever the chain of
  // calls stops.
  for (AEDesc* d : {&target, &event, &reply, &nullContainer, &key, &property}) AEInitializeDesc(d);
  const DescType pattern = kYBPropPattern;
  if (AECreateDesc(typeProcessSerialNumber, &self, sizeof self, &target) == noErr &&
      AECreateAppleEvent(kAECoreSuite, kAESetData, &target, kAutoGenerateReturnID, kAnyTransactionID, &event) ==
          noErr &&
      AECreateDesc(typeType, &pattern, sizeof pattern, &key) == noErr &&
      CreateObjSpecifier(cProperty, &nullContainer, formPropertyID, &key, false, &property) == noErr &&
      AEPutParamDesc(&event, keyDirectObject, &property) == noErr &&
      AEPutParamPtr(&event, keyAEData, typeChar, bytes.data(), Size(bytes.size())) == noErr)
    (void)AESend(&event, &reply, kAENoReply | kAEDontExecute, kAENormalPriority, kAEDefaultTimeout, nullptr,
                 nullptr);
  // CreateObjSpecifier was told not to dispose of its inputs, so the container and the key are
  // released here too.
  for (AEDesc* d : {&target, &event, &reply, &nullContainer, &key, &property}) AEDisposeDesc(d);
}

// False without preferences, without a saved state or with one shorter than 10 bytes; the editor
// then opens in text mode.
bool SavedHexMode() {
  YBPrefs* prefs = CurrentWipePrefs();
  UInt8 block[kStateSize] = {};
  Size size = 0;
  return prefs != nullptr && prefs->ReadData(kWindowStatePrefType, kYBPatternDialogID, block, sizeof block, &size) &&
         size >= Size(kStateSize) && block[8] != 0;
}

}  // namespace

YBPatternDlog::YBPatternDlog(LStream* stream) : YBDialogBox(stream) { *stream >> fTextKey >> fHexKey; }

// The base class goes first and the flag follows the rectangle at offset 8, so outBlock needs room
// for 10 bytes. fHex is what ShowPatternDialog last passed to SetHexMode.
void YBPatternDlog::CaptureWindowState(UInt8* outBlock, UInt32& outSize) {
  YBDialogBox::CaptureWindowState(outBlock, outSize);
  outBlock[8] = fHex ? 1 : 0;
  outBlock[9] = 0;
  outSize = kStateSize;
}

void RegisterPatternDialogClasses() { URegistrar::RegisterClass<YBPatternDlog>(kYBPatternDialogClassID); }

std::string PatternToHex(const std::vector<UInt8>& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
    // No space follows the last byte: 01 02 gives "0102", while 01 02 03 gives "0102 03".
    if (i % 2 == 1 && i + 1 < bytes.size()) out += ' ';
  }
  return out;
}

std::vector<UInt8> HexToPattern(const std::string& hex) {
  std::vector<UInt8> bytes;
  size_t i = 0;
  while (i < hex.size() && bytes.size() < kYBPatternMaxBytes) {
    if (hex[i] == ' ') {
      ++i;
      continue;
    }
    size_t end = hex.find(' ', i);
    if (end == std::string::npos) end = hex.size();
    size_t at = i;
    // "123 4" gives 01 23 04: the odd run "123" spends its first digit alone, which leaves an even
    // number for the pairs below. The outer loop has already made sure there is room for this
    // byte.
    if ((end - i) % 2 == 1) bytes.push_back(UInt8(DigitValue(hex[at++])));
    for (; at + 1 < end && bytes.size() < kYBPatternMaxBytes; at += 2)
      bytes.push_back(UInt8(DigitValue(hex[at]) << 4 | DigitValue(hex[at + 1])));
    i = end;
  }
  if (bytes.size() > kYBPatternMaxBytes) bytes.resize(kYBPatternMaxBytes);
  return bytes;
}

bool CanShowPatternDialog() {
  return dynamic_cast<StDialogHandler*>(LEventDispatcher::GetCurrentEventDispatcher()) == nullptr;
}

void ShowPatternDialog() {
  YBPrefs* prefs = CurrentWipePrefs();
  if (prefs == nullptr || !CanShowPatternDialog()) return;
  ZStDialogHandler handler(kYBPatternDialogID, LCommander::GetTopCommander());
  auto* dialog = dynamic_cast<YBPatternDlog*>(handler.GetDialog());
  if (dialog == nullptr) return;
  auto* field = dynamic_cast<LEditField*>(dialog->FindPaneByID(kYBPatternFieldPane));
  auto* textRadio = dynamic_cast<LControl*>(dialog->FindPaneByID(kYBPatternTextPane));
  auto* hexRadio = dynamic_cast<LControl*>(dialog->FindPaneByID(kYBPatternHexPane));
  if (field == nullptr || textRadio == nullptr || hexRadio == nullptr) return;
  // The field is the target and sees the keys first. A command key comes
  // as typed: lower case without Shift. A layout without its keys has none.
  for (LAttachable* host : {static_cast<LAttachable*>(dialog), static_cast<LAttachable*>(field)}) {
    if (dialog->GetTextKey() > 0x20)
      new ZButtonKeyAttachment(host, dialog->GetTextKey(), cmdKey, false, kYBPatternTextPane);
    if (dialog->GetHexKey() > 0x20)
      new ZButtonKeyAttachment(host, dialog->GetHexKey(), cmdKey, false, kYBPatternHexPane);
  }
  LRadioGroup radios;
  radios.AddRadio(textRadio);
  radios.AddRadio(hexRadio);

  UInt8 buffer[kYBPatternMaxBytes];
  UInt32 length = 0;
  prefs->GetUserPattern(buffer, &length);
  field->SetKeyFilter(&UKeyFilters::PrintingCharField);
  field->SetMaxChars(kTextChars);
  // The bytes go in as text whatever the saved mode, because SetMode converts from what the field
  // holds.
  field->SetText(buffer, SInt32(std::min<UInt32>(length, kYBPatternMaxBytes)));
  // This says how the field's present text is to be read, so it changes only together with a call
  // of SetMode.
  bool hex = false;
  textRadio->SetValue(1);
  if (SavedHexMode()) {
    hex = true;
    hexRadio->SetValue(1);
    SetMode(field, true);
  }
  dialog->SetHexMode(hex);
  field->SelectAll();
  LCommander::SwitchTarget(field);
  handler.ShowDialogNow();
  for (;;) {
    const MessageT message = handler.DoDialog();
    if (message == kPatternCancel) break;
    if (message == kPatternOK) {
      const std::string text = FieldText(field);
      std::vector<UInt8> bytes = hex ? HexToPattern(text) : std::vector<UInt8>(text.begin(), text.end());
      if (bytes.size() > kYBPatternMaxBytes) bytes.resize(kYBPatternMaxBytes);
      // An empty field, or one of spaces alone in hexadecimal mode, still gives a pattern of one
      // byte.
      if (bytes.empty()) bytes.push_back(0xA5);
      (void)prefs->SetUserPattern(bytes.data(), UInt32(bytes.size()));
      RecordPatternChange(bytes);
      break;
    }
    // Messages other than OK and Cancel all come here, so the button's value is polled rather than
    // the messages told apart. An unchanged mode leaves the typed text untouched.
    const bool wantHex = hexRadio->GetValue() != 0;
    if (wantHex != hex) {
      hex = wantHex;
      SetMode(field, hex);
      dialog->SetHexMode(hex);
    }
  }
}
