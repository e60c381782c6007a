/*
 * Allocates a device list, then initialises it, and hands it out only when both steps succeed;
 * otherwise the caller's pointer stays null.
 */
#include "devices/ZBasicDeviceList.h"

#include <new>

ZBasicDeviceList::~ZBasicDeviceList() {}

OSErr ZBasicDeviceList::Create(ZBasicDeviceList** outList) {
  *outList = nullptr;
  ZBasicDeviceList* list = new (std::nothrow) ZBasicDeviceList;
  if (list == nullptr) return memFullErr;
  OSErr err = list->Init(sizeof(ZPtrArrayItem*), 4, 0);
  if (err != noErr) {
    delete list;
    return err;
  }
  *outList = list;
  return noErr;
}
