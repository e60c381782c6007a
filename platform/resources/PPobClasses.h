// The stream data of the class library's classes in 'PPob' layouts, defined
// once: the registrar's stream constructors read these fields in this order,
// rez compiles them by field name, and tools print them.
//
// Every field is big-endian. Kinds and their widths:
//   int8, uint8, bool (1: nonzero true); int16, uint16, resID (2); int32,
//   uint32, paneID, ostype (4); pstring (length byte and text); rgb (6:
//   red, green, blue); pattern (8); resIDList (16-bit count, 16-bit IDs);
//   paneIDList (16-bit count, 32-bit pane IDs).
//
// The base layouts, which the classes below begin with:
//   pane (30 bytes)   paneID, width, height (int16), visible, enabled,
//                     bindLeft, bindTop, bindRight, bindBottom (bool), left,
//                     top (int32, in the superview's image), userCon (int32),
//                     superView (paneID; -1 the view being built around it)
//   view (pane + 25)  imageWidth, imageHeight, scrollPosH, scrollPosV,
//                     scrollUnitH, scrollUnitV (int32), reconcileOverhang
//   control (pane + 16)  valueMessage, value, minValue, maxValue (int32)
//   window (26 bytes) windID (the 'WIND' resource ID, first), layer (int32:
//                     0 modal, 1 floating, 2 regular), attributes (uint32),
//                     minWidth, minHeight, maxWidth, maxHeight,
//                     standardWidth, standardHeight (int16), userCon (int32).
//                     So a window's 'objd' record is at least 30 bytes long
//                     (class ID and data), and its 'WIND' ID is the first
//                     field after the class ID.
//   attachment (6)    message (int32), executeHost (bool), ownedByHost
//                     (bool: attach it to the object being built)
//
// A suite class's data is its base's data followed by its own fields (the
// suite's classes define those themselves); kSuiteStreamBases names the
// base of the suite's classes whose data tools can decode that far. A few
// suite classes list their own fields too, so that sources write them by
// name: the descriptor and control modifiers ('ZDsM', 'ZCtM'), the static
// text resizer ('Zstr'), the named disclosure button ('NDTr') and the MLTE
// pane ('zmlt'). A field such a class names again hides its base's field
// of that name, which then keeps its default.
// Appearance implementations ('ibbt', 'ipop', 'isba', 'isep') have the data
// of the pane class they implement.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/toolbox/ToolboxTypes.h"

typedef FourCharCode ClassIDT;
typedef SInt32 PaneIDT;

enum class StreamFieldKind : uint8_t {
  kInt8,
  kUInt8,
  kBool,
  kInt16,
  kUInt16,
  kResID,
  kInt32,
  kUInt32,
  kPaneID,
  kOSType,
  kPString,
  kRGB,
  kPattern,
  kResIDList,
  kPaneIDList,
};

struct StreamField {
  const char* name;
  StreamFieldKind kind;
  // For numbers; for rgb the three components packed 16 bits each (red
  // highest), for pattern the 8 bytes (first highest).
  int64_t defaultValue;
};

struct StreamLayoutPart {
  const StreamField* fields;
  size_t count;
};

struct StreamClass {
  ClassIDT id;
  const char* className;
  ClassIDT base;  // 0: none; else the class whose data comes first
  StreamLayoutPart own;
  bool isWindow;    // its data starts with the window data
  bool isAbstract;  // a base layout only ('pane' data of abstract bases)
};

// The class library's classes by class ID (and the abstract bases 'cntl'
// and 'atch') and the suite's classes with fields of their own; null for
// others.
const StreamClass* FindStreamClass(ClassIDT id);
// Every class library entry, for tools and tests.
const StreamClass* StreamClasses(size_t* count);

// The listed class whose fields a class's data starts with: the class
// itself when listed, else its base from kSuiteStreamBases, followed
// through; 0 when unknown.
ClassIDT StreamLayoutClass(ClassIDT id);
// Whether the class is one of the suite's classes with a known base (or
// fields of its own).
bool IsSuiteStreamClass(ClassIDT id);

// The fields of a listed class, bases first. Empty for unknown classes.
size_t StreamFieldCount(ClassIDT id);
const StreamField* StreamFieldAt(ClassIDT id, size_t index);
