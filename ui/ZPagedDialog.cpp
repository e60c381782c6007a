/*
 * Keeps a list of pages and shows one of them at a time in the page area. A page is recorded by
 * layout ID and built at the first switch to it, or is handed over already built; InstallPage then
 * hides and places it, and SwitchToPage swaps it in. A dialog read from a stream holds its first
 * page's index with the kPageNotShown flag until FinishCreate, because the pages must be
 * registered before one can be chosen.
 */
#include "ui/ZPagedDialog.h"

#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/UReanimator.h"
#include "ui/ZDialogPage.h"
#include "ui/ZDialogPageAlias.h"

namespace {

constexpr UInt32 kPageGrowthStep = 2;

// Reads the high byte first, as CaptureWindowState writes it: bytes 1 and 2 give 258.
UInt16 GetBEU16(const UInt8* p) { return UInt16((p[0] << 8) | p[1]); }

// A directly built dialog places its pages in its frame less a margin.
constexpr SInt16 kDirectPageInset = 2;

}  // namespace

ZPagedDialog::ZPagedDialog(const SWindowInfo& info, Boolean rememberPage, PaneIDT defaultButtonID,
                           PaneIDT cancelButtonID)
    : ZDialogBox(info, defaultButtonID, cancelButtonID, true, false), fRememberPage(rememberPage) {
  InitPagedDialog();
  // A frame of 300 by 200 at 0, 0 leaves a page area from 2, 2 to 298, 198.
  CalcLocalFrameRect(fPageArea);
  InsetRect(&fPageArea, kDirectPageInset, kDirectPageInset);
}

ZPagedDialog::ZPagedDialog(ResIDT windID, UInt32 attributes, LCommander* superCommander, Boolean rememberPage,
                           PaneIDT defaultButtonID, PaneIDT cancelButtonID)
    : ZDialogBox(windID, attributes, superCommander, defaultButtonID, cancelButtonID, true, false),
      fRememberPage(rememberPage) {
  InitPagedDialog();
  CalcLocalFrameRect(fPageArea);
  InsetRect(&fPageArea, kDirectPageInset, kDirectPageInset);
}

ZPagedDialog::ZPagedDialog(LStream* stream) : ZDialogBox(stream) {
  UInt16 initial = 0;
  UInt8 remember = 0;
  *stream >> fPageAreaPaneID >> initial >> remember;
  InitPagedDialog();
  // The flag keeps this index from matching a real one, so SwitchToPage does not take the first
  // page for the one already shown.
  fCurrentPageIndex = UInt16(initial | kPageNotShown);
  fRememberPage = remember != 0;
}

void ZPagedDialog::InitPagedDialog() {
  ZGenericArray<ZDialogPageSpec>* pages = nullptr;
  if (OSErr err = ZGenericArray<ZDialogPageSpec>::Create(kPageGrowthStep, 0, &pages); err != noErr)
    throw ToolboxException(err, "paged dialog: no page array");
  fPages = pages;
  // Commanders of the pages go under this group, since it is the default commander while a page is
  // read.
  fTabGroup = new LTabGroup(this);
  // The page aliases that follow the dialog in its layout attach to it.
  LAttachable::SetDefaultAttachable(this);
}

// The pages are subviews: the window deletes them.
// Defaults left pointing here would outlive the dialog.
ZPagedDialog::~ZPagedDialog() {
  delete fPages;
  if (LAttachable::GetDefaultAttachable() == this) LAttachable::SetDefaultAttachable(nullptr);
  if (LPane::GetDefaultView() == this) LPane::SetDefaultView(nullptr);
  LCommander* commander = LCommander::GetDefaultCommander();
  if (commander == this || (commander && commander == fTabGroup)) LCommander::SetDefaultCommander(nullptr);
}

void ZPagedDialog::FinishCreateSelf() {
  ZDialogBox::FinishCreateSelf();
  if (fPageAreaPaneID != -1) {
    // The placeholder only marks the page area, so it is deleted once measured. The search could
    // answer the dialog itself, which must not be deleted.
    if (LPane* placeholder = FindPaneByID(fPageAreaPaneID); placeholder && placeholder != this) {
      Rect area;
      placeholder->CalcLocalFrameRect(area);
      fPageArea = area;
      delete placeholder;
    }
  }
  // Each alias registers its page and goes.
  ExecuteAttachments(msg_RegisterPages, this);
}

void ZPagedDialog::FinishCreate() {
  StDeletionWatch watch(this);
  ZDialogBox::FinishCreate();
  // The base call may delete the dialog, and after that no member may be touched.
  if (watch.Gone()) return;
  if (fCurrentPageIndex & kPageNotShown) SwitchToPage(UInt16(fCurrentPageIndex & ~kPageNotShown));
}

// The area's right and bottom edges move with the frame, so a page built later gets the size of
// the resized dialog.
void ZPagedDialog::ResizeFrameBy(SInt16 dWidth, SInt16 dHeight, Boolean refresh) {
  ZDialogBox::ResizeFrameBy(dWidth, dHeight, refresh);
  fPageArea.right = SInt16(fPageArea.right + dWidth);
  fPageArea.bottom = SInt16(fPageArea.bottom + dHeight);
}

// The page index follows the window rectangle, so the caller's block must have room for
// kPagedWindowStateSize bytes.
void ZPagedDialog::CaptureWindowState(UInt8* outBlock, UInt32& outSize) {
  ZDialogBox::CaptureWindowState(outBlock, outSize);
  outBlock[kWindowStateRectSize] = UInt8(fCurrentPageIndex >> 8);
  outBlock[kWindowStateRectSize + 1] = UInt8(fCurrentPageIndex);
  outSize = kPagedWindowStateSize;
}

