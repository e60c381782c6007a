/*
 * Parses 'PPob' streams into trees of objects and writes them back. The parser reads tagged
 * records in order, holds 'dopl' and 'user' prefixes until the next object, and decodes the start
 * of each object's data with the field tables of its layout class. Objects keep their raw data
 * next to the decoded fields, and the writer uses only the raw data, so an edited field must be
 * encoded back into it to have an effect.
 */
#include "platform/resources/PPobStream.h"

#include "platform/resources/ResourceBytes.h"

namespace {

constexpr OSType kTagObject = FourCC("objd");
constexpr OSType kTagBegin = FourCC("begs");
constexpr OSType kTagEnd = FourCC("ends");
constexpr OSType kTagDoppelganger = FourCC("dopl");
constexpr OSType kTagUser = FourCC("user");
constexpr OSType kTagEndOfStream = FourCC("end.");

using FieldKind = StreamFieldKind;

// Integers, colors and patterns all land in `number`, while strings and lists have members of
// their own. The value keeps a pointer to its field, which EncodeStreamValue needs to choose the
// width.
bool ReadValue(ResourceCursor& c, const StreamField& f, StreamValue* v) {
  v->field = &f;
  const char* what = f.name;
  switch (f.kind) {
    case FieldKind::kInt8: {
      UInt8 b = 0;
      if (!c.U8(what, &b)) return false;
      // The cast restores the sign: 0xFF becomes -1 here but 255 for kUInt8.
      v->number = int8_t(b);
      return true;
    }
    case FieldKind::kUInt8:
    case FieldKind::kBool: {
      UInt8 b = 0;
      if (!c.U8(what, &b)) return false;
      // A flag keeps its byte as read, so a 2 is written back as 2 and not as 1.
      v->number = b;
      return true;
    }
    case FieldKind::kInt16:
    case FieldKind::kResID: {
      SInt16 n = 0;
      if (!c.S16(what, &n)) return false;
      v->number = n;
      return true;
    }
    case FieldKind::kUInt16: {
      UInt16 n = 0;
      if (!c.U16(what, &n)) return false;
      v->number = n;
      return true;
    }
    case FieldKind::kInt32:
    case FieldKind::kPaneID: {
      SInt32 n = 0;
      if (!c.S32(what, &n)) return false;
      v->number = n;
      return true;
    }
    case FieldKind::kUInt32:
    case FieldKind::kOSType: {
      UInt32 n = 0;
      if (!c.U32(what, &n)) return false;
      v->number = n;
      return true;
    }
    case FieldKind::kPString:
      return c.PString(what, &v->text);
    case FieldKind::kRGB: {
      RGBColor rgb{};
      if (!c.ReadRGB(what, &rgb)) return false;
      // Red is widened before the shift, which would not fit an int. Components 0x1234, 0x5678 and
      // 0x9ABC give 0x123456789ABC.
      v->number = int64_t(rgb.red) << 32 | int64_t(rgb.green) << 16 | rgb.blue;
      return true;
    }
    case FieldKind::kPattern: {
      UInt32 hi = 0, lo = 0;
      if (!c.U32(what, &hi) || !c.U32(what, &lo)) return false;
      // Joined as unsigned so that a set top bit is no problem; eight 0xFF bytes become -1, the
      // form the field tables use for black.
      v->number = int64_t(uint64_t(hi) << 32 | lo);
      return true;
    }
    case FieldKind::kResIDList:
    case FieldKind::kPaneIDList: {
      UInt16 count = 0;
      if (!c.U16(what, &count)) return false;
      const size_t width = f.kind == FieldKind::kResIDList ? 2 : 4;
      // Checked before the loop, so a large count in short data fails before the list grows, and
      // the reads below have their bytes. Three pane IDs need 12.
      if (size_t(count) * width > c.Left())
        return c.Fail(std::string(what) + ": " + std::to_string(count) + " entries beyond the data");
      for (UInt16 i = 0; i < count; ++i) {
        if (width == 2) {
          SInt16 n = 0;
          c.S16(what, &n);
          v->list.push_back(n);
        } else {
          SInt32 n = 0;
          c.S32(what, &n);
          v->list.push_back(n);
        }
      }
      return !c.Failed();
    }
  }
  return c.Fail("unknown field kind");
}

// Good for one Run, since the cursor is not rewound.
class StreamParser {
 public:
  StreamParser(const uint8_t* data, size_t size) : fCursor(data, size) {}

