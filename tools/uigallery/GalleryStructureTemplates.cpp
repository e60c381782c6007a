/*
 * Asks for a disk image, opens it for reading only and shows its blocks through a template view in
 * a window. The chosen way of opening decides how the device is made and whether the view reads
 * through a logical or a physical reader. Menu choices come through an attachment on the
 * application to the page last in front, which hands them to the view as commands. The page holds
 * the window, the reader and a use of the device, and gives them up in that order, because each
 * depends on the next.
 */
#include "tools/uigallery/GalleryStructureTemplates.h"

#include <string>

#include "appframework/AlertsAndErrors.h"
#include "blockeditor/base/QX64SmartField.h"
#include "blockeditor/data/QXDevice.h"
#include "blockeditor/data/QXEditorIO.h"
#include "blockeditor/data/QXWrite.h"
#include "blockeditor/records/QXBTRecWindow.h"
#include "blockeditor/templates/QXTemplateView.h"
#include "blockeditor/templates/SmartFieldText.h"
#include "platform/events/AppleEvents.h"
#include "platform/events/Mouse.h"
#include "platform/files/Files.h"
#include "platform/files/Folders.h"
#include "platform/posix/PosixSeam.h"
#include "platform/resources/TextResources.h"
#include "platform/ui/core/LTextEditView.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/Sound.h"
#include "platform/ui/core/DialogAlerts.h"
#include "platform/ui/core/Dialogs.h"
#include "platform/ui/core/LApplication.h"
#include "platform/ui/core/LAttachment.h"
#include "platform/ui/core/LEventDispatcher.h"
#include "platform/ui/core/LPeriodical.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/Menus.h"
#include "platform/ui/core/Navigation.h"
#include "platform/text/TextUtilities.h"
#include "storage/io/ZBSDFileIO.h"
#include "ui/TextClasses.h"
#include "ui/ToolkitClasses.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace gallery {
namespace {

// Serves as the menu's ID and as its resource ID, since GetMenu loads it by this number.
constexpr MenuID kMovesMenu = 4700;
constexpr SInt16 kTemplateTexts = 4700;

class StructureTemplatesPage;
// The page made or activated last. Deactivating does not clear it, so the menus still reach that
// page until another takes its place or it is destroyed.
StructureTemplatesPage* sFront = nullptr;

// The Moves and Templates menus reach the application as synthetic
// commands; the page in front turns them into the view's commands.
class MovesAttachment : public LAttachment {
 public:
  MovesAttachment() : LAttachment(msg_AnyMessage, true) {}

 protected:
  void ExecuteSelf(MessageT message, void*) override;
};

class StructureTemplatesPage : public Page, public LListener {
 public:
  StructureTemplatesPage(LWindow* window, QXDevice* device, ZIO* io)
      : Page(window->GetMacWindow()), fWindow(window), fDevice(device), fIO(io) {
    fView = dynamic_cast<QXTemplateView*>(window->FindPaneByID(kTemplateViewPaneID));
    // Thrown before the device gets a user. The destructor does not run for a page that fails
    // here, so the caller's catch still has the window, the reader and the device to give up.
    if (fView == nullptr) ThrowOSErr(kErrNilPointer);
    fView->AddListener(this);
    // The page's use of the device; the record windows add theirs.
    fDevice->AddUser(this);
    // The device, the reader, the block count and the commander are all set before LoadBlock, so
    // that the first load finds them.
    fView->SetDevice(fDevice);
    fView->SetIO(fIO);
    fView->SetBlockCount(fDevice->GetSectorCount());
    // The template's fields join the location fields' tab group.
    QX64SmartField* sector = fView->GetBlockField();
    LCommander* tabs = sector != nullptr ? sector->GetSuperCommander() : nullptr;
    fView->SetWindowCommander(tabs != nullptr ? tabs : fWindow);
    fView->ListenToLocationFields();
    fView->LoadBlock(false, 0);
    if (sector != nullptr) LCommander::SwitchTarget(sector);
    sFront = this;
  }
  ~StructureTemplatesPage() override {
    // Tested because another page may have come to the front since, and its entry must stay.
    if (sFront == this) sFront = nullptr;
    // The window goes first, as its view was given the reader and the device. The device only
    // loses this user and is not deleted here, since record windows may still be using it.
    delete fWindow;
    fIO->Release();
    fDevice->RemoveUser(this);
  }

  // Moves are always let through: nothing here is written.
  void ListenToMessage(MessageT message, void* ioParam) override {
    // The answer goes back to the sender through ioParam.
    if (message == msg_OKToChangeSector) *static_cast<SInt32*>(ioParam) = 1;
  }

