/*
 * Turns the bytes of text resources into plain records and back, and looks up single strings
 * through the resource chain. Each record reader passes a parsing lambda to ReadTextRecord, which
 * runs it over a bounds-checked cursor and hands the record over only if the whole resource was
 * sound. The Handle forms open the handle's bytes and call the pointer forms, so the format rules
 * exist once. The writers put the fields out in the order the readers take them, and do not check
 * their values.
 */
#include "platform/resources/TextResources.h"

#include <cstring>

#include "platform/resources/ResourceBytes.h"
#include "platform/resources/ResourceManager.h"

namespace {

// Parses into a local record, so a failure halfway leaves the caller's `out` as it was. The lambda
// returns false once something failed; only a complete parse goes on to the test for leftover
// bytes.
template <typename Record, typename Parse>
OSErr ReadTextRecord(const uint8_t* data, size_t size, Record* out, std::string* why, Parse parse) {
  ResourceCursor c(data, size);
  Record r;
  if (parse(c, r)) c.ExpectEnd("resource");
  OSErr err = ReaderResult(c, why);
  if (err == noErr) *out = std::move(r);
  return err;
}

// Reads one decimal digit from each nibble: 0x27 gives 2 * 10 + 7 = 27, while 0x1A is refused for
// its low nibble of 10. `ok` is written only on failure, so several calls can share one flag; the
// number returned then has no meaning.
int FromBCD(UInt8 b, ResourceCursor& c, const char* what, bool* ok) {
  if ((b >> 4) > 9 || (b & 15) > 9) *ok = c.Fail(std::string(what) + " is not two decimal digits");
  return (b >> 4) * 10 + (b & 15);
}

// The reverse of FromBCD, for values from 0 to 99: 27 gives 2 * 16 + 7 = 0x27.
UInt8 ToBCD(int value) { return UInt8((value / 10) * 16 + value % 10); }

}  // namespace

// 'STR#' and 'STR ' ------------------------------------------------------------

OSErr ReadStringList(const uint8_t* data, size_t size, StringList* out, std::string* why) {
  return ReadTextRecord(data, size, out, why, [](ResourceCursor& c, StringList& list) {
    UInt16 count = 0;
    if (!c.U16("string count", &count)) return false;
    // Each string takes at least its length byte, so a count above the bytes left cannot be true.
    // Testing it before the resize keeps a damaged count from allocating thousands of empty
    // strings.
    if (count > c.Left()) return c.Fail("string count " + std::to_string(count) + " beyond the data");
    list.strings.resize(count);
    for (std::string& s : list.strings)
      if (!c.PString("string", &s)) return false;
    return true;
  });
}

OSErr ReadStringList(Handle h, StringList* out, std::string* why) {
  HandleBytes b(h);
  return ReadStringList(b.data, b.size, out, why);
}

void WriteStringList(const StringList& in, std::vector<uint8_t>* out) {
  ResourceWriter w(out);
  w.U16(UInt16(in.strings.size()));
  for (const std::string& s : in.strings) w.PString(s);
}

OSErr ReadStringResource(const uint8_t* data, size_t size, std::string* out, std::string* why) {
  return ReadTextRecord(data, size, out, why, [](ResourceCursor& c, std::string& s) { return c.PString("string", &s); });
}

// 'vers' -----------------------------------------------------------------------

const char* VersionStageName(UInt8 stage) {
  switch (stage) {
    case 0x20: return "development";
    case 0x40: return "alpha";
    case 0x60: return "beta";
    case 0x80: return "final";
  }
  return nullptr;
}

