/*
 * Turns 'KCHR' bytes into a KeyboardLayout and back. ReadKeyboardLayout walks the data once
 * through a ResourceCursor, in the order of the format, and fills a local layout that reaches the
 * caller only when the whole resource has passed. A failure is held in the cursor, so later stages
 * test Failed() instead of returning early. WriteKeyboardLayout emits the same fields in the same
 * order and does no checking of its own.
 */
#include "platform/resources/KeyboardLayoutResource.h"

#include "platform/resources/ResourceBytes.h"

OSErr ReadKeyboardLayout(const uint8_t* data, size_t size, KeyboardLayout* out, std::string* why) {
  ResourceCursor c(data, size);
  KeyboardLayout layout;
  UInt16 tableCount = 0, deadCount = 0;
  // Held until the table count, which follows the 256 entries, is known; only then can the entries
  // be checked.
  const uint8_t* modifiers = nullptr;
  if (c.S16("version", &layout.version) && c.Span("modifier table", 256, &modifiers) &&
      c.U16("table count", &tableCount)) {
    if (tableCount == 0) {
      c.Fail("no character table");
    } else if (size_t(tableCount) * 128 > c.Left()) {
      c.Fail(std::to_string(tableCount) + " character tables need " + std::to_string(size_t(tableCount) * 128) +
             " bytes, " + std::to_string(c.Left()) + " follow");
    } else {
      for (size_t m = 0; m < 256 && !c.Failed(); ++m) {
        layout.modifierTables[m] = modifiers[m];
        // Table numbers count from 0: with 2 tables, entries 0 and 1 pass and 2 fails.
        if (modifiers[m] >= tableCount)
          c.Fail("modifier combination " + std::to_string(m) + " names table " + std::to_string(modifiers[m]) +
                 " of " + std::to_string(tableCount));
      }
      // The size test above bounds this allocation by the data really present.
      layout.tables.resize(tableCount);
      for (auto& table : layout.tables) {
        const uint8_t* bytes = nullptr;
        if (!c.Span("character table", 128, &bytes)) break;
        std::copy(bytes, bytes + 128, table.begin());
      }
    }
  }
  if (!c.Failed() && c.U16("dead-key count", &deadCount)) {
    // Each record takes at least 6 bytes: no count may claim more.
    if (size_t(deadCount) * 6 > c.Left())
      c.Fail(std::to_string(deadCount) + " dead keys cannot fit in " + std::to_string(c.Left()) + " bytes");
    for (UInt16 i = 0; i < deadCount && !c.Failed(); ++i) {
      KeyboardDeadKey dk;
      UInt16 completions = 0;
      if (!c.U8("dead-key table", &dk.table) || !c.U8("dead-key key code", &dk.keyCode) ||
          !c.U16("completion count", &completions))
        break;
      if (dk.table >= tableCount) {
        c.Fail("dead key " + std::to_string(i) + " names table " + std::to_string(dk.table));
        break;
      }
      // A key code indexes a 128-entry character table.
      if (dk.keyCode > 127) {
        c.Fail("dead key " + std::to_string(i) + " has key code " + std::to_string(dk.keyCode));
        break;
      }
      // 2 bytes a completion plus 2 for the no-match entry: 3 completions need 8 bytes. The reads
      // below rely on this test and are not checked one by one.
      if (size_t(completions) * 2 + 2 > c.Left()) {
        c.Fail("dead key " + std::to_string(i) + ": " + std::to_string(completions) +
               " completions run past the resource");
        break;
      }
      for (UInt16 k = 0; k < completions; ++k) {
        UInt8 next = 0, result = 0;
        c.U8("completion character", &next);
        c.U8("completion result", &result);
        dk.completions.push_back({next, result});
      }
      // The filler's value is dropped; the writer puts 0 there.
      c.Skip("no-match filler", 1);
      c.U8("no-match character", &dk.noMatch);
      layout.deadKeys.push_back(std::move(dk));
    }
    if (!c.Failed()) c.ExpectEnd("keyboard layout");
  }
  OSErr err = ReaderResult(c, why);
  // On failure the caller's layout keeps its old contents.
  if (err == noErr) *out = std::move(layout);
  return err;
}

OSErr ReadKeyboardLayout(Handle h, KeyboardLayout* out, std::string* why) {
  HandleBytes b(h);
  return ReadKeyboardLayout(b.data, b.size, out, why);
}

void WriteKeyboardLayout(const KeyboardLayout& in, std::vector<uint8_t>* out) {
  ResourceWriter w(out);
  w.S16(in.version);
  for (UInt8 t : in.modifierTables) w.U8(t);
  w.U16(UInt16(in.tables.size()));
  for (const auto& table : in.tables)
    for (UInt8 ch : table) w.U8(ch);
  w.U16(UInt16(in.deadKeys.size()));
  for (const KeyboardDeadKey& dk : in.deadKeys) {
    w.U8(dk.table);
    w.U8(dk.keyCode);
    w.U16(UInt16(dk.completions.size()));
    for (auto [next, result] : dk.completions) {
      w.U8(next);
      w.U8(result);
    }
    w.U8(0);
    w.U8(dk.noMatch);
  }
}
