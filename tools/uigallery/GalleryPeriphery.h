// The toolkit's periphery in the gallery: a table that arrow keys and
// type-ahead move through, a quiet pop-up whose items come and go, a rotate
// control and a pane that lights up while the mouse is over it. Its layout
// ('PPob' 4500) is opened by the Pages menu's row, not its layout list: the
// page gives the layout's window the idle time its tracker and type-ahead
// need.
#pragma once

#include <memory>
#include <vector>

#include "tools/uigallery/GalleryPages.h"

namespace gallery {

enum : ResID { kPeripheryLayout = 4500 };

// The page's classes: its table ('GTbl'), the pop-up ('GPop'), the rotate
// control ('GRot') and the hover pane ('GHov').
void RegisterGalleryPeripheryClasses();
std::vector<std::unique_ptr<Page>> OpenPeripheryPage();

}  // namespace gallery
