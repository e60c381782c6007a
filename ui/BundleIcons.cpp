/*
 * Turns a resource name into an "icns" file of the main bundle and registers that file as an icon
 * under a creator and type.
 */
#include "ui/BundleIcons.h"

#include "foundation/MemoryUtilities.h"
#include "platform/files/CFURL.h"
#include "platform/system/CFBundle.h"
#include "platform/text/CFString.h"
#include "platform/ui/canvas/IconServices.h"

OSErr RegisterBundleIconRef(OSType creator, OSType iconType, const char* name) {
  static CFBundleRef sMainBundle = nullptr;
  if (sMainBundle == nullptr) sMainBundle = CFBundleGetMainBundle();
  if (name == nullptr) return paramErr;

  CFStringRef resourceName = CFStringCreateWithCString(nullptr, name, kCFStringEncodingUTF8);
  CFStringRef extension = CFStringCreateWithCString(nullptr, "icns", kCFStringEncodingUTF8);
  CFURLRef url = resourceName ? CFBundleCopyResourceURL(sMainBundle, resourceName, extension, nullptr) : nullptr;
  // Our strings and URL are released here: the registry keeps its own.
  if (resourceName) CFRelease(resourceName);
  if (extension) CFRelease(extension);
  // A null URL stands for a missing file as well as a name that could not be made into a string.
  if (url == nullptr) return MemErrorOrFull();

  FSRef file;
  const bool found = CFURLGetFSRef(url, &file);
  // Released before the result is tested, so that both outcomes free it.
  CFRelease(url);
  if (!found) return fnfErr;

  IconRef icon = nullptr;
  return RegisterIconRefFromFSRef(creator, iconType, &file, &icon);
}