  void Command(CommandT command) {
    // This command writes the view's block; the others are passed to the view as they come.
    if (command == 3030) {
      // The image is open read-only: the queued block cannot reach it.
      OSErr err = fView->WriteBlock();
      // Flushes only when WriteBlock succeeded, so err keeps the first failure.
      if (err == noErr) err = fView->Document().GetWriter()->Flush();
      // A refused or cancelled write gives no alert; another error puts its number into the
      // alert's text as the first parameter.
      if (err != noErr && err != kQXErrWriteRefused && err != userCanceledErr) {
        Str255 number;
        NumToString(err, number);
        ParamText(number, nullptr, nullptr, nullptr);
        StopAlert(kQXWriteFailedAlertID, nullptr);
      }
    } else {
      fView->ObeyWindowCommand(command);
    }
    // Draws the whole window, since a command may have changed what the view shows.
    fWindow->Draw(nullptr);
  }

  void Click(Point, const EventRecord& event) override { Dispatch(event); }
  // Reports a key as taken even when no pane wants it.
  bool Key(const EventRecord& event) override {
    Dispatch(event);
    return true;
  }
  void Draw() override { fWindow->Draw(nullptr); }
  void Activate(bool active) override {
    if (active) {
      sFront = this;
      fWindow->Activate();
    } else {
      fWindow->Deactivate();
    }
  }
  void Idle() override {
    EventRecord idle{};
    idle.what = nullEvent;
    idle.when = TickCount();
    GetGlobalMouse(&idle.where);
    LPeriodical::DevoteTimeToRepeaters(idle);
    LPeriodical::DevoteTimeToIdlers(idle);
  }

 private:
  static void Dispatch(const EventRecord& event) {
    if (LEventDispatcher* dispatcher = LEventDispatcher::GetCurrentEventDispatcher()) dispatcher->DispatchEvent(event);
  }