  OSErr Run(PPobStream* out, std::string* why) {
    ResourceCursor& c = fCursor;
    SInt16 version = 0;
    if (c.S16("stream version", &version) && version != kPPobStreamVersion)
      c.Fail("stream version " + std::to_string(version) + ", not 2");
    PPobStream stream;
    // The open lists, innermost last. The pointers stay valid because objects are added only to
    // the last list: the vectors holding the open groups' owners can't grow, and so can't move
    // them, until those groups close.
    std::vector<std::vector<PPobObject>*> levels{&stream.objects};
    ClassIDT doppelganger = 0, userBase = 0;
    bool ended = false;
    while (!c.Failed() && !ended) {
      const size_t at = c.Offset();
      UInt32 tag = 0;
      if (!c.U32("record tag", &tag)) break;
      // A pending prefix must reach its object; the other prefix may come between, in either
      // order.
      if ((doppelganger || userBase) && tag != kTagObject && tag != kTagDoppelganger && tag != kTagUser) {
        c.Fail("'dopl' or 'user' is not followed by an object");
        break;
      }
      if (tag == kTagObject) {
        PPobObject object;
        object.offset = at;
        object.doppelganger = doppelganger;
        object.userBase = userBase;
        // Cleared so that a prefix applies to one object and not to its siblings or subobjects.
        doppelganger = userBase = 0;
        if (!ReadObject(&object)) break;
        levels.back()->push_back(std::move(object));
      } else if (tag == kTagBegin) {
        if (levels.back()->empty()) {
          c.Fail("'begs' with no object before it");
        } else if (levels.size() > kMaxPPobDepth) {
          // The top list is an entry of `levels` too, so exactly kMaxPPobDepth groups may be open
          // at once.
          c.Fail("subobjects nested deeper than " + std::to_string(kMaxPPobDepth));
        } else {
          // Recorded even if the group turns out empty, so that the writer can reproduce it.
          levels.back()->back().hasGroup = true;
          levels.push_back(&levels.back()->back().subObjects);
        }
      } else if (tag == kTagEnd) {
        if (levels.size() == 1)
          c.Fail("'ends' without its 'begs'");
        else
          levels.pop_back();
      } else if (tag == kTagDoppelganger || tag == kTagUser) {
        ClassIDT& slot = tag == kTagDoppelganger ? doppelganger : userBase;
        if (slot != 0) {
          c.Fail(std::string(tag == kTagDoppelganger ? "'dopl'" : "'user'") + " twice before one object");
          break;
        }
        c.U32("class ID", &slot);
      } else if (tag == kTagEndOfStream) {
        if (levels.size() != 1)
          c.Fail("'end.' inside a 'begs' ... 'ends' group");
        else
          ended = true;
      } else {
        c.Fail("unknown record tag " + FourCharText(tag));
      }
    }
    // Nothing may follow 'end.'. If the data stops before it, the tag read has already failed the
    // cursor.
    if (ended) c.ExpectEnd("stream");
    OSErr err = ReaderResult(c, why);
    // The caller's stream is replaced only after a complete parse.
    if (err == noErr) *out = std::move(stream);
    return err;
  }

 private:
  // The length covers the class ID and the data: a plain pane with 30 bytes has length 34.
  bool ReadObject(PPobObject* object) {
    ResourceCursor& c = fCursor;
    UInt32 length = 0;
    if (!c.U32("object length", &length)) return false;
    // Also keeps `length - 4` below from wrapping around.
    if (length < 4) return c.Fail("object length " + std::to_string(length) + " holds no class ID");
    if (length > c.Left()) return c.Fail("object length " + std::to_string(length) + " beyond the data");
    // Past the tag and the length, 4 bytes each, so `start - 8` in the message below is where the
    // record begins.
    const size_t start = c.Offset();
    c.U32("class ID", &object->classID);
    c.Bytes("object data", length - 4, &object->data);
    const std::string name = FourCharText(object->classID);
    // A 'user' prefix decides the layout even when the object's own class is known.
    object->layout = object->userBase ? StreamLayoutClass(object->userBase) : StreamLayoutClass(object->classID);
    if (object->userBase && object->layout == 0)
      return c.Fail("object " + name + ": 'user' names " + FourCharText(object->userBase) + ", no class library class");
    // An unknown class is no error: its data stays raw, with no fields, and is written back as it
    // was.
    if (object->layout == 0) return true;
    size_t used = 0;
    std::string why;
    if (DecodeStreamFields(object->layout, object->data.data(), object->data.size(), &object->fields, &used, &why) !=
        noErr)
      return c.Fail("object " + name + " at byte " + std::to_string(start - 8) + ": " + why);
    // What the layout does not cover: a 'Zdlg' object with 40 bytes decodes 26 as window fields
    // and leaves 14 here.
    object->extra.assign(object->data.begin() + long(used), object->data.end());
    // A class library class's data is its fields, unless another class is
    // built from it, or the object is one of the suite's (its own fields follow).
    const bool exact = object->layout == object->classID && !object->userBase && !object->doppelganger;
    if (exact && !object->extra.empty())
      return c.Fail("object " + name + ": " + std::to_string(object->extra.size()) + " bytes more than its fields");
    return true;
  }

