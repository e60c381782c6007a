// The node view of the template view: a row per record of a catalog or
// extents node, and the record windows its leaf rows open.
#include <algorithm>
#include <cstring>

#include "blockeditor/data/QXDevice.h"
#include "blockeditor/templates/QXNodeRecords.h"
#include "blockeditor/templates/QXSmartField.h"
#include "blockeditor/templates/QXTemplateControls.h"
#include "blockeditor/templates/QXTemplateView.h"
#include "platform/resources/TextResources.h"
#include "platform/text/TextUtilities.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/UReanimator.h"

namespace {

// Items of STR# 261 beside the template name of item 1.
constexpr SInt16 kNodeSizeUnusableItem = 7;
// Shown when the walk yields fewer records than the node's own count claims.
constexpr SInt16 kRowsStoppedItem = 8;
constexpr PaneIDT kUnreadablePaneID = FourCC("unrd");

// NumToString takes a signed 32-bit number, so larger values are capped and not shown as negative.
// 3000000000 appears as 2147483647.
void SetNumberText(LPane* pane, UInt64 value) {
  Str255 text;
  NumToString(SInt32(std::min<UInt64>(value, 0x7FFFFFFF)), text);
  pane->SetDescriptor(text);
}

void SetListText(LPane* pane, SInt16 item) {
  Str255 text{};
  GetIndString(text, kQXNoPreviousTemplateID, item);
  pane->SetDescriptor(text);
}

// Climbs from the pane through its superviews, and the view itself counts as inside.
// DeleteNodeRows uses it to find the row that holds the active field.
Boolean PaneInside(LPane* pane, LView* view) {
  for (LPane* p = pane; p != nullptr; p = p->GetSuperView())
    if (p == view) return true;
  return false;
}

}  // namespace

// A fixed size set for the view wins over the tree's size from the device. With neither there is
// nothing to measure and the result is 0, which callers take as no layout.
UInt32 QXTemplateView::GetNodeViewSize() const {
  QXDevice* device = GetDevice();
  const UInt8 state = QXNodeStateOfTemplate(fCurrentTemplate);
  UInt32 size = 0;
  if (fFixedSizeOn && fFixedSize != 0) {
    size = fFixedSize;
  } else if (device != nullptr) {
    size = state == kQXExtentsIndexState || state == kQXExtentsLeafState ? device->GetExtentsNodeSize()
                                                                         : device->GetCatalogNodeSize();
    // A damaged header's node size lays out nothing.
    if (!QXIsUsableNodeSize(size)) return 0;
  }
  // Capped at the buffer, so walking a node larger than what was loaded does not run past its end.
  return std::min(size, fDocument.GetBufferSize());
}

void QXTemplateView::DeleteNodeRows() {
  LCommander* target = LCommander::GetTarget();
  auto* targetPane = dynamic_cast<LPane*>(target);
  for (LView* row : fNodeRows) {
    // A row whose field is being committed is on the stack: it goes with
    // the structure view instead.
    if (targetPane != nullptr && PaneInside(targetPane, row)) {
      row->Hide();
      // Its fields must not store their stale texts.
      for (LPane* pane : row->GetSubPanes()) pane->Disable();
      continue;
    }
    delete row;
  }
  // A row kept back above also leaves the list. From here on only the structure view holds it, and
  // it is never bound again.
  fNodeRows.clear();
  fNodeLayout.clear();
  if (fNodeHeader != nullptr) {
    delete fNodeHeader;
    fNodeHeader = nullptr;
  }
  // Undoes the growth made for the rows. The height is 0 until BuildNodeView has recorded it, and
  // then there is nothing to restore.
  if (fStructure != nullptr && fStructureHeight > 0) {
    const SDimension16 frame = fStructure->GetFrameSize();
    fStructure->ResizeFrameBy(0, SInt16(fStructureHeight - frame.height), false);
  }
}

