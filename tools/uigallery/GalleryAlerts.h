// The framework's alerts in the gallery: a page that, clicked, shows each
// button layout (14 to 17) with an icon and an error alert, one after
// another, and lists the button each answered.
#pragma once

#include <memory>
#include <vector>

#include "tools/uigallery/GalleryPages.h"

namespace gallery {

std::vector<std::unique_ptr<Page>> OpenAlertsPage();

}  // namespace gallery
