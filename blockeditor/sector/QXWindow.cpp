/*
 * Runs one sector editor window over a shared QXDevice model: it chooses the I/O, builds the
 * panes, moves between blocks and guards changes that are not yet written. Construction comes in
 * two steps, the constructor for the model and I/O and then FinishCreate for the panes, so many
 * methods accept a missing view. The template view reports through ListenToMessage, which keeps
 * the title, node buttons, history and modified flag in step with the block shown. Menu commands
 * arrive in ObeyCommand, and FindCommandStatus decides which are enabled. Closing and quitting
 * first settle the changed block, then the write queue, and then delete the object itself.
 */
#include "blockeditor/sector/QXWindow.h"

#include "blockeditor/sector/QXEditorOpeners.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "appframework/AlertsAndErrors.h"
#include "blockeditor/base/QXAppPrefs.h"
#include "blockeditor/base/QXDeselectAttachment.h"
#include "blockeditor/base/QX64SmartField.h"
#include "blockeditor/data/QXDevice.h"
#include "blockeditor/data/QXEditorIO.h"
#include "blockeditor/data/QXWrite.h"
#include "blockeditor/sector/QXDeviceList.h"
#include "blockeditor/templates/QXTemplateScroller.h"
#include "blockeditor/templates/QXTemplateView.h"
#include "devices/ZBasicDevice.h"
#include "devices/ZPartitionDriver.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/disks/MountTable.h"
#include "platform/events/KeyCodes.h"
#include "platform/resources/TextResources.h"
#include "platform/text/CFString.h"
#include "platform/text/DateTimeStrings.h"
#include "platform/text/TextUtilities.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/Sound.h"
#include "platform/ui/core/DialogAlerts.h"
#include "platform/ui/core/Dialogs.h"
#include "platform/ui/core/LButtons.h"
#include "platform/ui/core/Menus.h"
#include "platform/ui/core/Scrap.h"
#include "platform/text/ShownText.h"
#include "ui/ZWindow.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace {

constexpr UInt16 kCheckMark = 18;
constexpr ResType kPlacementType = FourCC("Wrct");

// A static inside the function exists from its first use, whatever the order in which other
// globals are set up. InitWindow adds each window here and the destructor takes it out.
std::vector<QXWindow*>& Windows() {
  static std::vector<QXWindow*> windows;
  return windows;
}

// Writes a length byte and then the text, cut at 255 bytes because the length must fit one byte: a
// text of 300 characters gives out[0] = 255 and loses the last 45.
void Pascal(const std::string& text, Str255 out) {
  const size_t n = std::min<size_t>(text.size(), 255);
  out[0] = UInt8(n);
  std::memcpy(out + 1, text.data(), n);
}

std::string FromPascal(ConstStr255Param text) {
  return text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// Control characters of names shown as spaces in a title.
CFStringRef Printable(CFStringRef text) { return CreateShownText(text, u' ', 255); }

}  // namespace

// ---------------------------------------------------------------- print

Boolean QXPrintMech::ObeyPrintCommand(CommandT command, ConstStr255Param locationText) {
  switch (command) {
    case cmd_QXPageSetup: PageSetup(); return true;
    case cmd_QXPrint: Print(locationText); return true;
    case cmd_QXPrintOne: PrintOne(locationText); return true;
    default: return false;
  }
}

// Replaces whatever the string held with the long date, a space and the time. Both parts come from
// one reading of the clock, so they cannot fall on different sides of midnight.
void QXPrintMech::AppendDateTime(Str255 text) {
  const UInt32 now = CurrentDateTime1904();
  Str255 date, time;
  DateString(now, longDate, date, nullptr);
  TimeString(now, true, time, nullptr);
  Pascal(FromPascal(date) + " " + FromPascal(time), text);
}

// ---------------------------------------------------------------- window class

LCommander* QXEditorLWindow::GetContentCommander() {
  // FinishCreate makes the layout window with the editor as its super commander, which is how the
  // cast finds it. Under another commander the window answers for itself.
  auto* editor = dynamic_cast<QXWindow*>(GetSuperCommander());
  return editor != nullptr ? editor->GetContentCommander() : this;
}

HQXDataOwner* QXEditorLWindow::GetContentView() {
  auto* editor = dynamic_cast<QXWindow*>(GetSuperCommander());
  return editor != nullptr ? editor->GetContentView() : nullptr;
}

void QXEditorLWindow::SetLatentSubCommander(LCommander* sub) {
  // The page's hex view takes the keys as soon as it is shown, so the
  // block can be typed into without a mouse.
  if (sub != nullptr && IsOnDuty()) LCommander::SwitchTarget(sub);
}

// ---------------------------------------------------------------- making

const std::vector<QXWindow*>& QXWindow::AllWindows() { return Windows(); }

QXWindow::QXWindow(LCommander* super, ZBasicDevice* device, SInt16 partitionIndex, Boolean wrapper) {
  if (device == nullptr) ThrowOSErr(kErrNilPointer);
  InitWindow(super);
  fDevice = new QXDevice(device, partitionIndex, wrapper);
  fDevice->AddUser(this);
  if (fDevice->GetIO() == nullptr) ThrowOSErr(kErrNilPointer);
  fPhysical = partitionIndex == 0;
  fDeviceWindow = true;
  // The partition's first 512-byte sector becomes a byte offset on the device: a start of 64 gives
  // 32768. TouchesMountedVolume adds it to turn sectors of this window into places on the whole
  // disk.
  if (!fPhysical)
    for (const QXHFSPartition& p : ListHFSPartitionsOf(device))
      if (p.index == partitionIndex) fViewStartBytes = p.start * 512;
  MakeIO();
  UInt8 sector[512] = {};
  UInt32 done = 0;
  QXMarkSaver mark(fIO);
  ThrowIfOSErr(fIO->ReadAt(sector, 512, 512, &done));
  if (done != 512) ThrowOSErr(eofErr);
  // In an Apple partition map each entry holds the number of map entries as a big-endian 32-bit
  // value at offset 4, and sector 1 holds the first entry. Bytes 00 00 00 0A give 10, and
  // GetLocationCaption then names sectors 1 to 10 as part of the map.
  fMapEntryCount = SInt16(GetBE32(sector + 4) & 0xFFFF);
}

QXWindow::QXWindow(LCommander* super, ZMacFsVolume* volume, Boolean wrapper) {
  if (volume == nullptr) ThrowOSErr(kErrNilPointer);
  InitWindow(super);
  fDevice = new QXDevice(volume, wrapper);
  fDevice->AddUser(this);
  MakeIO();
}

// Opens on a model that already exists and may have other users, so the window adds itself as one
// instead of making its own. The caller says whether the view is physical, as there is no
// partition number to tell it from.
QXWindow::QXWindow(LCommander* super, QXDevice* device, Boolean physical, Boolean deviceWindow) {
  if (device == nullptr) ThrowOSErr(kErrNilPointer);
  InitWindow(super);
  fDevice = device;
  fDevice->AddUser(this);
  fPhysical = physical;
  fDeviceWindow = deviceWindow;
  MakeIO();
  if (deviceWindow) {
    UInt8 sector[512] = {};
    UInt32 done = 0;
    QXMarkSaver mark(fIO);
    // A failed or short read of the map does not stop this window from opening, unlike in the
    // device constructor; the entry count then keeps its initial value.
    if (fIO->ReadAt(sector, 512, 512, &done) == noErr && done == 512)
      fMapEntryCount = SInt16(GetBE32(sector + 4) & 0xFFFF);
  }
}

