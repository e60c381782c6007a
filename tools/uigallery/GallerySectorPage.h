// The block editor's panes in the gallery: a sector page over one 512-byte
// block, and below it one template row for each kind of field, all bound to
// that block. A small owner keeps the block: it takes the page's changes,
// stores committed fields and shows the block again. An Edit menu gives
// Copy, Paste, Clear and Select All to whichever pane has the keys.
#pragma once

#include <memory>
#include <vector>

#include "tools/uigallery/GalleryPages.h"

namespace gallery {

enum : ResID { kSectorPageLayout = 4600 };

std::vector<std::unique_ptr<Page>> OpenSectorPage();

}  // namespace gallery
