/*
 * Converts Apple-event tables between packed 12-byte entries and a vector of records. The entry
 * count comes from the size alone, and the writer stores no count either.
 */
#include "platform/resources/AppleEventTableResources.h"

#include "platform/resources/ResourceBytes.h"

OSErr ReadAppleEventTable(const uint8_t* data, size_t size, AppleEventTable* out) {
  AppleEventTable table;
  // 30 bytes hold 2 whole entries and leave 6 dropped bytes. Null data counts as an empty table.
  const size_t whole = data == nullptr ? 0 : size / kAppleEventTableEntrySize;
  ResourceCursor c(data, whole * kAppleEventTableEntrySize);
  table.entries.reserve(whole);
  for (size_t i = 0; i < whole; ++i) {
    AppleEventTableEntry e;
    if (!c.U32("event class", &e.eventClass) || !c.U32("event ID", &e.eventID) ||
        !c.S32("event number", &e.eventNumber))
      break;  // cannot happen: the cursor covers whole entries only
    table.entries.push_back(e);
  }
  table.droppedBytes = data == nullptr ? 0 : size - whole * kAppleEventTableEntrySize;
  *out = std::move(table);
  return noErr;
}

OSErr ReadAppleEventTable(Handle h, AppleEventTable* out) {
  HandleBytes b(h);
  return ReadAppleEventTable(b.data, b.size, out);
}

// Only entries are written; droppedBytes is not, so a table read with a partial entry comes back
// shorter.
void WriteAppleEventTable(const AppleEventTable& in, std::vector<uint8_t>* out) {
  ResourceWriter w(out);
  for (const AppleEventTableEntry& e : in.entries) {
    w.U32(e.eventClass);
    w.U32(e.eventID);
    w.S32(e.eventNumber);
  }
}
