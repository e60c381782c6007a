// The argument grammar of halvik-ae, the command-line sender:
//
//   halvik-ae [--no-reply] [--timeout TICKS|none] TARGET CLASS ID [KEY=VALUE]...
//
//   TARGET  sign:CODE (a running program's signature) or pid:N (its process
//           number)
//   CLASS, ID, KEY, CODE
//           four characters each; the KEY '----' is the direct object
//   VALUE   "text" (\" and \\ inside)   123, -5 ('long')
//           shor:N  magn:N              true, false
//           enum:CODE  type:CODE        alias:PATH or alias:"PATH"
//           [VALUE, VALUE, ...]         obj:SPEC
//   SPEC    ITEM [of ITEM]...: the first is the innermost, the last is in
//           the application. ITEM is CODE "name", CODE N (position, negative
//           from the end), CODE id N, or prop CODE.
//
// The time-out is in ticks (default: the Apple Event Manager's).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/events/AppleEvents.h"

struct SendValue {
  enum Kind { kText, kLong, kShort, kMagnitude, kBoolean, kEnum, kType, kAlias, kList, kObject };
  Kind kind = kText;
  std::string text;  // text, alias path, object name
  SInt64 number = 0;
  OSType code = 0;
  std::vector<SendValue> items;  // list items
  // Object specifier: one item a level, innermost first.
  struct Level {
    OSType want = 0;
    OSType form = 0;  // formName, formAbsolutePosition, formUniqueID, formPropertyID
    std::string name;
    SInt32 number = 0;
    OSType property = 0;
  };
  std::vector<Level> levels;
};

struct SendRequest {
  bool bySignature = true;
  OSType signature = 0;
  pid_t pid = 0;
  AEEventClass eventClass = 0;
  AEEventID eventID = 0;
  bool wantReply = true;
  SInt32 timeout = kAEDefaultTimeout;
  std::vector<std::pair<AEKeyword, SendValue>> parameters;
};

// False with a message on anything the grammar does not take.
bool ParseSendArguments(const std::vector<std::string>& args, SendRequest* request, std::string* error);
// One VALUE (the fuzz target and the tests use it alone).
bool ParseSendValue(const std::string& text, SendValue* value, std::string* error);

// The event to send. Aliases are made from their paths (fnfErr when a
// path names nothing).
OSErr BuildSendEvent(const SendRequest& request, AppleEvent* event);
OSErr BuildSendValue(const SendValue& value, AEDesc* desc);

// A descriptor written in the grammar's words, for printing replies.
std::string DescribeDesc(const AEDesc* desc);
