/*
 * Runs the modal toolkit dialog and supplies the window and dialog classes whose state goes to the
 * gallery's preferences. Both classes pass their placement blocks through SavePlacement and
 * LoadPlacement, filed by window resource ID; the window also files its typed name under that ID
 * with a second type. The classes must be registered before a layout that names them is built, so
 * RunToolkitDialog does that first. While the dialog is up, a StQuitWatch stands in for the
 * program's quit handler and passes a quit on afterwards.
 */
#include "tools/uigallery/GalleryToolkit.h"

#include "tools/uigallery/GalleryStructureTemplates.h"

#include <algorithm>
#include <cstring>

#include "platform/events/AppleEvents.h"
#include "platform/ui/canvas/Sound.h"
#include "platform/ui/core/URegistrar.h"
#include "ui/TextClasses.h"
#include "ui/ToolkitClasses.h"
#include "ui/Z3DDividerLine.h"
#include "platform/ui/core/LEditField.h"
#include "ui/ZDialogBox.h"
#include "ui/ZHexIntegerField.h"
#include "ui/ZStDialogHandler.h"
#include "ui/ZWindow.h"
#include "tools/uigallery/GalleryPeriphery.h"

namespace gallery {

namespace {

void CopyPString(const char* text, Str63 out) {
  // A Str63 is a length byte and up to 63 characters, so 70 characters are cut to 63; "UI Gallery
  // Preferences" gives a length byte of 22.
  const size_t n = std::min<size_t>(std::strlen(text), 63);
  out[0] = UInt8(n);
  std::memcpy(out + 1, text, n);
}

void SavePlacement(ResIDT windID, const UInt8* block, UInt32 size) {
  Preferences().WriteData(kWindowStatePrefType, windID, block, Size(size));
}

// ioSize comes in as the room in outBlock and goes out as the bytes to use. The clamp keeps it
// within that room: with 64 offered and 100 reported, it returns 64. When nothing is read, ioSize
// is left as it was.
Boolean LoadPlacement(ResIDT windID, UInt8* outBlock, UInt32& ioSize) {
  Size size = 0;
  if (!Preferences().ReadData(kWindowStatePrefType, windID, outBlock, Size(ioSize), &size)) return false;
  ioSize = UInt32(std::clamp<Size>(size, 0, Size(ioSize)));
  return true;
}

enum : PaneIDT { kNameField = 10 };
// The name typed in the toolkit window: a setting kept across runs.
constexpr ResType kNameSettingType = FourCC("GNam");

// A window of the toolkit whose placement, and the name typed in it,
// outlive the gallery.
class GalleryWindow : public ZWindow {
 public:
  explicit GalleryWindow(LStream* stream) : ZWindow(stream) {}
  void FinishCreateSelf() override {
    ZWindow::FinishCreateSelf();
    auto* name = dynamic_cast<LEditField*>(FindPaneByID(kNameField));
    Str255 kept;
    Size size = 0;
    // The length byte must fit inside what was read: "abc" is stored as 4 bytes with kept[0] = 3,
    // and 3 < 4 passes. An item that is cut short fails, and the field keeps its own text.
    if (name && Preferences().ReadData(kNameSettingType, GetWindowResourceID(), kept, sizeof(kept), &size) &&
        size >= 1 && size <= Size(sizeof(kept)) && kept[0] < size)
      name->SetDescriptor(kept);
  }
  void FinishAttemptClose() override {
    // The name is read before the base class goes on with the close, while the field can still be
    // found.
    KeepName();
    ZWindow::FinishAttemptClose();
  }
  void FinishDoClose() override {
    KeepName();
    ZWindow::FinishDoClose();
  }
  void SaveWindowState(ResIDT windID, const UInt8* block, UInt32 size) override {
    SavePlacement(windID, block, size);
  }
  Boolean LoadWindowState(ResIDT windID, UInt8* outBlock, UInt32& ioSize) override {
    return LoadPlacement(windID, outBlock, ioSize);
  }

