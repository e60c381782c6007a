// The gallery's application object: the suite's application base, so that
// the gallery starts as the suite's programs do (the framework's start-up
// hooks, the scripting property 'vers') and answers Apple events sent by
// other programs (halvik-ae sign:HvGl core getd ----=obj:prop vers).
#pragma once

#include "appframework/ZApplication.h"

namespace gallery {

class GalleryApplication : public ZApplication {
 public:
  // Registers the gallery as a process with its signature and version, and
  // listens for events from other programs.
  GalleryApplication();
};

}  // namespace gallery
