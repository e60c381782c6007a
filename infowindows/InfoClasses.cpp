/*
 * Ties each class ID that a window layout may name to the C++ class built for it, so that the
 * class library can create the information windows and their fields.
 */
#include "infowindows/InfoClasses.h"

#include "infowindows/ZApplicationInfo.h"
#include "infowindows/ZFileInfo.h"
#include "infowindows/ZFolderInfo.h"
#include "infowindows/ZForeignDiskInfo.h"
#include "infowindows/ZDiskInfo.h"
#include "platform/ui/core/LTextEditView.h"
#include "platform/ui/core/URegistrar.h"
#include "ui/ZFileEditField.h"

// One line a class.
void RegisterInfoWindowClasses() {
  // The layouts' labels are the class library's captions, which the
  // toolkit's own list leaves out.
  URegistrar::RegisterClass<LCaption>(FourCC("capt"));
  URegistrar::RegisterClass<ZFileEditField>(ZFileEditField::class_ID);
  // OpenFileInfoWindow and OpenDeviceInfoWindow cast what the layout built to the window class
  // they expect and give up when the cast fails, so a window class left out of this list is a
  // window that does not open.
  URegistrar::RegisterClass<ZFileInfo>(ZFileInfo::class_ID);
  URegistrar::RegisterClass<ZApplicationInfo>(ZApplicationInfo::class_ID);
  URegistrar::RegisterClass<ZFolderInfo>(ZFolderInfo::class_ID);
  URegistrar::RegisterClass<ZForeignDiskInfo>(ZForeignDiskInfo::class_ID);
  URegistrar::RegisterClass<ZDiskInfo>(ZDiskInfo::class_ID);
  URegistrar::RegisterClass<ZATAInfo>(ZATAInfo::class_ID);
  URegistrar::RegisterClass<ZSCSIInfo>(ZSCSIInfo::class_ID);
  URegistrar::RegisterClass<ZFWInfo>(ZFWInfo::class_ID);
  URegistrar::RegisterClass<ZUSBInfo>(ZUSBInfo::class_ID);
  URegistrar::RegisterClass<ZDiskImageInfo>(ZDiskImageInfo::class_ID);
}