  ResourceCursor fCursor;
};

}  // namespace

// `fields` and `used` are set only on success. Bytes past the last field are not an error; the
// caller compares `used` with the size.
OSErr DecodeStreamFields(ClassIDT layout, const uint8_t* data, size_t size, std::vector<StreamValue>* fields,
                         size_t* used, std::string* why) {
  ResourceCursor c(data, size);
  std::vector<StreamValue> values;
  const size_t count = StreamFieldCount(layout);
  for (size_t i = 0; i < count && !c.Failed(); ++i) {
    StreamValue v;
    if (ReadValue(c, *StreamFieldAt(layout, i), &v)) values.push_back(std::move(v));
  }
  OSErr err = ReaderResult(c, why);
  if (err == noErr) {
    *fields = std::move(values);
    *used = c.Offset();
  }
  return err;
}

// The casts keep the low bits, so signed and unsigned kinds share a case: -1 as an int16 is
// written as 0xFFFF.
void EncodeStreamValue(const StreamValue& v, std::vector<uint8_t>* out) {
  ResourceWriter w(out);
  switch (v.field->kind) {
    case FieldKind::kInt8:
    case FieldKind::kUInt8:
    case FieldKind::kBool:
      w.U8(UInt8(v.number));
      break;
    case FieldKind::kInt16:
    case FieldKind::kUInt16:
    case FieldKind::kResID:
      w.U16(UInt16(v.number));
      break;
    case FieldKind::kInt32:
    case FieldKind::kUInt32:
    case FieldKind::kPaneID:
    case FieldKind::kOSType:
      w.U32(UInt32(v.number));
      break;
    case FieldKind::kPString:
      w.PString(v.text);
      break;
    case FieldKind::kRGB:
      w.U16(UInt16(v.number >> 32));
      w.U16(UInt16(v.number >> 16));
      w.U16(UInt16(v.number));
      break;
    case FieldKind::kPattern:
      w.U32(UInt32(uint64_t(v.number) >> 32));
      w.U32(UInt32(v.number));
      break;
    case FieldKind::kResIDList:
      w.U16(UInt16(v.list.size()));
      for (int32_t n : v.list) w.U16(UInt16(n));
      break;
    case FieldKind::kPaneIDList:
      w.U16(UInt16(v.list.size()));
      for (int32_t n : v.list) w.U32(UInt32(n));
      break;
  }
}

// Keeps the address of `field`, which must outlive the value. Text and list defaults are empty,
// whatever the table's number.
StreamValue DefaultStreamValue(const StreamField& field) {
  StreamValue v;
  v.field = &field;
  v.number = field.defaultValue;
  return v;
}

OSErr ReadPPobStream(const uint8_t* data, size_t size, PPobStream* out, std::string* why) {
  return StreamParser(data, size).Run(out, why);
}

OSErr ReadPPobStream(Handle h, PPobStream* out, std::string* why) {
  HandleBytes b(h);
  return ReadPPobStream(b.data, b.size, out, why);
}

namespace {

// Writes depth first, each object ahead of its group. 'user' goes before 'dopl', so a stream that
// had them the other way round comes back with the same meaning but different bytes.
void WriteObjects(ResourceWriter& w, const std::vector<PPobObject>& objects) {
  for (const PPobObject& o : objects) {
    if (o.userBase) {
      w.U32(kTagUser);
      w.U32(o.userBase);
    }
    if (o.doppelganger) {
      w.U32(kTagDoppelganger);
      w.U32(o.doppelganger);
    }
    w.U32(kTagObject);
    w.U32(UInt32(4 + o.data.size()));
    w.U32(o.classID);
    w.Bytes(o.data);
    if (o.hasGroup || !o.subObjects.empty()) {
      w.U32(kTagBegin);
      WriteObjects(w, o.subObjects);
      w.U32(kTagEnd);
    }
  }
}

}  // namespace

void WritePPobStream(const PPobStream& in, std::vector<uint8_t>* out) {
  ResourceWriter w(out);
  w.S16(kPPobStreamVersion);
  WriteObjects(w, in.objects);
  w.U32(kTagEndOfStream);
}