// Walks the records of the working buffer, rebuilds the header and rows only if their layout
// changed, and binds each row again either way. Any file system kind other than HFS is laid out as
// HFS Plus.
void QXTemplateView::BuildNodeView() {
  if (fStructure == nullptr || !fDocument.HasBuffers()) return;
  const UInt8 kind = GetVolumeKind();
  const Boolean hfsPlus = kind != kQXFileSystemHFS;
  const QXNodeState state = QXNodeStateOfTemplate(fCurrentTemplate);
  const UInt32 nodeSize = GetNodeViewSize();
  const std::vector<QXNodeRecord> records = QXWalkNodeRecords(fDocument.GetWorking(), nodeSize, state, hfsPlus);

  // The same records in the same places keep their rows (a field of one may
  // be being edited); they are bound again below.
  std::vector<UInt32> layout{UInt32(state), nodeSize, UInt32(hfsPlus)};
  for (const QXNodeRecord& r : records) {
    layout.push_back(r.start);
    layout.push_back(UInt32(r.recordTemplate));
    layout.push_back(r.dataStart);
    layout.push_back(r.end);
  }
  // The layout holds three leading values and four per record, so equal layouts also mean equal
  // record counts. That is what lets row n be reused for record n below.
  const Boolean rebuild = fNodeHeader == nullptr || layout != fNodeLayout;
  if (rebuild) {
    // Recorded once, before any row has stretched the view, because DeleteNodeRows shrinks back to
    // this height.
    if (fStructureHeight == 0) fStructureHeight = fStructure->GetFrameSize().height;
    DeleteNodeRows();
    fNodeState = state;
    LView* caption = dynamic_cast<LView*>(fStructure->FindPaneByID(FourCC("capt")));
    if (caption == nullptr) ThrowOSErr(kErrNilPointer);
    // The base layout serves catalog leaves and any state not named below. The others follow it in
    // a fixed order.
    ResIDT header = kQXNodeHeaderLayoutBase;
    if (state == kQXExtentsLeafState) header += 1;
    if (state == kQXCatalogIndexState) header += 2;
    if (state == kQXExtentsIndexState) header += 3;
    fNodeHeader = UReanimator::CreateView(header, caption, PaneCommander());
    if (fNodeHeader == nullptr) ThrowOSErr(kErrNilPointer);
    fNodeLayout = layout;
  }
  if (LPane* mark = fStructure->FindPaneByID(kUnreadablePaneID)) {
    // The record count is the 16-bit number at offset 10 of the node, so 12 bytes must be present
    // to read it.
    const UInt32 count = fDocument.GetBufferSize() >= 12 ? GetBE16(fDocument.GetWorking() + 10) : 0;
    if (nodeSize == 0) SetListText(mark, kNodeSizeUnusableItem);
    else if (records.size() < count) SetListText(mark, kRowsStoppedItem);
    else mark->SetDescriptor(reinterpret_cast<ConstStringPtr>("\0"));
  }
  // Extents rows share one layout for both file systems, while catalog rows have one for each.
  const ResIDT rowLayout = state == kQXExtentsIndexState || state == kQXExtentsLeafState ? kQXExtentsRowLayoutID
                           : hfsPlus                                                      ? kQXCatalogRowPlusLayoutID
                                                                                          : kQXCatalogRowHFSLayoutID;
  for (size_t n = 0; n < records.size(); ++n) {
    const SInt32 i = SInt32(n + 1);
    LView* row = nullptr;
    if (rebuild) {
      row = UReanimator::CreateView(rowLayout, fStructure, PaneCommander());
      if (row == nullptr) ThrowOSErr(kErrNilPointer);
      fNodeRows.push_back(row);
      // The third record has i = 3, so its top lies two pitches below kQXFirstRowTop. The frame
      // then grows by one pitch whenever the row's bottom would pass it.
      row->PlaceInSuperFrameAt(0, kQXRowPitch * (i - 1) + kQXFirstRowTop, false);
      if (fStructure->GetFrameSize().height < kQXRowPitch * i + kQXFirstRowTop)
        fStructure->ResizeFrameBy(0, kQXRowPitch, false);
    } else {
      row = fNodeRows[n];
    }
    BindNodeRow(row, records[n], UInt32(n), hfsPlus);
  }
}

