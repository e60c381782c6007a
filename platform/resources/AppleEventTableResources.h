// The class library's Apple-event tables ('aedt'): which event number a
// model director gives each event class and ID.
//
//   'aedt'  entries of 12 bytes, no count: event class (4), event ID (4),
//           event number (32-bit)
//
// The reader takes whole entries only: bytes after the last whole entry
// (a partial entry) are left out, never read as one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolbox/MemoryManager.h"
#include "platform/toolbox/ToolboxTypes.h"

struct AppleEventTableEntry {
  OSType eventClass = 0;
  OSType eventID = 0;
  SInt32 eventNumber = 0;
};

struct AppleEventTable {
  std::vector<AppleEventTableEntry> entries;
  size_t droppedBytes = 0;  // a partial entry at the end, left out
};

constexpr size_t kAppleEventTableEntrySize = 12;
constexpr ResType kAppleEventTableType = FourCC("aedt");

// Always noErr: every whole entry is read.
OSErr ReadAppleEventTable(const uint8_t* data, size_t size, AppleEventTable* out);
OSErr ReadAppleEventTable(Handle h, AppleEventTable* out);
void WriteAppleEventTable(const AppleEventTable& in, std::vector<uint8_t>* out);