void QXWindow::InitWindow(LCommander* super) {
  SetSuperCommander(super);
  Windows().push_back(this);
}

// Needs fDevice and fPhysical set beforehand, because they choose the I/O: physical for a whole
// device or one with no known file system, logical otherwise. The destructor releases fIO.
void QXWindow::MakeIO() {
  ZIO* io = fDevice->GetIO();
  if (io == nullptr) ThrowOSErr(kErrNilPointer);
  if (fPhysical || fDevice->GetFileSystemKind() == kQXNoFileSystem)
    fIO = new QXPhysicalDiskIO(io);
  else
    fIO = new QXLogicalDiskIO(io);
  SetIO(fIO);
  SetDevice(fDevice);
  // Stays unset for a window without a volume. PasteBlocks takes a null here as the sign that it
  // must check the mounted volumes itself.
  if (fDevice->GetVolume() != nullptr) fFindDevice = fDevice->GetVolume()->GetDevice();
}

QXWindow::~QXWindow() {
  // The search reads through the I/O: it goes before the I/O does.
  ReleaseSearch();
  Windows().erase(std::remove(Windows().begin(), Windows().end(), this), Windows().end());
  // The window's panes use the device model and the I/O: they go first,
  // and the history forgets its controls among them.
  fBack = fForward = nullptr;
  fMenu = nullptr;
  fCaption = nullptr;
  delete fWindow;
  fWindow = nullptr;
  fContentView = nullptr;
  if (fIO != nullptr) fIO->Release();
  fIO = nullptr;
  if (fDevice != nullptr) {
    // Mounts the volume again if this window unmounted it and is the last user of the model; with
    // other users left, the volume stays as it is. This has to come before RemoveUser, after which
    // the model may be gone.
    if (fDevice->GetUseCount() == 1 && fUnmounted && fDevice->GetVolume() != nullptr) {
      ZMacFsVolume* volume = fDevice->GetVolume();
      // An error from Mount counts only if the volume is still not mounted afterwards, so a volume
      // that something else mounted in the meantime raises no alert.
      if (volume->Mount(true, false, nullptr) != noErr && !volume->IsMounted()) ShowListAlert(12);
    }
    fDevice->RemoveUser(this);
    fDevice = nullptr;
  }
}

// Builds the window from its layout, finds and connects the panes, loads the first block and shows
// the window last. A missing pane throws, and the openers then delete the editor, whose destructor
// copes with panes not yet set.
void QXWindow::FinishCreate() {
  fWindow = LWindow::CreateWindow(kQXEditorWindowID, this);
  if (fWindow == nullptr) ThrowOSErr(kErrNilPointer);
  // Taken before any resizing: AdjustZoomSize uses the layout's own height as its lower limit.
  fLayoutHeight = fWindow->GetFrameSize().height;
  const auto& subs = fWindow->GetSubCommanderList();
  fContentCommander = subs.empty() ? static_cast<LCommander*>(this) : subs.front();

  LPane* treeCaption = fWindow->FindPaneByID(kQXTreeCaptionPaneID);
  // Finds one node button, makes the editor listen to it and ties it to the tree caption. The
  // pointers are kept so that the buttons can be enabled and disabled as the block changes.
  auto button = [&](PaneIDT id) {
    auto* b = dynamic_cast<LBevelButton*>(fWindow->FindPaneByID(id));
    if (b == nullptr) ThrowOSErr(kErrNilPointer);
    b->AddListener(this);
    b->AddAttachment(new QXTreeCaptionAttach(fWindow, treeCaption));
    return b;
  };
  fNodeBack = button(kQXNodeBackPaneID);
  fNodeForward = button(kQXNodeForwardPaneID);
  fNodeUp = button(kQXNodeUpPaneID);
  fNodeDown = button(kQXNodeDownPaneID);

  fContentView = dynamic_cast<QXTemplateView*>(fWindow->FindPaneByID(kQXTemplateViewPaneID));
  if (fContentView == nullptr) ThrowOSErr(kErrNilPointer);
  fContentView->AddListener(this);
  fPrintMech.SetPrintView(fContentView);
  AddAttachment(new QXHexwrightWindowNavAttach(fContentView));

  fScroller = dynamic_cast<QXTemplateScroller*>(fWindow->FindPaneByID(kQXScrollerPaneID));
  if (fScroller == nullptr) ThrowOSErr(kErrNilPointer);

  if (fDevice == nullptr) ThrowOSErr(kErrNilPointer);
  // The view needs the model, the I/O and the block count before LoadBlock below can read and show
  // anything.
  fContentView->SetDevice(fDevice);
  fContentView->SetIO(fIO);
  fContentView->SetBlockCount(fDevice->GetSectorCount());
  fContentView->SetWindowCommander(fContentCommander);
  fContentView->SetTextEncoding(fTextEncoding);
  fContentView->AddAttachment(new QXDeselectAttachment(fWindow));

  fContentView->ListenToLocationFields();
  fContentView->LoadBlock(false, 0);

  UpdateTitle();
  AttachControls(fWindow);
  // Passing false sets the size limits and the standard size without zooming the window while it
  // is still hidden.
  AdjustZoomSize(false);
  fWindow->Show();
  fWindow->Select();
  // The keys go to the block field at the start, so a location can be typed at once.
  if (QX64SmartField* field = fContentView->GetBlockField()) LCommander::SwitchTarget(field);
}

// ---------------------------------------------------------------- moving

void QXWindow::GoToLocation(UInt64 location) {
  if (fContentView == nullptr) return;
  // The bar moves only if the view says it did. When the move is refused, for instance, bar and
  // page still name the same sector.
  if (fContentView->GoToBlock(location, true))
    if (QXTemplateHScroller* bar = fScroller != nullptr ? fScroller->GetSectorBar() : nullptr) bar->SetValue64(location);
}

void QXWindow::GoToBlock(const UInt64& block) {
  if (fContentView == nullptr) return;
  // Unlike GoToLocation, this does not use the view's answer and sets the bar to the requested
  // block in either case.
  fContentView->GoToBlock(block, false);
  if (QXTemplateHScroller* bar = fScroller != nullptr ? fScroller->GetSectorBar() : nullptr) bar->SetValue64(block);
}

void QXWindow::ShowFound(UInt64 block, Boolean select, UInt32 offset, UInt16 length) {
  GoToBlock(block);
  if (fContentView == nullptr) return;
  const SInt16 shown = fContentView->GetCurrentTemplate();
  // On the hex page a hit is selected only on request and when it has an offset or a length. The
  // text page does not look at the select flag, though the test below still asks for a length.
  const Boolean wanted = (shown == kQXHexPageTemplate && select && (offset != 0 || length != 0)) ||
                         shown == kQXTextPageTemplate;
  HQXSectorPage* page = fContentView->GetSectorPage();
  // The offset counts from the start of the search's block, which may be
  // an allocation block of several sectors; the page shows the one sector
  // that holds the hit.
  const UInt32 inSector = offset % 512;
  // The last byte is inclusive and held within the page: offset 1030 with length 4 becomes 6 to 9
  // of its sector, while length 600 from there stops at 511.
  if (wanted && page != nullptr && page->GetHexView() != nullptr && length > 0)
    page->GetHexView()->SetSelection(inSector, std::min<UInt32>(inSector + length - 1, 511), true, false);
}

