// The object reader: builds the objects of a 'PPob' layout through the
// registrar, under a given superview and super commander.
//
// The stream is first checked whole (platform/resources/PPobStream.h: cut
// records, lengths, 'begs' / 'ends' nesting and its depth limit, 'end.').
// Objects are then built in stream order; the subobjects of an object
// (its 'begs' group) are built with it as the default view (a view), the
// default commander (a commander) and the default attachable (the host of
// attachments). A constructor may change a default for the objects after
// it in its group (a tab group makes itself the default commander). 'dopl'
// builds the object as the named class when that class is registered.
// Every pane that heads a built subtree then gets FinishCreate, in order.
//
// Every object but the first must end up owned (a pane in a view, a
// commander under a super commander, an attachment held by its host); the
// first is the caller's when nothing owns it. Any failure throws the class
// library's exception and deletes everything built:
//   badExtResource  a malformed stream, data shorter than a class reads,
//                   an object nobody owns, layouts read inside the
//                   building of others more than kMaxNestedReads deep;
//   kErrUnknownClassID  a class ID (and 'dopl' class) not registered;
//   resNotFound     no such 'PPob' (or 'RidL') in the resource chain;
//   other codes     as a constructor threw them.
#pragma once

#include <cstddef>

#include "platform/ui/core/URegistrar.h"

class LListener;

constexpr SInt32 kErrUnknownClassID = FourCC("clID");
// Layouts read from inside the building of another (a panel view's panels).
constexpr int kMaxNestedReads = 8;

class UReanimator {
 public:
  // Answers the first top-level object (nothing: an empty layout).
  static SReanimated ReadObjects(const UInt8* data, size_t size, LView* superView, LCommander* superCommander);
  static SReanimated ReadObjects(ResIDT ppobID, LView* superView, LCommander* superCommander);
  // The first object as a view; throws paramErr (deleting what was built)
  // when it is not one.
  static LView* CreateView(ResIDT ppobID, LView* superView, LCommander* superCommander);
  static LView* CreateView(const UInt8* data, size_t size, LView* superView, LCommander* superCommander);

  // Makes `listener` listen to each pane a 'RidL' lists that is found in
  // `container`'s tree and is a broadcaster; answers how many. A list
  // whose count runs past its data throws badExtResource.
  static SInt32 LinkListenerToBroadcasters(LListener* listener, LView* container, ResIDT ridlID);
  static SInt32 LinkListenerToBroadcasters(LListener* listener, LView* container, const UInt8* data, size_t size);

  // The raw bytes of the layout being read (the innermost read), for an
  // object whose constructor looks at the layout's head; null (size 0)
  // outside a read.
  static const UInt8* CurrentLayout(size_t& outSize);
};