// Points each pane of a row at its bytes in the working buffer, with offsets worked out from the
// key start g and the data start c. Field positions depend on the file system, the tree and the
// record kind. It relies on fNodeState, which BuildNodeView sets first.
void QXTemplateView::BindNodeRow(LView* row, const QXNodeRecord& record, UInt32 index, Boolean hfsPlus) {
  const UInt32 g = record.start, c = record.dataStart;
  const Boolean thread = record.indexKind == 3 || record.indexKind == 4;
  const Boolean extents = fNodeState == kQXExtentsIndexState || fNodeState == kQXExtentsLeafState;
  const Boolean index_ = fNodeState == kQXExtentsIndexState || fNodeState == kQXCatalogIndexState;
  // Where the key's name ends: a name is never stored past it.
  const UInt32 keyEnd = g + record.keyLength + (hfsPlus ? 2 : 1);
  // In both formats the name follows 6 bytes of key. A thread record instead carries the name in
  // its data, so its limit is the record's end.
  UInt32 nameOffset = g + 6, nameEnd = keyEnd;
  if (thread) {
    nameOffset = hfsPlus ? c + 8 : c + 14;
    nameEnd = record.end;
  }
  // HFS index keys have a fixed size. From g + 6 to g + 38 is 32 bytes, a length byte and 31
  // characters.
  if (!hfsPlus && fNodeState == kQXCatalogIndexState) nameEnd = std::min<UInt32>(g + 38, nameEnd);
  // A damaged key can end before its name would start. The width is then 0, not a wrapped
  // difference.
  const UInt16 nameWidth = UInt16(nameEnd > nameOffset ? nameEnd - nameOffset : 0);
  // Set by the pane that holds the child pointer and read by the jump button, so that pane must
  // come before the button among the row's subpanes.
  QXSmartField* child = nullptr;
  auto bind = [&](QXSmartField* field, UInt32 offset, UInt16 width, TextEncoding encoding) {
    field->SetHexDisplay(GetHexDisplay() ? 1 : 0);
    field->SetOffset(UInt16(offset));
    // Width 0 leaves the field with the width it already has.
    if (width != 0) field->SetWidth(width);
    if (GetFieldCommander() != nullptr) field->SetSuperCommander(GetFieldCommander());
    BindSmartField(field, GetBuffer(), encoding);
  };
  for (LPane* pane : row->GetSubPanes()) {
    const PaneIDT id = pane->GetPaneID();
    auto* field = dynamic_cast<QXSmartField*>(pane);
    switch (id) {
      case FourCC("C+Nm"):
        if (auto* name = dynamic_cast<QXMLTENameField*>(pane)) {
          name->SetOffset(UInt16(nameOffset));
          name->SetWidth(nameWidth);
          if (GetFieldCommander() != nullptr) name->SetSuperCommander(GetFieldCommander());
          BindNameField(name, GetBuffer());
        }
        break;
      case FourCC("CNNm"):
        if (field != nullptr) {
          if (!hfsPlus) field->SetKind(kSmartPascal);
          bind(field, nameOffset, nameWidth, fTextEncoding);
        }
        break;
      case FourCC("CNID"):
        if (field == nullptr) break;
        // Extents keys hold the file ID. It starts at byte 4 on HFS Plus, after a 2-byte length,
        // the fork type and a pad byte, and at byte 2 on HFS.
        if (extents) {
          bind(field, hfsPlus ? g + 4 : g + 2, 4, 0);
        } else if (fNodeState == kQXCatalogIndexState) {
          // In a catalog index node the data is the child's node number, so this pane shows that
          // instead of an ID.
          bind(field, c, 4, 0);
          child = field;
        } else if (thread) {
          // A thread record is keyed by the ID of the item it names, so that ID is read from the
          // key and the parent's from the data.
          bind(field, g + 2, 4, 0);
        } else if (record.indexKind == 2) {
          bind(field, hfsPlus ? c + 8 : c + 20, 4, 0);
        } else {
          bind(field, hfsPlus ? c + 8 : c + 6, 4, 0);
        }
        break;
      case FourCC("PaID"):
        // Other records have it the other way round, with the parent's ID in the key.
        if (field != nullptr) bind(field, thread ? (hfsPlus ? c + 4 : c + 10) : g + 2, 4, 0);
        break;
      case FourCC("FABN"):
        if (field != nullptr) bind(field, hfsPlus ? g + 8 : g + 6, hfsPlus ? 4 : 2, 0);
        break;
      case FourCC("fork"):
        if (field != nullptr) bind(field, hfsPlus ? g + 2 : g + 1, 1, 0);
        break;
      case FourCC("down"):
        if (field == nullptr) break;
        if (fNodeState == kQXExtentsIndexState) {
          // The child's node number comes straight after the key, past the length field and the
          // key bytes.
          bind(field, hfsPlus ? g + record.keyLength + 2 : g + record.keyLength + 1, 4, 0);
          child = field;
        } else {
          field->Disable();
          field->Hide();
        }
        break;
      case FourCC("ExTo"):
      case FourCC("ExtC"): {
        if (fNodeState != kQXExtentsLeafState) break;
        const UInt32 count = hfsPlus ? 8 : 3, size = hfsPlus ? 4 : 2;
        // With extents (100, 8) and (300, 4) and the rest zero, the total is 12 blocks and the
        // used count is 2.
        UInt64 total = 0;
        UInt32 used = 0;
        // The walk checked that the extents lie inside the record.
        for (UInt32 e = 0; e < count; ++e) {
          // Each extent is a start and a count of equal size. The third one, e = 2, lies 16 bytes
          // into the data on HFS Plus and 8 on HFS.
          const UInt8* p = fDocument.GetWorking() + c + 2 * size * e;
          const UInt32 start = hfsPlus ? GetBE32(p) : GetBE16(p);
          const UInt32 blocks = hfsPlus ? GetBE32(p + size) : GetBE16(p + size);
          total += blocks;
          if (start != 0 || blocks != 0) ++used;
        }
        SetNumberText(pane, id == FourCC("ExTo") ? total : used);
        break;
      }
      case FourCC("KLen"):
        SetNumberText(pane, record.keyLength);
        break;
      case FourCC("RTyp"):
        // Item 1 of the list is the template name, so record kind 1 reads item 2.
        SetListText(pane, SInt16(record.indexKind + 1));
        break;
      case FourCC("Rec#"):
        SetNumberText(pane, index);
        break;
      case FourCC("offs"): {
        Str255 text;
        text[0] = GetOffsetDigits();
        // Writes the highest digit first and pads with zeros. With four digits, 0x1A4 is shifted
        // by 12, 8, 4 and 0 and shows as 01A4.
        for (UInt8 d = 0; d < text[0]; ++d) text[1 + d] = UInt8("0123456789ABCDEF"[(g >> (4 * (text[0] - 1 - d))) & 0xF]);
        pane->SetDescriptor(text);
        pane->Refresh();
        break;
      }
      case FourCC("butn"):
        if (auto* jump = dynamic_cast<QXJumpButton*>(pane)) {
          // Index rows jump to the child node, and leaf rows open their record. Without a child
          // field the button is not given a target or enabled here.
          if (index_) {
            if (child == nullptr) break;
            jump->SetTarget(0, UInt32(child->GetValue64()));
            jump->SetValueMessage(msg_GoToNode);
          } else {
            jump->SetTarget(UInt32(record.recordTemplate), index);
            jump->SetValueMessage(msg_OpenRecord);
          }
          jump->AddListener(this);
          jump->Enable();
        }
        break;
      default:
        break;
    }
  }
}