// Reads the sector field and not the document, so while a number is being typed the answer can
// differ from the block on the page.
UInt64 QXWindow::GetCurrentBlock() {
  if (fWindow == nullptr) ThrowOSErr(kErrNilPointer);
  auto* field = dynamic_cast<QX64SmartField*>(fWindow->FindPaneByID(kQXSectorFieldPaneID));
  if (field == nullptr) ThrowOSErr(kErrNilPointer);
  return field->GetValue64();
}

// Steps by as many sectors as the buffer holds: 4096 bytes give 8. An empty buffer, or one smaller
// than a sector, still moves by one. ObeyCommand passes the command less 3000, so command 3023
// arrives as 23 and steps backwards.
void QXWindow::StepPage(SInt16 which) {
  if (fContentView == nullptr) return;
  const UInt32 size = fContentView->GetBufferSize();
  SInt64 n = size > 0 ? SInt64(size / 512) : 1;
  if (n == 0) n = 1;
  if (which == 23) n = -n;
  fContentView->StepBlock(n, false);
}

void QXWindow::UpdateNodeButtons() {
  // Outside a tree the buttons are left as they are; FindCommandStatus disables them when the
  // menus are next updated.
  if (fContentView == nullptr || !fContentView->IsCurrentBlockInBTree()) return;
  auto enable = [](LControl* button, Boolean on) {
    if (button == nullptr) return;
    if (on) button->Enable();
    else button->Disable();
  };
  enable(fNodeForward, fContentView->HasNextNode());
  enable(fNodeBack, fContentView->HasPreviousNode());
  enable(fNodeUp, fContentView->CanGoToParent());
}

void QXWindow::AdjustZoomSize(Boolean zoom) {
  if (fWindow == nullptr || fContentView == nullptr) return;
  // The content area is the page frame: its frame is what shows, its image
  // the whole template or sector page.
  LView* pane = dynamic_cast<LView*>(fWindow->FindPaneByID(kQXPageFramePaneID));
  if (pane == nullptr) pane = fContentView;
  const SDimension16 windowSize = fWindow->GetFrameSize();
  const SDimension16 paneSize = pane->GetFrameSize();
  const SDimension32 image = pane->GetImageSize();
  // The part of the window's height that is not page. With a window of 600 and a pane of 500 it is
  // 100, so an image 900 high asks for 1000. An image 300 high asks for 400 and gets the layout's
  // height if that is larger.
  const SInt32 chrome = windowSize.height - paneSize.height;
  // Never below the layout's own height: the location panes stay whole. A
  // template taller than the screen scrolls: the standard state is kept
  // within the screen's room by the window.
  const SInt32 height = std::clamp<SInt32>(std::max<SInt32>(image.height + chrome, fLayoutHeight), 16, 32767);
  Rect limits;
  fWindow->GetMinMaxSize(limits);
  // The limits rectangle holds the smallest size in left and top and the largest in right and
  // bottom, so the new largest height must not drop below top.
  limits.bottom = SInt16(std::max<SInt32>(height, limits.top));
  fWindow->SetMinMaxSize(limits);
  fWindow->SetStandardSize(SDimension16{limits.right, SInt16(height)});
  // DoZoom switches between two states: called on a window already at its standard size, it would
  // take it back to the user's size.
  if (zoom && !fWindow->IsInStandardState()) fWindow->DoZoom();
}

// ---------------------------------------------------------------- captions

CFStringRef QXWindow::CopyDisplayName() {
  // Tries the volume's name, then the device's display name, then an empty string. The caller owns
  // the result and must release it.
  CFStringRef name = nullptr;
  if (ZMacFsVolume* volume = fDevice != nullptr ? fDevice->GetVolume() : nullptr) {
    if (volume->CopyNameString(&name) != noErr) name = nullptr;
    // A volume read without its device answers an empty name.
    if (name != nullptr && CFStringGetLength(name) == 0) {
      CFRelease(name);
      name = nullptr;
    }
  }
  if (name == nullptr && fDevice != nullptr && fDevice->GetDevice() != nullptr) {
    auto* device = dynamic_cast<ZBasicDevice*>(fDevice->GetDevice());
    if (device != nullptr && device->GetDisplayName() != nullptr)
      name = CFStringCreateWithPascalString(nullptr, device->GetDisplayName(), kCFStringEncodingMacRoman);
  }
  if (name == nullptr) name = CFStringCreateWithCString(nullptr, "", kCFStringEncodingMacRoman);
  return name;
}

// Joins the printable name, " : " and the location caption, so a volume named Data gives "Data : "
// and then the caption. An empty name is replaced by a string from the resources. The caller
// releases the title, as UpdateTitle does.
CFStringRef QXWindow::MakeTitle() {
  CFStringRef name = CopyDisplayName();
  CFStringRef shown = Printable(name);
  if (name != nullptr) CFRelease(name);
  if (shown == nullptr || CFStringGetLength(shown) == 0) {
    if (shown != nullptr) CFRelease(shown);
    Str255 untitled;
    untitled[0] = 0;
    GetIndString(untitled, kQXNoNameID, 1);
    shown = CFStringCreateWithPascalString(nullptr, untitled, kCFStringEncodingMacRoman);
  }
  Str255 caption;
  GetLocationCaption(caption);
  CFStringRef where = CFStringCreateWithPascalString(nullptr, caption, kCFStringEncodingMacRoman);
  CFMutableStringRef title = CFStringCreateMutable(nullptr, 255);
  if (shown != nullptr) CFStringAppend(title, shown);
  CFStringRef separator = CFStringCreateWithCString(nullptr, " : ", kCFStringEncodingMacRoman);
  CFStringAppend(title, separator);
  if (where != nullptr) CFStringAppend(title, where);
  for (CFStringRef s : {shown, separator, where})
    if (s != nullptr) CFRelease(s);
  return title;
}

void QXWindow::UpdateTitle() {
  if (fWindow == nullptr) return;
  CFStringRef title = MakeTitle();
  fWindow->SetCFDescriptor(title);
  if (title != nullptr) CFRelease(title);
  // Its Window menu item follows: a class library window (the sector
  // window's) says nothing of a new title itself.
  fWindow->ExecuteAttachments(msg_WindowTitleChanged, nullptr);
  // Menu items depend on the block shown, so their state is asked for again along with the title.
  SetUpdateCommandStatus(true);
}

void QXWindow::FormatSectorCaption(UInt64 sector, Str255 caption) {
  static Str255 word = {0};
  // The word is fetched once and then kept for every window. If the string is missing, the length
  // stays 0 and the next call tries again.
  if (word[0] == 0) GetIndString(word, kQXCaptionsID, 13);
  Pascal(FromPascal(word) + " " + std::to_string(sector), caption);
}

