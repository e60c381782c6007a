// 'PPob' layout streams, read into a tree of objects and written back.
//
// A stream is a 16-bit version (2), then tagged records:
//   'objd'  32-bit length counting the class ID and the data, the class ID,
//           the data (the class's stream data, PPobClasses.h)
//   'begs'  the objects up to the matching 'ends' are the subobjects of the
//           object before (subpanes of a view, attachments of a pane)
//   'ends'
//   'dopl'  a class ID: build the next object as that class instead (its
//           data starts with the next object's class data)
//   'user'  a class ID: the class library class that the next object's data
//           starts with (for tools; the registrar skips it)
//   'end.'  the end; nothing follows
//
// The reader checks every length against the data and decodes the fields of
// the class library classes (and of the suite's classes with a known base
// as far as the base goes): a class library object's data must hold exactly
// its fields (more only after 'dopl'), a suite class's at least its base's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/resources/PPobClasses.h"
#include "platform/toolbox/ToolboxTypes.h"

// One field's value, as its kind holds it.
struct StreamValue {
  const StreamField* field = nullptr;
  int64_t number = 0;         // integers, bool, ostype, paneID, resID; rgb and pattern packed
  std::string text;           // pstring
  std::vector<int32_t> list;  // resIDList, paneIDList
};

struct PPobObject {
  ClassIDT classID = 0;
  ClassIDT doppelganger = 0;  // from 'dopl'; 0 none
  ClassIDT userBase = 0;      // from 'user'; 0 none
  size_t offset = 0;          // of the 'objd' tag in the stream
  std::vector<uint8_t> data;  // after the class ID

  // Decoded: the class library class whose fields the data starts with (0
  // when unknown), those fields, and the bytes after them.
  ClassIDT layout = 0;
  std::vector<StreamValue> fields;
  std::vector<uint8_t> extra;

  std::vector<PPobObject> subObjects;
  bool hasGroup = false;  // a 'begs' ... 'ends' group follows, even an empty one
};

struct PPobStream {
  std::vector<PPobObject> objects;  // the top level, in stream order
};

constexpr SInt16 kPPobStreamVersion = 2;
constexpr size_t kMaxPPobDepth = 64;

OSErr ReadPPobStream(const uint8_t* data, size_t size, PPobStream* out, std::string* why = nullptr);
OSErr ReadPPobStream(Handle h, PPobStream* out, std::string* why = nullptr);
// Writes objects with their `data` (the decoded fields are not consulted).
void WritePPobStream(const PPobStream& in, std::vector<uint8_t>* out);

// Decodes the fields of `layout` from the start of `data`; answers the bytes
// they take. badExtResource when the data is shorter than the fields.
OSErr DecodeStreamFields(ClassIDT layout, const uint8_t* data, size_t size, std::vector<StreamValue>* fields,
                         size_t* used, std::string* why = nullptr);
// Appends a field's bytes.
void EncodeStreamValue(const StreamValue& value, std::vector<uint8_t>* out);
// A value holding the field's default.
StreamValue DefaultStreamValue(const StreamField& field);

constexpr ResType kPPobType = FourCC("PPob");
