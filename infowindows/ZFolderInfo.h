// The information window of a folder ('Zoin', layout 25202), and the base
// of the volume-root and device windows. It shows what the folder holds at
// every depth (exact logical bytes, physical bytes, files and folders), its
// dates and five Finder flags, and saves a new name and those flags; the
// folder's other flags keep their values.
#pragma once

#include "infowindows/FileInfoPanes.h"
#include "infowindows/ZGenericGetInfo.h"

class LPane;


class ZFolderInfo : public ZGenericGetInfo {
 public:
  static constexpr ClassIDT class_ID = FourCC("Zoin");

  explicit ZFolderInfo(LStream* stream);
  ~ZFolderInfo() override;

  void LoadItem(const FSSpec& spec) override;
  Boolean SaveChanges() override;
  void GetItemFSSpec(FSSpec& specOut) const override;
  void FinishCreateSelf() override;

  // Operations of their own, in this order.
  // The exact byte count, then the pane's own text, into pane 8003.
  virtual void SetItemSizeText(UInt64 bytes);
  // The name field and check boxes 8014, 8007, 8019 and 8006.
  virtual void DisableEditing();
  // Adds what the folder holds, at every depth, to the four totals.
  virtual void MeasureContents(const FSSpec& folderSpec, UInt64& logicalOut, UInt64& physicalOut,
                               UInt64& foldersOut, UInt64& filesOut);
  // Nothing here; kept for the windows built on this one.
  virtual void AdjustFolderPanes();
  // The kept name as a length-prefixed string in the window's encoding.
  virtual void GetNameString(Str255 nameOut) const;

  TextEncoding GetTextEncodingHint() const { return fTextEncodingHint; }
  void SetTextEncodingHint(TextEncoding hint) { fTextEncodingHint = hint; }

 protected:
  // The check boxes this window shows and the Finder flag of each.
  struct FlagBox {
    PaneIDT paneID;
    UInt16 flag;
  };
  static const FlagBox kFolderFlagBoxes[5];

  // The Finder flags with each present box's flag set or cleared.
  UInt16 ApplyFlagBoxes(UInt16 flags) const;
  void ShowFlagBoxes(UInt16 flags);
  // A decimal number into a text pane (nothing when missing).
  void SetPaneNumber(PaneIDT paneID, UInt64 value);
  // Renames the item when the name field differs from the kept name;
  // false, after the alerts, when that failed.
  Boolean RenameIfChanged();
  // The item's whole Unicode name into the name field and the kept name.
  void ShowName();

  FSSpec fSpec{};
  SInt32 fDirID = 0;  // the folder's own ID, once loaded
  Str255 fSizeSuffix = {};  // pane 8003's text from the layout
  TextEncoding fTextEncodingHint = 0;
  LPane* fFileCountPane = nullptr;
  LPane* fFolderCountPane = nullptr;
  LPane* fExtraCountPane = nullptr;
};