void ZPagedDialog::ApplyWindowState(const UInt8* block, UInt32 size) {
  StDeletionWatch watch(this);
  ZDialogBox::ApplyWindowState(block, size);
  // A block too short to hold the index still restores the window itself through the base.
  if (watch.Gone() || !block || size < kPagedWindowStateSize || !fRememberPage || !fPages) return;
  const UInt16 index = GetBEU16(block + kWindowStateRectSize);
  // A stored index past the present pages, such as 5 with 3 pages, is ignored.
  if (index < fPages->GetCount()) SwitchToPage(index);
}

Boolean ZPagedDialog::ValidateCurrentTarget() {
  if (!ZDialogBox::ValidateCurrentTarget()) return false;
  // The page is asked only after the base accepts the current target; with no page shown there is
  // nothing to ask.
  return !fCurrentPage || fCurrentPage->CanLeavePage();
}

void ZPagedDialog::PrepareToLoadPage() {
  // Without a default host, attachments in the page's layout do not land on the dialog.
  LAttachable::SetDefaultAttachable(nullptr);
  LPane::SetDefaultView(this);
  LCommander::SetDefaultCommander(fTabGroup ? static_cast<LCommander*>(fTabGroup) : this);
}

// Answers false at once for the current page or an unknown index, without calling PageChanged.
// Otherwise the old page must agree to be left before the new one is built.
Boolean ZPagedDialog::SwitchToPage(UInt16 index) {
  if (index == fCurrentPageIndex || !fPages || index >= fPages->GetCount()) return false;
  Boolean ok = ZDialogBox::ValidateCurrentTarget();
  if (ok && fCurrentPage) ok = fCurrentPage->CanLeavePage();
  ZDialogPage* page = nullptr;
  if (ok) {
    page = fPages->ItemPtr(index)->pageView;
    if (!page) {
      // The reader's defaults are put back after the page is read.
      LAttachable* const oldHost = LAttachable::GetDefaultAttachable();
      LView* const oldView = LPane::GetDefaultView();
      LCommander* const oldCommander = LCommander::GetDefaultCommander();
      struct Restore {
        LAttachable* host;
        LView* view;
        LCommander* commander;
        // Being a destructor, this also puts the defaults back when the reader throws.
        ~Restore() {
          LAttachable::SetDefaultAttachable(host);
          LPane::SetDefaultView(view);
          LCommander::SetDefaultCommander(commander);
        }
      } restore{oldHost, oldView, oldCommander};
      PrepareToLoadPage();
      LCommander* commander = fTabGroup ? static_cast<LCommander*>(fTabGroup) : this;
      // The reader finishes what it builds; a missing layout throws here,
      // with every page as it was.
      SReanimated built = UReanimator::ReadObjects(fPages->ItemPtr(index)->pageLayoutID, this, commander);
      page = dynamic_cast<ZDialogPage*>(built.view);
      if (!page && built.object) {
        // A layout headed by anything but a page cannot be switched to.
        built.destroy(built.object);
      }
      if (page) {
        InstallPage(index, page);
        // Later switches find the view here and skip the reading.
        fPages->ItemPtr(index)->pageView = page;
      } else {
        ok = false;
      }
    }
  }
  if (ok) {
    if (fCurrentPage) {
      fCurrentPage->Hide();
      fCurrentPage->Disable();
    }
    // Index and page are set before the new page is enabled and shown, so code run by those calls
    // already sees it as current.
    fCurrentPageIndex = index;
    fCurrentPage = page;
    page->Enable();
    page->Show();
  }
  // Runs after a refused switch too, when the old page is still current, so an override must not
  // take the call as proof of a change.
  PageChanged();
  return ok;
}

void ZPagedDialog::SetPageArea(const Rect& area) { fPageArea = area; }

void ZPagedDialog::PageChanged() {}

void ZPagedDialog::InstallPage(UInt16, ZDialogPage* page) {
  // The page stays hidden and disabled until SwitchToPage shows it, so moving and sizing it needs
  // no refresh.
  page->Hide();
  page->Disable();
  page->PlaceInSuperFrameAt(fPageArea.left, fPageArea.top, false);
  page->ResizeFrameTo(SInt16(fPageArea.right - fPageArea.left), SInt16(fPageArea.bottom - fPageArea.top), false);
  // Bound on all four sides, the page follows later changes of the dialog's size.
  page->SetFrameBinding(SBooleanRect{true, true, true, true});
  // Comes last, so the page is told when its place and size are set.
  page->PageInstalled(this);
}

// Only the layout ID is recorded, so a missing layout is noticed at the first switch, not here.
OSErr ZPagedDialog::AddPage(ResIDT pageLayoutID) {
  if (!fPages) return kArrayNotInitializedErr;
  const ZDialogPageSpec record{nullptr, pageLayoutID};
  return fPages->Append(&record);
}

OSErr ZPagedDialog::AddPageView(ZDialogPage* page) {
  if (!fPages) return kArrayNotInitializedErr;
  // The layout ID can be 0 because a record with a view is never read from a layout.
  const ZDialogPageSpec record{page, 0};
  UInt32 index = 0;
  const OSErr err = fPages->Append(&record, &index);
  // When the array refuses the record, the page is left untouched.
  if (err == noErr) InstallPage(UInt16(index), page);
  return err;
}

UInt32 ZPagedDialog::CountPages() const { return fPages ? fPages->GetCount() : 0; }

ZDialogPageSpec ZPagedDialog::GetPageSpec(UInt16 index) const {
  if (!fPages || index >= fPages->GetCount()) return {};
  return *fPages->ItemPtr(index);
}
