// The widget toolkit in the gallery: its window class that keeps each
// window's placement in the gallery's preferences file (item 'Wrct', the
// window's 'WIND' ID), its dialog class, and the modal dialog that a
// ZStDialogHandler runs.
#pragma once

#include <memory>
#include <vector>

#include "appframework/ZPreferences.h"
#include "tools/uigallery/GalleryPages.h"

namespace gallery {

// The gallery's settings: "UI Gallery Preferences" in the suite's
// preferences folder.
class GalleryPreferences : public ZPreferences {
 public:
  GalleryPreferences();
  void GetFileName(Str63 fileName, Str63 folderName) override;
};
GalleryPreferences& Preferences();

// The layouts of the toolkit pages.
enum : ResID { kToolkitWindowLayout = 4200, kToolkitDialogLayout = 4201 };

// The toolkit's classes and the gallery's own ('GWnd', 'GDlg').
void RegisterGalleryToolkitClasses();
// Layouts that a page of code runs rather than the Pages menu's list.
bool IsRunByCode(ResID layoutID);
// The Pages menu row: runs the toolkit dialog until OK or Cancel.
std::vector<std::unique_ptr<Page>> RunToolkitDialog();

}  // namespace gallery