OSErr ReadVersion(const uint8_t* data, size_t size, VersionRecord* out, std::string* why) {
  return ReadTextRecord(data, size, out, why, [](ResourceCursor& c, VersionRecord& v) {
    UInt8 major = 0, minorFix = 0, revision = 0;
    if (!c.U8("major version", &major) || !c.U8("minor and fix version", &minorFix) || !c.U8("stage", &v.stage) ||
        !c.U8("revision", &revision) || !c.S16("region", &v.region) || !c.PString("short version", &v.shortVersion) ||
        !c.PString("long version", &v.longVersion))
      return false;
    bool ok = true;
    v.major = FromBCD(major, c, "the major version", &ok);
    v.revision = FromBCD(revision, c, "the revision", &ok);
    v.minor = minorFix >> 4;
    v.fix = minorFix & 15;
    // A nibble can hold 10 to 15, so both halves need this test: 0x42 is minor 4, fix 2, but 0x4B
    // is refused. `ok` comes first so that this test and the next are skipped once a check has
    // failed.
    if (ok && (v.minor > 9 || v.fix > 9)) ok = c.Fail("minor or fix version above 9");
    if (ok && VersionStageName(v.stage) == nullptr) ok = c.Fail("unknown stage " + std::to_string(v.stage));
    return ok;
  });
}

OSErr ReadVersion(Handle h, VersionRecord* out, std::string* why) {
  HandleBytes b(h);
  return ReadVersion(b.data, b.size, out, why);
}

void WriteVersion(const VersionRecord& in, std::vector<uint8_t>* out) {
  ResourceWriter w(out);
  w.U8(ToBCD(in.major));
  // Both values must stay within 0 to 9; a fix above 15 would run into the minor version's bits.
  w.U8(UInt8(in.minor << 4 | in.fix));
  w.U8(in.stage);
  w.U8(ToBCD(in.revision));
  w.S16(in.region);
  w.PString(in.shortVersion);
  w.PString(in.longVersion);
}

// 'Txtr' -----------------------------------------------------------------------

OSErr ReadTextTraits(const uint8_t* data, size_t size, TextTraitsRecord* out, std::string* why) {
  return ReadTextRecord(data, size, out, why, [](ResourceCursor& c, TextTraitsRecord& t) {
    if (!c.S16("size", &t.size) || !c.S16("style", &t.style) || !c.S16("justification", &t.justification) ||
        !c.S16("mode", &t.mode) || !c.ReadRGB("colour", &t.color) || !c.S16("font number", &t.fontNumber) ||
        !c.PString("font name", &t.fontName))
      return false;
    // Traits are often stored padded to an even length.
    if (c.Left() == 1) return c.Skip("padding", 1);
    return true;
  });
}

OSErr ReadTextTraits(Handle h, TextTraitsRecord* out, std::string* why) {
  HandleBytes b(h);
  return ReadTextTraits(b.data, b.size, out, why);
}

void WriteTextTraits(const TextTraitsRecord& in, std::vector<uint8_t>* out) {
  ResourceWriter w(out);
  w.S16(in.size);
  w.S16(in.style);
  w.S16(in.justification);
  w.S16(in.mode);
  w.WriteRGB(in.color);
  w.S16(in.fontNumber);
  w.PString(in.fontName);
}

// 'styl' and 'TEXT' ----------------------------------------------------------------

OSErr ReadStyleRuns(const uint8_t* data, size_t size, StyleRuns* out, std::string* why) {
  return ReadTextRecord(data, size, out, why, [](ResourceCursor& c, StyleRuns& s) {
    UInt16 count = 0;
    if (!c.U16("run count", &count)) return false;
    // The size must match exactly: 2 runs need 40 bytes, and 39 or 41 are refused. No runs at all
    // is valid when nothing follows the count.
    if (size_t(count) * 20 != c.Left())
      return c.Fail(std::to_string(count) + " runs need " + std::to_string(size_t(count) * 20) + " bytes, " +
                    std::to_string(c.Left()) + " follow");
    for (UInt16 i = 0; i < count; ++i) {
      StyleRun r;
      UInt8 filler = 0;
      if (!c.S32("run start", &r.start) || !c.S16("line height", &r.height) || !c.S16("ascent", &r.ascent) ||
          !c.S16("font", &r.font) || !c.U8("face", &r.face) || !c.U8("filler", &filler) || !c.S16("size", &r.size) ||
          !c.ReadRGB("colour", &r.color))
        return false;
      if (i == 0 && r.start != 0) return c.Fail("the first run starts at " + std::to_string(r.start) + ", not 0");
      // With the first run at 0, strictly rising starts also rule out negative and duplicate ones.
      // ReadStyledText relies on this when it casts a start to size_t.
      if (i > 0 && r.start <= s.runs.back().start) return c.Fail("run " + std::to_string(i + 1) + " does not start after the one before");
      s.runs.push_back(r);
    }
    return true;
  });
}

