// A dialog that shows one of several pages in a fixed area. Each page is a
// layout headed by a ZDialogPage, built when first shown and kept (hidden)
// afterwards. Switching validates the current field and asks the shown page
// whether it may be left. The shown page index follows the placement in
// the saved window state (bytes 8-9), so the dialog reopens on it.
//
// Stream data ('PgDl'): the ZDialogBox data, then the page area pane ID
// (32), the initial page index (16) and remember page (8, nonzero true).
#pragma once

#include "foundation/ZGenericArray.h"
#include "ui/ZDialogBox.h"

class ZDialogPage;

constexpr ClassIDT kZPagedDialogClassID = FourCC("PgDl");

// Bit 15 of the page index: the page is still to be shown.
constexpr UInt16 kPageNotShown = 0x8000;
constexpr UInt32 kPagedWindowStateSize = 10;

struct ZDialogPageSpec {
  ZDialogPage* pageView = nullptr;  // once built; owned by the view tree
  ResIDT pageLayoutID = 0;          // 0 for a page added as a view
};

class ZPagedDialog : public ZDialogBox {
 public:
  ZPagedDialog(const SWindowInfo& info, Boolean rememberPage, PaneIDT defaultButtonID, PaneIDT cancelButtonID);
  ZPagedDialog(ResIDT windID, UInt32 attributes, LCommander* superCommander, Boolean rememberPage,
               PaneIDT defaultButtonID, PaneIDT cancelButtonID);
  explicit ZPagedDialog(LStream* stream);
  ~ZPagedDialog() override;

  void FinishCreate() override;
  void ResizeFrameBy(SInt16 dWidth, SInt16 dHeight, Boolean refresh) override;
  void FinishCreateSelf() override;

  void CaptureWindowState(UInt8* outBlock, UInt32& outSize) override;
  void ApplyWindowState(const UInt8* block, UInt32 size) override;
  Boolean ValidateCurrentTarget() override;

  // Sets the defaults for the objects of a page's layout.
  virtual void PrepareToLoadPage();
  // False, with no other effect, for the shown or a missing index; false
  // too when validation refuses or the layout builds nothing. A missing
  // layout resource throws before any page changes.
  virtual Boolean SwitchToPage(UInt16 index);
  virtual void SetPageArea(const Rect& area);
  // After every switch attempt; the base does nothing.
  virtual void PageChanged();
  // Hides, places, sizes and binds a new page, then tells it.
  virtual void InstallPage(UInt16 index, ZDialogPage* page);

  // The array's error code; 0 when the page was added.
  OSErr AddPage(ResIDT pageLayoutID);
  OSErr AddPageView(ZDialogPage* page);

  UInt32 CountPages() const;
  ZDialogPageSpec GetPageSpec(UInt16 index) const;
  ZDialogPage* GetCurrentPage() const { return fCurrentPage; }
  UInt16 GetCurrentPageIndex() const { return fCurrentPageIndex; }
  Rect GetPageArea() const { return fPageArea; }
  Boolean GetRememberPage() const { return fRememberPage; }
  LTabGroup* GetTabGroup() const { return fTabGroup; }

 private:
  void InitPagedDialog();

  ZGenericArray<ZDialogPageSpec>* fPages = nullptr;
  ZDialogPage* fCurrentPage = nullptr;
  LTabGroup* fTabGroup = nullptr;
  Rect fPageArea{0, 0, 0, 0};
  PaneIDT fPageAreaPaneID = -1;
  UInt16 fCurrentPageIndex = kPageNotShown;
  Boolean fRememberPage = false;
};