// Until ShowRecordOf succeeds the window belongs to this method, which deletes it on a wrong
// window class, on an exception and on a refusal. Only a window that is shown gets this view as
// its owner view.
void QXTemplateView::OpenRecordWindow(UInt32 node, UInt32 index, SInt16 recordTemplate) {
  if (!fDocument.HasBuffers()) return;
  LCommander* owner = fWindowCommander != nullptr ? fWindowCommander : dynamic_cast<LCommander*>(fWindowView);
  LWindow* window = LWindow::CreateWindow(kQXRecordWindowID, owner);
  auto* record = dynamic_cast<QXRecordWindowLink*>(window);
  if (record == nullptr) {
    delete window;
    ThrowOSErr(kErrNilPointer);
  }
  // Set before the record is shown, so its names can be read in this view's encoding.
  record->SetTextEncoding(fTextEncoding);
  Boolean shown = false;
  try {
    shown = record->ShowRecordOf(&fDocument, GetDevice(), node, index, recordTemplate, GetBlockFieldValue());
  } catch (...) {
    delete window;
    throw;
  }
  if (!shown) {
    delete window;
    return;
  }
  record->SetOwnerView(this);
}

// Changes only the working buffer, then refreshes the panes and reports the edit state, in that
// order, so both see the new offsets.
void QXTemplateView::RebuildRecordOffsets() {
  if (!fDocument.HasBuffers()) return;
  // The tree's own node size: an extents node is not laid out by the
  // catalog's.
  const UInt32 size = GetNodeViewSize();
  // An unusable node size gives no place to put the offsets, so the buffer stays untouched.
  if (size == 0) return;
  QXRebuildRecordOffsets(fDocument.GetWorking(), size, QXNodeStateOfTemplate(fCurrentTemplate), GetVolumeKind() != kQXFileSystemHFS);
  RefreshPanes();
  fDocument.TellEditState();
}