  LWindow* fWindow;
  QXDevice* fDevice;
  ZIO* fIO;
  QXTemplateView* fView = nullptr;
};

void MovesAttachment::ExecuteSelf(MessageT message, void*) {
  // Stays true until a choice is recognised, so an early return leaves the message to the
  // application.
  SetExecuteHost(true);
  SInt16 menu = 0, item = 0;
  if (sFront == nullptr || !LCommander::IsSyntheticCommand(CommandT(message), menu, item)) return;
  if (menu == kMovesMenu) {
    MenuCommand command = 0;
    // Items of this menu carry their command in the item's command ID; one without an ID (0) is
    // left to the application.
    if (GetMenuItemCommandID(GetMenuHandle(kMovesMenu), MenuItemIndex(item), &command) != noErr || command == 0) return;
    sFront->Command(CommandT(command));
  } else if (menu == kQXTemplatesMenuID) {
    // Items count from 1, so item 1 gives kQXFirstTemplateCommand and item 3 gives that plus 2.
    sFront->Command(kQXFirstTemplateCommand - 1 + item);
  } else {
    return;
  }
  SetExecuteHost(false);
}

void InstallMenus() {
  // A later page finds the menu in the bar and adds no second attachment, which would run each
  // choice twice.
  if (GetMenuHandle(kMovesMenu) != nullptr) return;
  if (MenuRef moves = GetMenu(kMovesMenu)) InsertMenu(moves, 0);
  if (LApplication* app = LApplication::GetApplication()) app->AddAttachment(new MovesAttachment);
}

std::string TemplateText(SInt16 index) {
  Str255 text;
  text[0] = 0;
  GetIndString(text, kTemplateTexts, index);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The path of the file chosen in the get-file dialog; empty when cancelled.
std::string ChooseImage() {
  NavDialogCreationOptions options;
  NavGetDefaultDialogCreationOptions(&options);
  options.modality = kWindowModalityAppModal;
  NavDialogRef dialog = nullptr;
  std::string path;
  // A failure leaves dialog null; the steps below are then skipped and the path comes back empty,
  // just as after Cancel.
  if (NavCreateGetFileDialog(&options, nullptr, nullptr, nullptr, nullptr, nullptr, &dialog) != noErr) dialog = nullptr;
  // The dialog starts on the Desktop, where a person puts an image to look at.
  FSRef desktop;
  AEDesc where;
  AEInitializeDesc(&where);
  if (dialog && FSFindFolder(kUserDomain, kDesktopFolderType, true, &desktop) == noErr &&
      AECreateDesc(typeFSRef, &desktop, sizeof desktop, &where) == noErr) {
    NavCustomControl(dialog, kNavCtlSetLocation, &where);
    // AECreateDesc made its own copy of the FSRef, which has to be freed once the dialog has its
    // location.
    AEDisposeDesc(&where);
  }
  if (dialog && NavDialogRun(dialog) == noErr) {
    NavReplyRecord reply;
    if (NavDialogGetReply(dialog, &reply) == noErr && reply.validRecord) {
      FSRef ref;
      Size size = 0;
      DescType type = 0;
      UInt8 buffer[1024];
      // Descriptor lists count from 1, and only the first file is taken. A path that does not fit
      // in 1024 bytes leaves the result empty.
      if (AEGetNthPtr(&reply.selection, 1, typeFSRef, nullptr, &type, &ref, sizeof ref, &size) == noErr &&
          FSRefMakePath(&ref, buffer, sizeof buffer) == noErr)
        path = reinterpret_cast<const char*>(buffer);
      NavDisposeReply(&reply);
    }
  }
  if (dialog) NavDialogDispose(dialog);
  return path;
}

// Return: the whole device; Escape: its first HFS partition; the third
// button: the file as a volume.
int AskHowToOpen() {
  Str255 text;
  PascalString("Whole Device", text);
  // The button texts must be set before ShowTextAlert runs. Its answer is 1 for the default
  // button, 2 for the cancel button and 3 for the other one; none of them calls the opening off.
  SetAlertDefaultButtonText(text);
  PascalString("HFS Partition", text);
  SetAlertCancelButtonText(text);
  PascalString("Volume", text);
  SetAlertOtherButtonText(text);
  PascalString(TemplateText(2), text);
  return ShowTextAlert(text, kAlertLayoutThreeButtons, kAlertIconNote);
}

}  // namespace

// The range leaves out both its ends: it runs from kQXTemplateLayoutBase + 1 to + 999.
bool IsStructureTemplatesLayout(ResID layoutID) {
  return layoutID == kStructureTemplatesLayout || layoutID == kQXFixedSizeDialogID || layoutID == kQXRecordWindowID ||
         (layoutID > kQXTemplateLayoutBase && layoutID < kQXTemplateLayoutBase + 1000);
}

std::vector<std::unique_ptr<Page>> OpenStructureTemplatesPage() {
  std::vector<std::unique_ptr<Page>> pages;
  const std::string path = ChooseImage();
  // Choosing no file is no error, so there is no beep.
  if (path.empty()) return pages;
  const int how = AskHowToOpen();
  QXDevice* device = nullptr;
  ZIO* io = nullptr;
  LWindow* window = nullptr;
  try {
    RegisterWindowClasses();
    RegisterTextPaneClasses();
    RegisterToolkitClasses();
    RegisterAllTextClasses();
    RegisterTemplateViewClasses();
    RegisterRecordWindowClasses();
    const int fd = seam::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // Any failure to open becomes fnfErr; the catch below treats all toolbox errors alike.
    if (fd < 0) ThrowOSErr(fnfErr);
    ZIO* store = new ZBSDFileIO(fd, true);
    if (how == 3) {
      ZMacFsVolume* volume = ZMacFsVolume::CreateForIO(store, true);
      // The volume keeps a reference of its own, so this one is given up, and before the null
      // test, so that it also goes when no volume was made.
      store->Release();
      if (volume == nullptr) ThrowOSErr(noMacDskErr);
      device = new QXDevice(volume, false);
      volume->Release();
    } else {
      device = new QXDevice;
      // Sectors are 512 bytes; the next number is 1 for the first HFS partition and 0 for the
      // whole device.
      device->OpenDeviceStore(store, 512, how == 2 ? 1 : 0, false);
    }
    // The whole device gets the physical reader even when it has a file system. A partition or a
    // volume gets the logical one if a file system was found, otherwise the physical one too.
    if (device->GetFileSystemKind() != kQXNoFileSystem && how != 1) io = new QXLogicalDiskIO(device->GetIO());
    else io = new QXPhysicalDiskIO(device->GetIO());
    window = LWindow::CreateWindow(kStructureTemplatesLayout, LCommander::GetTopCommander());
    if (window == nullptr) ThrowOSErr(kErrNilPointer);
    InstallMenus();
    ShowWindow(window->GetMacWindow());
    SelectWindow(window->GetMacWindow());
    // The page takes over all three, and its destructor gives them up.
    pages.push_back(std::make_unique<StructureTemplatesPage>(window, device, io));
  } catch (const ToolboxException&) {
    // What was not made yet is still null, which delete accepts. The order is that of the page's
    // destructor: window, reader, device.
    delete window;
    if (io) io->Release();
    delete device;
    SysBeep(1);
  }
  return pages;
}

}  // namespace gallery
