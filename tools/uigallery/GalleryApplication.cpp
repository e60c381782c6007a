#include "tools/uigallery/GalleryApplication.h"

#include "appframework/AlertsAndErrors.h"
#include "foundation/ui/ZNavigation.h"
#include "platform/events/AESocketTransport.h"
#include "platform/system/CFBundle.h"

namespace gallery {

namespace {

// The gallery is no bundled application: its information is its own.
const MainBundleInfo kGalleryInfo = {FourCC("HvGl"), FourCC("APPL"), "uigallery", "org.halvik.uigallery",
                                     "1.0.0", "1.0", 0x01008000u};

}  // namespace

GalleryApplication::GalleryApplication() {
  SetMainBundleInfo(&kGalleryInfo);
  RegisterMainBundleProcess();
  AEStartSocketTransport();  // without a usable folder it runs without, as said in the log
  OnInitialize();  // drawing under alerts, Appearance and volume events
}

}  // namespace gallery
