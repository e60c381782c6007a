/*
 * Adds an application's memory sizes and code kinds to the file window. ZFileInfo::LoadItem runs
 * first and gathers the resource facts, which LoadItem here then puts into the panes. SaveChanges
 * goes the other way round: the preferred size is written first, and the rest of the save is left
 * to ZFileInfo. A layout may lack the KB field, so its pointer is checked before each use.
 */
#include "infowindows/ZApplicationInfo.h"

#include "appframework/FileUtilities.h"
#include "infowindows/FileInfoSupport.h"
#include "foundation/NumberFormatting.h"
#include "platform/text/TextUtilities.h"
#include "ui/ZEditField.h"

namespace {

void SetYesNo(LPane* pane, bool yes) {
  if (!pane) return;
  Str255 text;
  fileinfo::GetInfoString(text, yes ? kInfoStrYes : kInfoStrNo);
  pane->SetDescriptor(text);
}

}  // namespace

ZApplicationInfo::ZApplicationInfo(LStream* stream) : ZFileInfo(stream) {}

ZApplicationInfo::~ZApplicationInfo() = default;

void ZApplicationInfo::FinishCreateSelf() {
  ZFileInfo::FinishCreateSelf();
  fPreferredKBField = dynamic_cast<ZEditField*>(FindPaneByID(kInfoPreferredKBFieldID));
  if (fPreferredKBField) {
    fPreferredKBField->SetValueMessage(msg_InfoChanged);
    fPreferredKBField->AddListener(this);
  }
}

void ZApplicationInfo::LoadItem(const FSSpec& spec) {
  ZFileInfo::LoadItem(spec);
  StLoadingInfo loading(this);
  const FileResourceFacts& facts = GetResourceFacts();
  if (facts.hasMemorySizes) {
    Str255 text;
    if (LPane* pane = FindPaneByID(kInfoPreferredSizePaneID)) {
      FormatByteSize32(facts.preferredSize, text);
      pane->SetDescriptor(text);
    }
    if (LPane* pane = FindPaneByID(kInfoMinimumSizePaneID)) {
      FormatByteSize32(facts.minimumSize, text);
      pane->SetDescriptor(text);
    }
  }
  SetYesNo(FindPaneByID(kInfoHas68KCodePaneID), facts.hasCode68K);
  SetYesNo(FindPaneByID(kInfoFirstFragment68KPaneID), facts.firstFragment68K);
  SetYesNo(FindPaneByID(kInfoFirstFragmentPPCPaneID), facts.firstFragmentPPC);
  if (fPreferredKBField && facts.hasEditableSize) {
    Str255 text;
    // Bytes become whole KB with the remainder dropped: 1,048,576 shows as 1024, and 1,000,000 as
    // 976.
    NumToString(SInt32(facts.editableSize / 1024), text);
    fPreferredKBField->SetDescriptor(text);
  }
  // ZFileInfo::LoadItem makes the same check but returns before it when the Finder information
  // cannot be read; here it is made in both cases.
  if (IsVolumeLocked(spec.vRefNum)) DisableEditing();
}

Boolean ZApplicationInfo::SaveChanges() {
  if (GetResourceFacts().hasMemorySizes && fPreferredKBField) {
    Str255 text;
    fPreferredKBField->GetDescriptor(text);
    // The largest accepted entry, 2,097,151, gives 2,147,482,624 bytes, so the multiplication
    // below cannot overflow.
    UInt32 kb = 0;
    // A size that does not fit the resource is refused, not wrapped.
    OSErr err = ParsePreferredSizeKB(text, &kb) ? SavePreferredMemorySize(fSpec, kb * 1024) : OSErr(paramErr);
    if (err != noErr && err != resNotFound) {  // resNotFound: 'SIZE' -1 went away; nothing to write
      fileinfo::AlertSaveFailed();
      return false;
    }
  }
  // Reached only when the size was written or there was none to write, so a refused size also
  // leaves the name, flags, type and creator unsaved.
  return ZFileInfo::SaveChanges();
}

void ZApplicationInfo::DisableEditing() {
  ZFileInfo::DisableEditing();
  if (fPreferredKBField) fPreferredKBField->Disable();
}

void ZApplicationInfo::SetKindFromType(OSType) {}
