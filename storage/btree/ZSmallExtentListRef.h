// Holder of an HFS extent list handle: starts with an empty list
// and disposes of whatever list it holds when it goes.
#pragma once

#include "storage/btree/ExtentLists.h"

class ZSmallExtentListRef {
 public:
  // Throws the class library's exception when the list cannot be made.
  ZSmallExtentListRef();
  ~ZSmallExtentListRef();
  ZSmallExtentListRef(const ZSmallExtentListRef&) = delete;
  ZSmallExtentListRef& operator=(const ZSmallExtentListRef&) = delete;

  // Disposes of the held list when the new one differs, and holds it.
  void Assign(Handle list);
  // Hands the list over; the holder is empty afterwards.
  Handle Take();
  Handle Get() const { return fList; }
  operator Handle() const { return fList; }

 private:
  Handle fList;
};