// Names the sector by its role on the volume or in the partition map. The tests run from the
// particular to the general: a tree's header block must be tried before the test for any block of
// that tree, or it would get the general caption.
void QXWindow::GetLocationCaption(Str255 caption) {
  caption[0] = 0;
  if (fContentView == nullptr || fDevice == nullptr) return;
  const UInt64 s = fContentView->Document().GetLastSector();
  SInt16 item = 0;
  if (fDevice->GetVolume() != nullptr) {
    const UInt8 kind = fDevice->GetFileSystemKind();
    // A missing I/O gives a total of 0. The test for the alternate header asks for at least two
    // sectors first, since total - 2 is unsigned and would wrap; with 1000 sectors it matches 998.
    const UInt64 total = fDevice->GetIO() != nullptr ? fDevice->GetIO()->GetLength() / 512 : 0;
    if (s == 2) item = kind == kQXFileSystemHFSPlus ? 5 : 4;
    else if (total >= 2 && s == total - 2) item = kind == kQXFileSystemHFSPlus ? 11 : 10;
    else if (s == 0 && kind == kQXFileSystemHFS) item = 6;
    else if (s == 0) item = 0;
    else if (s == fContentView->GetExtentsHeaderBlock()) item = 7;
    else if (s == fContentView->GetCatalogHeaderBlock()) item = 8;
    else if (fContentView->HasAttributesFile() && s == fContentView->GetAttributesHeaderBlock()) item = 9;
    else if (fContentView->IsExtentsBlock(s)) item = 14;
    else if (fContentView->IsCatalogBlock(s)) item = 15;
    else if (fContentView->HasAttributesFile() && fContentView->IsAttributesBlock(s)) item = 16;
  } else {
    // Without a volume, sector 0 has its own caption and the map entries follow from sector 1. The
    // count is stored signed, and going through UInt16 keeps one above 32767 from turning into a
    // huge value.
    if (s == 0) item = 12;
    else if (s >= 1 && s < UInt64(UInt16(fMapEntryCount)) + 1) item = 3;
  }
  if (item != 0) {
    GetIndString(caption, kQXCaptionsID, item);
    // A string missing from the resources leaves the caption empty and falls through to the plain
    // sector number.
    if (caption[0] != 0) return;
  }
  FormatSectorCaption(s, caption);
}

void QXWindow::GetKindCaption(Str255 caption) {
  caption[0] = 0;
  if (fDevice != nullptr && fDevice->GetFileSystemKind() == kQXFileSystemHFSPlus)
    GetIndString(caption, kQXCaptionsID, 2);
}

// Makes the line that goes with a printout: the quoted volume name, a tab, then the sector and the
// total, such as "Data", tab, 40/1000. Without a volume the line starts at the sector.
void QXWindow::GetLocationText(Str255 text) {
  text[0] = 0;
  if (fContentView == nullptr || fDevice == nullptr) return;
  std::string line;
  if (ZMacFsVolume* volume = fDevice->GetVolume()) {
    Str255 name;
    if (volume->GetName(name) != noErr) name[0] = 0;
    line = "\"" + FromPascal(name) + "\"\t";
  }
  const UInt64 total = fDevice->GetIO() != nullptr ? fDevice->GetIO()->GetLength() / 512 : 0;
  line += std::to_string(fContentView->Document().GetLastSector()) + "/" + std::to_string(total);
  Pascal(line, text);
}

// ---------------------------------------------------------------- state

Boolean QXWindow::IsLocked() {
  if (fDevice == nullptr) return false;
  if (ZMacFsVolume* volume = fDevice->GetVolume()) {
    // The device under the volume decides if there is one. Otherwise the volume's own attributes
    // do, where HFS uses bit 7 for a hardware lock and bit 15 for a software lock. Attributes that
    // cannot be read count as not locked.
    if (ZBlockedDevice* device = volume->GetDevice()) return device->IsLocked();
    UInt16 attributes = 0;
    if (volume->GetVolumeAttributes(&attributes) != noErr) return false;
    return (attributes & ((1u << 7) | (1u << 15))) != 0;
  }
  if (ZBlockedDevice* device = fDevice->GetDevice()) return device->IsLocked();
  return false;
}

void QXWindow::SavePlacement(SInt16 id, const void* data, SInt32 size) {
  if (gQXPreferences != nullptr) gQXPreferences->WriteData(kPlacementType, id, data, size);
}

// The size is the buffer's room on the way in and the number of bytes read on the way out. Without
// a preferences file it is left unchanged and the answer is false.
Boolean QXWindow::LoadPlacement(SInt16 id, void* data, SInt32& size) {
  if (gQXPreferences == nullptr) return false;
  Size read = 0;
  const Boolean found = gQXPreferences->ReadData(kPlacementType, id, data, size, &read);
  size = SInt32(read);
  return found;
}

// ---------------------------------------------------------------- alerts

// Escape and Command-period stay on the block (item 2 of the three buttons
// is the cancel item as well as the default): only a deliberate choice of
// item 1 leaves the changes unwritten.
SInt16 QXWindow::RunLeaveAlert(ResIDT alertID) { return SInt16(CautionAlert(alertID, nullptr)); }

void QXWindow::ShowListAlert(SInt16 item) {
  ShowListTextAlert(kQXMessagesListID, item, kAlertLayoutOneButton, kAlertIconCaution);
}

void QXWindow::Beep() { SysBeep(1); }

Boolean QXWindow::IsWritingMountedAllowed() { return QXPrefIsSet(kQXPrefWriteMountedVolumes); }

// Answers 1 to go on without writing, 2 to stay on the block and 3 when the block was written. An
// unchanged block answers 1 without a question, and a failed write answers 2 so that the change is
// not lost by moving on.
SInt16 QXWindow::AskSaveModifiedBlock(Boolean moving) {
  if (!fModified) return 1;
  if (fContentView == nullptr) ThrowOSErr(kErrNilPointer);
  // The block that holds the change, not the one the location fields
  // already name (typing there moves the current sector ahead): a node of
  // a tree by its node number.
  const UInt64 sector = fContentView->Document().GetReadSector();
  UInt32 node = 0;
  const Boolean inTree = fContentView->IsCatalogBlock(sector, &node) || fContentView->IsExtentsBlock(sector, &node) ||
                         fContentView->IsAttributesBlock(sector, &node);
  Str255 number, word;
  word[0] = 0;
  GetIndString(word, kQXBlockWordsID, inTree ? 2 : 1);
  const UInt8 empty[1] = {0};
  // The two alerts take their words in different places: the one for moving wants the number and
  // then the kind of block, the one for closing just the sector number in the second place, even
  // for a tree node.
  if (moving) {
    Pascal(std::to_string(inTree ? UInt64(node) : sector), number);
    ParamText(number, word, empty, empty);
  } else {
    Pascal(std::to_string(sector), number);
    ParamText(empty, number, empty, empty);
  }
  std::vector<QX64SmartField*> fields;
  // The location fields are silenced while the alert is up, so none of them can send a message
  // into the window during the question. Those already silent are left out of the list and stay
  // silent afterwards.
  for (QX64SmartField* field :
       {fContentView->GetBlockField(), fContentView->GetAllocationBlockField(), fContentView->GetNodeField()})
    if (field != nullptr && field->IsBroadcasting()) {
      field->StopBroadcasting();
      fields.push_back(field);
    }
  const SInt16 item = RunLeaveAlert(moving ? kQXLeaveOnMoveAlertID : kQXLeaveOnCloseAlertID);
  for (QX64SmartField* field : fields) field->StartBroadcasting();
  if (item == 1) return 1;
  if (item == 3) {
    // The changes go where they were read from, as the question says.
    fContentView->Document().SetCurrentSector(sector);
    if (fContentView->WriteBlock() == noErr) {
      fModified = false;
      return 3;
    }
    return 2;
  }
  return 2;
}

// ---------------------------------------------------------------- closing