OSErr ReadStyleRuns(Handle h, StyleRuns* out, std::string* why) {
  HandleBytes b(h);
  return ReadStyleRuns(b.data, b.size, out, why);
}

void WriteStyleRuns(const StyleRuns& in, std::vector<uint8_t>* out) {
  ResourceWriter w(out);
  w.U16(UInt16(in.runs.size()));
  for (const StyleRun& r : in.runs) {
    w.S32(r.start);
    w.S16(r.height);
    w.S16(r.ascent);
    w.S16(r.font);
    w.U8(r.face);
    // The filler byte, which the reader drops, is written as 0 whatever it was before.
    w.U8(0);
    w.S16(r.size);
    w.WriteRGB(r.color);
  }
}

OSErr ReadStyledText(const uint8_t* text, size_t textSize, const uint8_t* styles, size_t stylesSize, StyledText* out,
                     std::string* why) {
  StyledText r;
  if (textSize) r.text.assign(reinterpret_cast<const char*>(text), textSize);
  OSErr err = ReadStyleRuns(styles, stylesSize, &r.styles, why);
  if (err != noErr) return err;
  // In a text of 10 bytes a run may start at 9 but not at 10. Start 0 is exempt, so that an empty
  // text can still carry the style of its first run.
  for (const StyleRun& run : r.styles.runs)
    if (run.start != 0 && size_t(run.start) >= textSize) {
      if (why) *why = "a style run starts at " + std::to_string(run.start) + ", past the text's " + std::to_string(textSize) + " bytes";
      return badExtResource;
    }
  *out = std::move(r);
  return noErr;
}

OSErr ReadStyledText(Handle text, Handle styles, StyledText* out, std::string* why) {
  HandleBytes t(text), s(styles);
  return ReadStyledText(t.data, t.size, s.data, s.size, out, why);
}

// The Resource Manager's string calls ---------------------------------------------

void GetIndString(Str255 theString, SInt16 strListID, SInt16 index) {
  if (theString == nullptr) return;
  // Set first, so that every early return below leaves an empty string.
  theString[0] = 0;
  if (index < 1) return;
  // The handle belongs to its resource file, so it is not disposed of here.
  Handle h = GetResource(kStringListType, strListID);
  HandleBytes b(h);
  if (b.data == nullptr || b.size < 2) return;
  // Walks to the string without reading the whole list, every length checked.
  ResourceCursor c(b.data, b.size);
  UInt16 count = 0;
  c.U16("string count", &count);
  if (UInt16(index) > count) return;
  // Strings have no offset table, so those before the wanted one must be read too; each overwrites
  // `s`. For index 2 the loop reads string 1, then string 2, which is the one copied.
  std::string s;
  for (SInt16 i = 1; i <= index; ++i)
    if (!c.PString("string", &s)) return;
  theString[0] = UInt8(s.size());
  std::memcpy(theString + 1, s.data(), s.size());
}

// Gives the resource's own handle, not a copy, so changing its bytes changes the loaded resource.
StringHandle GetString(SInt16 stringID) { return reinterpret_cast<StringHandle>(GetResource(kStringType, stringID)); }
