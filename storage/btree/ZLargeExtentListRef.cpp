/*
 * Owns one extent list handle, which starts empty, is replaced by Assign, given away by Take and
 * otherwise disposed of at destruction.
 */
#include "storage/btree/ZLargeExtentListRef.h"

#include "platform/toolbox/MemoryManager.h"
#include "platform/toolbox/ToolboxException.h"

ZLargeExtentListRef::ZLargeExtentListRef() : fList(nullptr) {
  ThrowIfOSErr(NewLargeExtentList(&fList, 0));
}

ZLargeExtentListRef::~ZLargeExtentListRef() {
  if (fList != nullptr) DisposeHandle(fList);
}

void ZLargeExtentListRef::Assign(Handle list) {
  // Going on would dispose of the very list being kept.
  if (list == fList) return;
  if (fList != nullptr) DisposeHandle(fList);
  fList = list;
}

Handle ZLargeExtentListRef::Take() {
  Handle list = fList;
  fList = nullptr;
  return list;
}