Boolean QXWindow::AllowSubRemoval(LCommander* sub) {
  if (sub != fWindow) return true;
  // The super commander is asked first, so the person is not questioned about changes when the
  // window may not close anyway.
  if (LCommander* super = GetSuperCommander(); super != nullptr && !super->AllowSubRemoval(this)) return false;
  // Text still being edited in a field is put into the block first; that can set fModified, which
  // the next line tests.
  if (fContentView != nullptr) fContentView->CommitEdits();
  if (fModified && AskSaveModifiedBlock(false) == 2) return false;
  if (!AskWriteQueueBeforeClosing()) return false;
  // The destructor deletes the layout window that asked to be removed. Answering false then keeps
  // the caller from deleting it a second time. Nothing after this line may touch a member.
  delete this;
  return false;
}

// Asks the same questions as closing the window, in the same order, but answers true once the
// editor has deleted itself, so that quitting goes on. Any false leaves the window open.
Boolean QXWindow::AttemptQuitSelf(SInt32) {
  if (fContentView != nullptr) fContentView->CommitEdits();
  if (fModified && AskSaveModifiedBlock(false) == 2) return false;
  if (!AskWriteQueueBeforeClosing()) return false;
  delete this;
  return true;
}

// The queue lives in the view: closing without asking would drop blocks
// the person was told are waiting to be written.
Boolean QXWindow::AskWriteQueueBeforeClosing() {
  QXWrite* writer = fContentView != nullptr ? fContentView->Document().GetWriter() : nullptr;
  // A direct writer keeps no queue, so it counts as having nothing pending.
  const UInt32 count = writer != nullptr && !writer->IsDirect() ? writer->GetPendingCount() : 0;
  if (count == 0) return true;
  Str255 number, verb, pronoun;
  Pascal(std::to_string(count), number);
  verb[0] = pronoun[0] = 0;
  GetIndString(verb, kQXBlockWordsID, count == 1 ? 3 : 4);
  GetIndString(pronoun, kQXBlockWordsID, count == 1 ? 5 : 6);
  const UInt8 empty[1] = {0};
  ParamText(number, verb, pronoun, empty);
  const SInt16 item = RunLeaveAlert(kQXQueueOnCloseAlertID);
  // Item 1 closes and drops the queue. Item 3 closes only if WriteQueue has emptied it, and any
  // other item keeps the window open.
  if (item == 1) return true;
  return item == 3 && WriteQueue();
}

Boolean QXWindow::WriteQueue() {
  QXWrite* writer = fContentView != nullptr ? fContentView->Document().GetWriter() : nullptr;
  if (writer == nullptr) return true;
  // The check comes before the flush, so a refusal leaves the queue whole and nothing is written
  // in part.
  if (QueueTouchesMountedVolume() && !IsWritingMountedAllowed()) {
    ShowListAlert(kQXMountedVolumeItem);
    return false;
  }
  const OSErr flushed = writer->Flush();
  UpdateQueueCaption();
  if (flushed != noErr) ShowListAlert(15);
  // The answer depends on what is still waiting and not on the error: closing must not go on while
  // blocks remain in the queue.
  return writer->GetPendingCount() == 0;
}

