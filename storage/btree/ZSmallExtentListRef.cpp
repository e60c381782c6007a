/*
 * Owns one extent list handle, which starts empty, is replaced by Assign, given away by Take and
 * otherwise disposed of at destruction.
 */
#include "storage/btree/ZSmallExtentListRef.h"

#include "platform/toolbox/MemoryManager.h"
#include "platform/toolbox/ToolboxException.h"

ZSmallExtentListRef::ZSmallExtentListRef() : fList(nullptr) {
  ThrowIfOSErr(NewSmallExtentList(&fList, 0));
}

ZSmallExtentListRef::~ZSmallExtentListRef() {
  if (fList != nullptr) DisposeHandle(fList);
}

void ZSmallExtentListRef::Assign(Handle list) {
  // Going on would dispose of the very list being kept.
  if (list == fList) return;
  if (fList != nullptr) DisposeHandle(fList);
  fList = list;
}

Handle ZSmallExtentListRef::Take() {
  Handle list = fList;
  fList = nullptr;
  return list;
}
