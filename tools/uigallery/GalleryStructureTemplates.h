// The block editor's template view in the gallery: an image file chosen in
// the file dialog, opened read-only as a whole device, as its first HFS
// partition or as a volume, shown in a window with the location fields, the
// decimal and hex buttons and the sector bar. The page's Moves menu holds
// the header, root, sibling, parent and special-file moves and Write; the
// Templates menu switches the template. A write ends in the write-error
// alert: nothing reaches the image.
#pragma once

#include <memory>
#include <vector>

#include "tools/uigallery/GalleryPages.h"

namespace gallery {

enum : ResID { kStructureTemplatesLayout = 4700 };

std::vector<std::unique_ptr<Page>> OpenStructureTemplatesPage();
// The layouts the page builds itself (not listed in the Pages menu).
bool IsStructureTemplatesLayout(ResID layoutID);

}  // namespace gallery