Boolean QXWindow::HandleAppleEvent(SInt32 eventNumber) {
  if (eventNumber == kQXPrintEvent) {
    const UInt8 empty[1] = {0};
    fPrintMech.PrintFromEvent(empty);
    return true;
  }
  if (eventNumber == kQXCloseEvent) {
    LCommander* super = GetSuperCommander();
    if (super == nullptr || super->AllowSubRemoval(this)) delete this;
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- keys

Boolean QXWindow::HandleKeyPress(const EventRecord& event) {
  const UInt8 ch = UInt8(event.message & charCodeMask);
  if ((event.modifiers & cmdKey) != 0) {
    SInt64 step = 0;
    // The scroll bar's page step sets how far Command with an arrow moves. Without a bar, or with
    // a step of 0, the move is one block: a step of 16 gives -16 or 16, none gives -1 or 1.
    const SInt32 page = fScroller != nullptr && fScroller->GetSectorBar() != nullptr
                            ? fScroller->GetSectorBar()->GetPageStep()
                            : 0;
    if (ch == kBackspaceCharCode || ch == kDeleteCharCode) {
      // The block is loaded again, yet the key is reported as not handled.
      if (fContentView != nullptr) fContentView->LoadBlock(true, 0);
      return false;
    }
    if (ch == kLeftArrowCharCode || ch == '<') step = page > 0 ? -SInt64(page) : -1;
    else if (ch == kRightArrowCharCode || ch == '>') step = page > 0 ? SInt64(page) : 1;
    if (step != 0 && fContentView != nullptr) {
      fContentView->StepBlock(step, false);
      return true;
    }
    return LCommander::HandleKeyPress(event);
  }
  // A key without Command that gets here while a number field is the target applies that field's
  // value as the new location.
  if (LCommander* target = LCommander::GetTarget(); dynamic_cast<QX64SmartField*>(target) != nullptr)
    return ApplyTypedLocation(target);
  return LCommander::HandleKeyPress(event);
}

Boolean QXWindow::HandleHomeEndKey(const EventRecord& event) {
  // The event is copied because attachments take a pointer they may write through, while the
  // caller's event is const.
  EventRecord copy = event;
  ExecuteAttachments(msg_KeyPress, &copy);
  return true;
}

Boolean QXWindow::ApplyTypedLocation(LCommander* target) {
  auto* field = dynamic_cast<QX64SmartField*>(target);
  if (fWindow == nullptr || fContentView == nullptr || field == nullptr) return false;
  // The field's own message has asked about the changed block already;
  // still changed, the person chose to stay: a reload would drop it.
  if (fModified || fContentView->Document().IsModified()) {
    field->SelectAll();
    return true;
  }
  auto* sectorField = dynamic_cast<QX64SmartField*>(fWindow->FindPaneByID(kQXSectorFieldPaneID));
  if (sectorField == nullptr) ThrowOSErr(kErrNilPointer);
  // Serves twice: it tells which tree a typed node number belongs to, and it is the destination if
  // no case below changes it.
  UInt64 sector = sectorField->GetValue64();
  const UInt64 value = field->GetValue64();
  switch (field->GetPaneID()) {
    case kQXNodeFieldPaneID:
      // A node number means nothing without its file. Typing 7 while the sector field is in the
      // catalog goes to catalog node 7; in the extents file it goes to that file's node 7. Outside
      // the three trees the sector stays.
      if (fContentView->IsCatalogBlock(sector)) sector = fContentView->CatalogNodeToSector(UInt32(value));
      else if (fContentView->IsExtentsBlock(sector)) sector = fContentView->ExtentsNodeToSector(UInt32(value));
      else if (fContentView->IsAttributesBlock(sector)) sector = fContentView->AttributesNodeToSector(UInt32(value));
      break;
    case kQXBlockFieldPaneID:
      sector = fContentView->BlockToSector(UInt32(value));
      break;
    case kQXSectorFieldPaneID:
    case kQXSectorHexFieldPaneID:
      sector = value;
      break;
    default:
      break;
  }
  UInt64 clamped = sector;
  // ClampBlock takes a signed number, so anything above INT64_MAX is capped first; converted
  // directly it would become negative. If the view cannot clamp, the sector is used as typed.
  if (!fContentView->ClampBlock(SInt64(std::min<UInt64>(sector, UInt64(INT64_MAX))), clamped)) clamped = sector;
  sectorField->SetValue64(clamped);
  fContentView->LoadBlock(false, 0);
  field->SelectAll();
  return true;
}

// ---------------------------------------------------------------- messages

void QXWindow::ListenToMessage(MessageT message, void* ioParam) {
  switch (message) {
    case msg_OKToChangeSector:
      // The sender reads the answer back through ioParam: 1 to go on, 2 to stay, 3 when the block
      // was written.
      if (ioParam != nullptr) *static_cast<SInt32*>(ioParam) = AskSaveModifiedBlock(true);
      return;
    case msg_BeforeSectorChange:
      // The history records the old place before the view moves; msg_SectorChanged then enters the
      // new one. Both read the last sector from the document, so the order of the two messages
      // matters.
      if (fContentView != nullptr) Record(fContentView->Document().GetLastSector());
      return;
    case msg_SectorChanged:
      UpdateTitle();
      UpdateNodeButtons();
      if (fContentView != nullptr) Visit(fContentView->Document().GetLastSector());
      // The new block may use a template of another height, so the limits are worked out again and
      // the window is zoomed to fit.
      AdjustZoomSize(true);
      return;
    case msg_BlockEdited:
      fModified = true;
      return;
    case msg_BlockReverted:
      fModified = false;
      UpdateQueueCaption();
      return;
    case FourCC("RSBS"):
      return;
    case kQXNodeForwardPaneID:
      if (fContentView != nullptr) fContentView->GoToNextNode();
      return;
    case kQXNodeBackPaneID:
      if (fContentView != nullptr) fContentView->GoToPreviousNode();
      return;
    case kQXNodeUpPaneID:
      if (fContentView != nullptr) fContentView->GoToParentNode();
      return;
    case msg_QXStopLongCommand:
      fStop = true;
      return;
    case kQXHistoryBack:
    case kQXHistoryForward:
    case kQXHistoryMenu:
    case kQXNodeDownPaneID:
      HandleControlMessage(message, ioParam);
      return;
    default:
      return;
  }
}

// ---------------------------------------------------------------- commands

namespace {

// The index in menu 132 of a command, 0 for none.
SInt16 TemplateItemOf(CommandT command) {
  MenuRef menu = GetMenuHandle(kQXTemplatesMenuID);
  if (menu == nullptr) return 0;
  for (MenuItemIndex item = 1; item <= CountMenuItems(menu); ++item) {
    MenuCommand id = 0;
    // Items with no command carry an ID of 0 and are passed over, or command 0 would match the
    // first of them.
    if (GetMenuItemCommandID(menu, item, &id) == noErr && id != 0 && CommandT(id) == command) return SInt16(item);
  }
  return 0;
}

// Answers 0 when the scrap cannot be read or holds no text, which leaves the paste commands
// disabled.
Size ScrapTextSize() {
  ScrapRef scrap = nullptr;
  Size size = 0;
  if (GetCurrentScrap(&scrap) != noErr || GetScrapFlavorSize(scrap, kScrapFlavorTypeText, &size) != noErr) return 0;
  return size;
}

}  // namespace

Boolean QXWindow::ObeyCommand(CommandT command, void* ioParam) {
  // Commands are offered to the search first, then to the templates menu, then to the two lists
  // below, and last to LCommander. An earlier match hides a later one, and FindCommandStatus has
  // to agree with this.
  if (QXSearchable::ObeyCommand(SInt32(command))) return true;
  if (const SInt16 item = TemplateItemOf(command); item != 0 && fContentView != nullptr) {
    fContentView->LoadTemplate(item);
    AdjustZoomSize(true);
    fContentView->RefreshPanes();
    fContentView->Refresh();
    HQXSectorPage* page = fContentView->GetSectorPage();
    // Changing the template can bring up the sector page; its hex view then gets the keys, but
    // only if the page is really showing.
    if (page != nullptr && page->GetHexView() != nullptr && page->IsVisible())
      LCommander::SwitchTarget(page->GetHexView());
    return true;
  }
  switch (command) {
    case cmd_QXSaveQueue:
      WriteQueue();
      return true;
    case cmd_QXPageSetup:
    case cmd_QXPrint:
    case cmd_QXPrintOne: {
      Str255 text;
      GetLocationText(text);
      fPrintMech.ObeyPrintCommand(command, text);
      return true;
    }
    // Both names stand for sector 0: the driver map on a whole device, the boot blocks on an HFS
    // volume. FindCommandStatus enables each where it applies.
    case cmd_QXGoDriverMap:
    case cmd_QXGoBootBlocks:
      GoToLocation(0);
      return true;
    case cmd_QXGoPartitionMap:
      GoToLocation(1);
      return true;
    case cmd_QXGoVolumeHeader:
      GoToLocation(2);
      UpdateTitle();
      return true;
    case cmd_QXGoAlternateHeader:
      // The alternate header lies in the second sector from the end: 998 on a volume of 1000.
      // Fewer than two sectors would wrap the unsigned subtraction, so no move is made.
      if (fDevice != nullptr && fDevice->GetSectorCount() >= 2) GoToLocation(fDevice->GetSectorCount() - 2);
      UpdateTitle();
      return true;
    case cmd_QXPreviousPage:
    case cmd_QXNextPage:
      StepPage(SInt16(command - 3000));
      return true;
    case cmd_QXFixedSize:
      if (fContentView != nullptr) {
        fContentView->ToggleFixedSize();
        fContentView->LoadBlock(false, 0);
        AdjustZoomSize(true);
      }
      return true;
    case cmd_QXWriteBlock:
      // The flag is cleared only after a write that succeeded; on a locked disk or after an error
      // the block still counts as changed.
      if (!IsLocked() && fContentView != nullptr && fContentView->WriteBlock() == noErr) fModified = false;
      return true;
    case cmd_QXClearBlock:
      if (fContentView != nullptr) fContentView->ClearBuffer();
      fModified = true;
      return true;
    case cmd_QXCopyBlock:
      if (fContentView == nullptr) ThrowOSErr(kErrNilPointer);
      fContentView->ObeyWindowCommand(command);
      return true;
    case cmd_QXPasteBlock:
    case cmd_QXPasteBlocks:
      PasteBlocks(command);
      return true;
    case cmd_QXNewWindow:
      if (fDevice != nullptr && fDevice->GetVolume() != nullptr)
        if (ZPartitionDriver* driver = fDevice->GetVolume()->GetPartitionDriver()) {
          // The new window gets a clone of the partition driver instead of sharing this window's.
          // The local reference to the clone is dropped once the opener returns.
          ZBlockedDevice* copy = nullptr;
          if (driver->Clone(&copy) == noErr && copy != nullptr) {
            OpenEditorOnVolumeOf(copy, GetSuperCommander());
            copy->Release();
          }
        }
      return true;
    case cmd_QXUnmount:
      ToggleMount();
      return true;
    case cmd_QXSaveKeyStructures:
      SaveKeyStructures();
      return true;
    case cmd_QXCopyToFile:
      AskRangeAndCopyToFile();
      return true;
    case cmd_QXPasteFork:
      ChooseAndPasteFork();
      return true;
    case kQXHistoryBack:
    case kQXHistoryForward:
      // The history's buttons from the menu: the keyboard's way to them.
      HandleControlMessage(MessageT(command), nullptr);
      return true;
    default:
      break;
  }
  // The view's own commands: moves, templates, display, revert, copies.
  switch (command) {
    case cmd_QXRevert:
    case 3006: case 3007: case 3008: case 3009: case 3010: case 3011: case 3012: case 3013:
    case cmd_QXNextNode:
    case cmd_QXPreviousNode:
    case cmd_QXParentNode:
    case cmd_QXAutoTemplate:
    case cmd_QXDisplayMode:
    case cmd_QXCopyBlocks:
      if (fContentView != nullptr) fContentView->ObeyWindowCommand(command);
      return true;
    default:
      break;
  }
  return LCommander::ObeyCommand(command, ioParam);
}

void QXWindow::PasteBlocks(CommandT command) {
  if (fContentView == nullptr) return;
  if (IsLocked()) {
    Beep();
    return;
  }
  // A run over the following sectors goes straight to the disk: a window
  // without the volume's own guard checks the disk table first.
  const Size length = ScrapTextSize();
  const UInt32 size = fContentView->GetBufferSize();
  // Asks only for a run longer than the buffer, in a window without a volume device. The byte
  // count is rounded up to whole sectors, so 1300 bytes are checked as 3.
  if (command == cmd_QXPasteBlocks && fFindDevice == nullptr && length > 0 && UInt64(length) > size &&
      TouchesMountedVolume(fContentView->Document().GetCurrentSector(), (UInt64(length) + 511) / 512) &&
      !IsWritingMountedAllowed()) {
    ShowListAlert(kQXMountedVolumeItem);
    return;
  }
  fContentView->ObeyWindowCommand(command);
  // The document knows whether the paste left the block changed, so its state replaces the
  // window's flag instead of setting it outright.
  fModified = fContentView->Document().IsModified();
}

void QXWindow::ToggleMount() {
  ZMacFsVolume* volume = fDevice != nullptr ? fDevice->GetVolume() : nullptr;
  if (volume == nullptr) return;
  if (volume->IsMounted()) {
    // A volume in use elsewhere is not unmounted; the call passes this window, which is asking.
    // Success is remembered in fUnmounted, so that the destructor can mount the volume again.
    if (QXVolumeIsBusy(volume->GetVRefNum(), this) || volume->Unmount(true, false, nullptr, true) != noErr)
      ShowListAlert(11);
    else
      fUnmounted = true;
  } else {
    if (volume->Mount(true, false, nullptr) != noErr && !volume->IsMounted()) ShowListAlert(12);
    else fUnmounted = false;
  }
  SetUpdateCommandStatus(true);
}

// ---------------------------------------------------------------- other windows

Boolean QXWindow::HoldsUnwrittenChanges() {
  if (fContentView == nullptr) return false;
  // An edit still open in a field has to reach the block before the three tests, or it would be
  // missed.
  fContentView->CommitEdits();
  QXWrite* writer = fContentView->Document().GetWriter();
  return fModified || fContentView->Document().IsModified() ||
         (writer != nullptr && !writer->IsDirect() && writer->GetPendingCount() != 0);
}

void QXWindow::ReadBlocksAgain() {
  if (fContentView != nullptr && fIO != nullptr) fContentView->LoadBlock(false, 0);
}

// Says how many blocks wait for File > Write Queued Blocks; empty when
// none do (or the view writes directly).
void QXWindow::UpdateQueueCaption() {
  LPane* caption = fWindow != nullptr ? fWindow->FindPaneByID(kQXQueueCaptionPaneID) : nullptr;
  if (caption == nullptr) return;
  QXWrite* writer = fContentView != nullptr ? fContentView->Document().GetWriter() : nullptr;
  const UInt32 count = writer != nullptr && !writer->IsDirect() ? writer->GetPendingCount() : 0;
  std::string text;
  if (count != 0) {
    Str255 words;
    words[0] = 0;
    GetIndString(words, kQXCaptionsID, count == 1 ? 24 : 25);
    // The number and the words are joined without a space, so the string must bring its own.
    text = std::to_string(count) + std::string(reinterpret_cast<const char*>(words + 1), words[0]);
  }
  Str255 now;
  caption->GetDescriptor(now);
  // An unchanged caption is left alone, which spares the pane a needless update.
  if (std::string(reinterpret_cast<const char*>(now + 1), now[0]) == text) return;
  Str255 shown;
  shown[0] = UInt8(std::min<size_t>(text.size(), 255));
  std::memcpy(shown + 1, text.data(), shown[0]);
  caption->SetDescriptor(shown);
}

// ---------------------------------------------------------------- mounted guard

Boolean QXWindow::TouchesMountedVolume(UInt64 firstSector, UInt64 sectorCount) {
  // Compares the range with each mounted partition of the same disk, in bytes from the start of
  // the device. Without a ZBasicDevice, or with a BSD name that cannot be parsed, no disk can be
  // matched and the answer is false.
  if (fDevice == nullptr || sectorCount == 0) return false;
  auto* device = dynamic_cast<ZBasicDevice*>(fDevice->GetDevice());
  if (device == nullptr) return false;
  int disk = 0, partition = 0;
  if (!DiskNamespace::ParseBSDName(device->GetBSDName(), &disk, &partition)) return false;
  // Physical windows count in the device's own sectors from byte 0, others in 512-byte sectors
  // from the partition's start. With a start of 32768, sector 10 and 3 sectors, the range is 37888
  // up to 39424.
  const UInt64 unit = fPhysical ? std::max<UInt64>(fDevice->GetSectorSize(), 1) : 512;
  const UInt64 viewStart = fPhysical ? 0 : fViewStartBytes;
  const UInt64 first = viewStart + firstSector * unit;
  const UInt64 end = first + sectorCount * unit;
  for (const MountedFileSystem& mount : ListMountedFileSystems()) {
    int mountedDisk = 0, mountedPartition = 0;
    bool raw = false;
    // Mounts that do not come from a disk node, such as network volumes, have no place on this
    // disk and are skipped.
    if (!DiskNamespace::ParseNodePath(mount.f_mntfromname, &mountedDisk, &mountedPartition, &raw)) continue;
    if (mountedDisk != disk) continue;
    DiskNode node;
    if (DiskNamespace::ResolveName(DiskNamespace::BSDName(mountedDisk, mountedPartition), false, &node) != 0)
      return true;  // cannot tell where it lies: treat it as in the way
    // Both ranges leave out their end, so a write that stops exactly where a mounted partition
    // begins does not touch it.
    if (first < node.offset + node.length && node.offset < end) return true;
  }
  return false;
}

Boolean QXWindow::QueueTouchesMountedVolume() {
  QXWrite* writer = fContentView != nullptr ? fContentView->Document().GetWriter() : nullptr;
  if (writer == nullptr || writer->IsDirect()) return false;
  const UInt64 unit = std::max<UInt32>(writer->GetBlockSize(), 1);
  for (const QXWrite::PendingRange& range : writer->GetPendingRanges()) {
    // Ranges are in bytes and are rounded up to whole blocks: 1536 bytes in blocks of 512 make 3.
    // An empty range is checked as one block, as TouchesMountedVolume would answer false for a
    // count of 0.
    const UInt64 bytes = std::max<UInt64>(range.length, 1);
    if (TouchesMountedVolume(range.blockNumber, (bytes + unit - 1) / unit)) return true;
  }
  return false;
}

// ---------------------------------------------------------------- status

void QXWindow::FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                                 StringPtr outName) {
  if (QXSearchable::FindCommandStatus(SInt32(command), outEnabled, outUsesMark, outMark, outName)) return;
  QXTemplateView* view = fContentView;
  if (command >= 4000 && command <= 4100) {
    outEnabled = true;
    outUsesMark = true;
    // Template numbers start at 1, so the current template 1 puts the mark on command 4000.
    outMark = (view != nullptr && command == CommandT(3999 + view->GetCurrentTemplate())) ? kCheckMark : 0;
    return;
  }
  if (command == cmd_QXFind || command == cmd_QXFindAgain) {
    outEnabled = false;  // the search comes with its own window
    return;
  }
  if (const SInt16 item = TemplateItemOf(command); item != 0) {
    outEnabled = true;
    outUsesMark = false;
    // Names count from 0 where menu items count from 1: item 3 asks for name 2.
    if (outName != nullptr && view != nullptr) view->GetTemplateName(SInt16(item - 1), outName);
    return;
  }
  const UInt8 kind = fDevice != nullptr ? fDevice->GetFileSystemKind() : UInt8(kQXNoFileSystem);
  // An extent list is a handle that may be missing or empty, and either means the volume has no
  // such file to go to.
  auto nonEmpty = [](QXExtentList list) { return list != nullptr && GetHandleSize(list) > 0; };
  auto text = [&](SInt16 list, SInt16 index) {
    if (outName != nullptr) GetIndString(outName, list, index);
  };
  switch (command) {
    case cmd_QXSaveQueue:
      outEnabled = view != nullptr && view->Document().GetWriter() != nullptr && view->Document().GetWriter()->GetPendingCount() != 0;
      return;
    case cmd_QXPageSetup:
    case cmd_QXPrint:
    case cmd_QXPrintOne:
      outEnabled = false;
      return;
    case cmd_QXRevert:
      outEnabled = view != nullptr && view->Document().IsModified();
      text(kQXRevertItemsID, outEnabled ? 1 : 2);
      return;
    case cmd_QXGoDriverMap:
    case cmd_QXGoPartitionMap:
      outEnabled = fPhysical;
      return;
    case cmd_QXGoBootBlocks:
      outEnabled = kind == kQXFileSystemHFS;
      return;
    case cmd_QXGoVolumeHeader:
      outEnabled = !fPhysical;
      text(kQXHeaderItemsID, kind == kQXFileSystemHFSPlus ? 2 : 1);
      return;
    case 3006:
    case 3007:
      outEnabled = !fPhysical && fDevice != nullptr &&
                   ((kind == kQXFileSystemHFS && fDevice->GetHFSExtentsFileExtents() != nullptr) ||
                    (kind == kQXFileSystemHFSPlus && fDevice->GetHFSPlusExtentsFileExtents() != nullptr));
      return;
    case 3008:
    case 3009:
      outEnabled = !fPhysical && fDevice != nullptr &&
                   ((kind == kQXFileSystemHFS && fDevice->GetHFSCatalogExtents() != nullptr) ||
                    (kind == kQXFileSystemHFSPlus && fDevice->GetHFSPlusCatalogExtents() != nullptr));
      return;
    case 3010:
    case 3011:
      // The model is used here without a null test because the kind is kQXNoFileSystem when there
      // is none, and the first comparison then ends the expression.
      outEnabled = kind == kQXFileSystemHFSPlus && nonEmpty(fDevice->GetAttributesFileExtents());
      return;
    case 3012:
      outEnabled = kind == kQXFileSystemHFSPlus && nonEmpty(fDevice->GetStartupFileExtents());
      return;
    case 3013:
      outEnabled = kind == kQXFileSystemHFSPlus && nonEmpty(fDevice->GetAllocationFileExtents());
      return;
    case cmd_QXGoAlternateHeader:
      outEnabled = !fPhysical;
      text(kQXHeaderItemsID, kind == kQXFileSystemHFSPlus ? 4 : 3);
      return;
    case cmd_QXNextNode:
    case cmd_QXPreviousNode:
    case cmd_QXParentNode: {
      const Boolean inTree = view != nullptr && view->IsCurrentBlockInBTree();
      LControl* button = command == cmd_QXNextNode ? fNodeForward : command == cmd_QXPreviousNode ? fNodeBack : fNodeUp;
      outEnabled = inTree && (command == cmd_QXNextNode      ? view->HasNextNode()
                              : command == cmd_QXPreviousNode ? view->HasPreviousNode()
                                                              : view->CanGoToParent());
      outUsesMark = false;
      // The matching button is brought in line with the menu item here, which also disables it
      // once the block shown is outside any tree.
      if (button != nullptr) {
        if (outEnabled) button->Enable();
        else button->Disable();
      }
      return;
    }
    case cmd_QXPreviousPage:
    case cmd_QXNextPage:
      outEnabled = true;
      return;
    case cmd_QXAutoTemplate:
      outEnabled = true;
      outUsesMark = true;
      outMark = QXTemplateView::IsAutoTemplate() ? kCheckMark : 0;
      return;
    case cmd_QXDisplayMode:
      outEnabled = true;
      text(kQXHeaderItemsID, view != nullptr && view->IsDecimalSelected() ? 5 : 6);
      return;
    case cmd_QXFixedSize:
      outEnabled = true;
      text(kQXFixedSizeItemsID, view != nullptr && view->IsFixedSize() ? 2 : 1);
      return;
    case cmd_QXSaveKeyStructures:
      outEnabled = true;
      return;
    case cmd_QXWriteBlock:
      outEnabled = fModified && !IsLocked();
      outUsesMark = false;
      return;
    case cmd_QXClearBlock:
    case cmd_QXCopyBlocks:
    case cmd_QXCopyBlock:
    case cmd_QXCopyToFile:
    case cmd_QXPasteFork:
      outEnabled = true;
      return;
    case cmd_QXNewWindow:
      outEnabled = fDevice != nullptr && fDevice->GetVolume() != nullptr &&
                   fDevice->GetVolume()->GetPartitionDriver() != nullptr;
      return;
    case FourCC("BTrc"):
    case FourCC("GoNo"):
    case FourCC("GTif"):
    case FourCC("PTay"):
    case FourCC("RVel"):
      outEnabled = false;
      return;
    case cmd_QXGoTo:
      outEnabled = false;
      text(kQXGoAndMountItemsID, 2);
      return;
    case cmd_QXPasteBlock: {
      const UInt32 size = view != nullptr ? view->GetDataSize() : 0;
      // Pasting one block needs text of exactly the block's size, so a shorter or longer scrap
      // leaves the command disabled.
      outEnabled = size != 0 && ScrapTextSize() == Size(size) && !IsLocked();
      return;
    }
    case cmd_QXPasteBlocks: {
      const UInt32 size = view != nullptr ? view->GetDataSize() : 0;
      const Size scrap = ScrapTextSize();
      // Needs more than one whole block: with blocks of 512 bytes, 1536 is accepted, while 512 and
      // 1300 are not. Testing for a size of 0 first also keeps the remainder from dividing by
      // zero.
      outEnabled = size != 0 && scrap > Size(size) && scrap % Size(size) == 0 && !IsLocked();
      return;
    }
    case kQXHistoryBack:
      outEnabled = PeekBack() != nullptr;
      return;
    case kQXHistoryForward:
      outEnabled = PeekForward() != nullptr;
      return;
    case cmd_QXUnmount:
      // Device windows have no volume of their own to unmount. In the others the item's text
      // follows the volume's present state, since ToggleMount does either.
      outEnabled = !fDeviceWindow;
      if (outEnabled && fDevice != nullptr && fDevice->GetVolume() != nullptr)
        text(kQXGoAndMountItemsID, fDevice->GetVolume()->IsMounted() ? 3 : 4);
      return;
    default:
      LCommander::FindCommandStatus(command, outEnabled, outUsesMark, outMark, outName);
      return;
  }
}