 private:
  void KeepName() {
    auto* name = dynamic_cast<LEditField*>(FindPaneByID(kNameField));
    if (!name || GetWindowResourceID() == 0) return;
    Str255 text;
    name->GetDescriptor(text);
    // The length byte is stored too, so an emptied field writes 1 byte. That passes the size test
    // on loading, and the field comes up empty again.
    Preferences().WriteData(kNameSettingType, GetWindowResourceID(), text, Size(text[0]) + 1);
  }
};

enum : PaneIDT { kNumberField = 10, kHexField = 11 };

// The toolkit's dialog: it remembers whether OK went through.
class GalleryDialog : public ZDialogBox {
 public:
  explicit GalleryDialog(LStream* stream) : ZDialogBox(stream) {}
  void FinishCreateSelf() override {
    ZDialogBox::FinishCreateSelf();
    if (auto* hex = dynamic_cast<ZHexIntegerField*>(FindPaneByID(kHexField))) hex->SetByteCount(2);
    // The first field takes the keys when the dialog comes up.
    if (auto* first = dynamic_cast<LCommander*>(FindPaneByID(kNumberField))) {
      // The field may sit in a group below the dialog. Both links are then needed, dialog to group
      // and group to field; with no group between, the first call is enough.
      if (LCommander* group = first->GetSuperCommander()) {
        group->SetLatentSub(first);
        if (group != this) SetLatentSub(group);
      }
    }
  }
  void OnOK() override {
    accepted = true;
    ZDialogBox::OnOK();
  }
  void SaveWindowState(ResIDT windID, const UInt8* block, UInt32 size) override {
    SavePlacement(windID, block, size);
  }
  Boolean LoadWindowState(ResIDT windID, UInt8* outBlock, UInt32& ioSize) override {
    return LoadPlacement(windID, outBlock, ioSize);
  }
  bool accepted = false;
};

// A quit request (Alt-Q in another process, a signal) ends the dialog too;
// the gallery's own handler hears it afterwards.
bool gQuitDuringDialog = false;
OSErr QuitDuringDialog(const AppleEvent*, AppleEvent*, SRefCon) {
  gQuitDuringDialog = true;
  return noErr;
}

class StQuitWatch {
 public:
  StQuitWatch() {
    gQuitDuringDialog = false;
    // The old handler is fetched before ours replaces it; fSaved stays null if there was none, and
    // the destructor then removes ours instead.
    AEGetEventHandler(kCoreEventClass, kAEQuitApplication, &fSaved, &fSavedRefCon, false);
    AEInstallEventHandler(kCoreEventClass, kAEQuitApplication, NewAEEventHandlerUPP(QuitDuringDialog), 0, false);
  }
  ~StQuitWatch() {
    if (fSaved) AEInstallEventHandler(kCoreEventClass, kAEQuitApplication, fSaved, fSavedRefCon, false);
    else AERemoveEventHandler(kCoreEventClass, kAEQuitApplication, nullptr, false);
    // The saved handler gets null events, so it must work from its refcon or globals alone, as the
    // gallery's OnQuit does. It is back in place before this call.
    if (gQuitDuringDialog && fSaved) fSaved(nullptr, nullptr, fSavedRefCon);
  }
  StQuitWatch(const StQuitWatch&) = delete;
  StQuitWatch& operator=(const StQuitWatch&) = delete;

 private:
  AEEventHandlerUPP fSaved = nullptr;
  SRefCon fSavedRefCon = 0;
};

// Runs the dialog until OK went through (the fields validated), Cancel,
// a close or a quit.
void RunDialog() {
  // Declared before the dialog handler and so destroyed after it: a quit is passed on only once
  // that handler is gone, also when an exception ends the dialog.
  StQuitWatch quitWatch;
  ZStDialogHandler handler(kToolkitDialogLayout, LCommander::GetTopCommander());
  auto* dialog = dynamic_cast<GalleryDialog*>(handler.GetDialog());
  if (!dialog) return;
  handler.ShowDialogNow();
  for (;;) {
    const MessageT message = handler.DoDialog();
    if (gQuitDuringDialog || message == msg_Cancel) break;
    // A msg_OK alone does not end the loop; OnOK must have set accepted as well, or the dialog
    // runs on.
    if (message == msg_OK && dialog->accepted) break;
  }
}

}  // namespace

GalleryPreferences::GalleryPreferences() : ZPreferences(FourCC("HvGl"), FourCC("Pref")) {}

void GalleryPreferences::GetFileName(Str63 fileName, Str63 folderName) {
  CopyPString("UI Gallery Preferences", fileName);
  CopyPString("Halvik Utilities Preferences", folderName);
}

GalleryPreferences& Preferences() {
  // Made on the first call and never deleted, so the reference stays good through exit.
  static GalleryPreferences* preferences = [] {
    auto* p = new GalleryPreferences;
    p->Open();  // finds or makes the file; without one, reads find nothing
    return p;
  }();
  return *preferences;
}

void RegisterGalleryToolkitClasses() {
  RegisterCoreClasses();  // the toolkit's layouts hold controls too
  RegisterToolkitClasses();
  RegisterAllTextClasses();
  RegisterZ3DDividerLineClass();
  URegistrar::RegisterClass<GalleryWindow>(FourCC("GWnd"));
  URegistrar::RegisterClass<GalleryDialog>(FourCC("GDlg"));
}

bool IsRunByCode(ResID layoutID) {
  return layoutID == kToolkitDialogLayout || layoutID == kPeripheryLayout || IsStructureTemplatesLayout(layoutID);
}

std::vector<std::unique_ptr<Page>> RunToolkitDialog() {
  try {
    RegisterGalleryToolkitClasses();
    RunDialog();
  } catch (...) {
    SysBeep(1);  // a layout that does not build: nothing to show
  }
  // The dialog is over by now, so there is no page for the caller to own.
  return {};
}

}  // namespace gallery
