#include "tools/uigallery/GalleryApplication.h"

#include "appframework/AlertsAndErrors.h"
#include "foundation/ZNavigation.h"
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
  // The start-up hooks that keep the gallery drawing under alerts. The
  // rest of OnInitialize (the Appearance events, the volume events' Carbon
  // handler on the application) waits: with that handler in, the terminal's
  // menu tracking loses its mouse after a few steps.
  SetUpdateEventCallback(&DispatchEventDuringModal);
  SetAlertEventMask(0x8000);
}

}  // namespace gallery
