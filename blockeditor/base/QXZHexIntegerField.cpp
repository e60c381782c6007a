/*
 * Sends every command through the paste filter in hexadecimal mode. HostObeyCommand goes through
 * PasteUnfiltered, which is given a function that reaches the toolkit field's own handling.
 */
#include "blockeditor/base/QXZHexIntegerField.h"

namespace {

Boolean HexFieldHostCommand(LEditField* field, CommandT command, void* ioParam) {
  // The qualified name bypasses virtual dispatch; a plain ObeyCommand call would land in the
  // filter again.
  return static_cast<QXZHexIntegerField*>(field)->ZHexIntegerField::ObeyCommand(command, ioParam);
}

}  // namespace

QXZHexIntegerField::QXZHexIntegerField(LStream* stream) : ZHexIntegerField(stream) {}

Boolean QXZHexIntegerField::ObeyCommand(CommandT command, void* ioParam) { return FilterPaste(command, ioParam, true); }

Boolean QXZHexIntegerField::HostObeyCommand(CommandT command, void* ioParam) {
  return PasteUnfiltered(this, command, ioParam, &HexFieldHostCommand);
}
