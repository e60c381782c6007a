// The toolkit's list box, icon paged dialog, view separator, expandable
// window and Window menu in the gallery (layouts 4330-4333 of
// resources/gallery/toolkit33.r), and the hand-over to a sibling program.
// The layouts' classes register themselves when the gallery starts; the
// Window menu comes with the first of these windows.
#pragma once

#include <memory>
#include <vector>

#include "tools/uigallery/GalleryPages.h"

namespace gallery {

// The gallery's own 'Util' number and the one of the program it hands
// over to (the Apple-event probe of the event tests).
enum : UInt8 { kGalleryUtility = 60, kProbeUtility = 61 };

// Registers 'G3Wn', 'G3Xw', 'G3Pd', 'G3Tl' and 'G3Il' with the toolkit's
// classes.
void RegisterGalleryToolkit33Classes();

// The Pages menu row: writes the gallery's alias in the shared alias
// folder, launches the probe with the launch event and quits.
std::vector<std::unique_ptr<Page>> HandOverToProbe();

}  // namespace gallery
