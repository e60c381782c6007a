#include "blockeditor/app/EditorClasses.h"

#include "blockeditor/base/QX64SmartCaption.h"
#include "blockeditor/base/QX64SmartField.h"
#include "blockeditor/base/QXIntegerField.h"
#include "blockeditor/base/QXZHexIntegerField.h"
#include "blockeditor/browser/QXDiskOutlineTable.h"
#include "blockeditor/browser/QXDiskWindow.h"
#include "blockeditor/browser/QXDiskWindowHeader.h"
#include "blockeditor/data/QXDevice.h"
#include "blockeditor/fork/QXFSFileWindow.h"
#include "blockeditor/records/QXBTRecWindow.h"
#include "blockeditor/records/QXRecordOpeners.h"
#include "blockeditor/search/QXBlockIterator.h"
#include "blockeditor/search/QXFileColumn.h"
#include "blockeditor/search/QXFileWindow.h"
#include "blockeditor/search/QXSearchResultsDialog.h"
#include "blockeditor/sector/QXDeviceList.h"
#include "blockeditor/sector/QXEditorOpeners.h"
#include "blockeditor/sector/QXWindow.h"
#include "blockeditor/templates/HQXSectorPage.h"
#include "blockeditor/templates/QXSmartField.h"
#include "blockeditor/templates/QXTemplateControls.h"
#include "blockeditor/templates/QXTemplateScroller.h"
#include "blockeditor/templates/QXTemplateView.h"
#include "platform/ui/core/LCMAttachment.h"
#include "platform/ui/core/LDecorations.h"
#include "platform/ui/core/LStandardAttachments.h"
#include "platform/ui/core/LTableView.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/canvas/Sound.h"
#include "platform/toolbox/ToolboxException.h"
#include "devices/ZPartitionDriver.h"

namespace {

template <class T>
SReanimated Create(LStream* stream) {
  return SReanimated::Of(new T(stream));
}

// The record window's moves: a sector editor on the record's volume, at an
// allocation block's sector or at the record's catalog node. They run from
// the window's message handling, so a failure beeps instead of throwing.
template <class Show>
void OpenEditorOnVolumeAnd(QXDevice* device, Show show) {
  ZMacFsVolume* volume = device != nullptr ? device->GetVolume() : nullptr;
  if (volume == nullptr) {
    SysBeep(1);
    return;
  }
  try {
    QXWindow* editor = OpenEditorOnVolume(volume, nullptr);
    if (editor == nullptr) ThrowOSErr(kErrNilPointer);
    show(editor);
  } catch (const ToolboxException&) {
    SysBeep(1);
  }
}

void OpenEditorAtSectorOf(QXDevice* device, UInt64 sector) {
  OpenEditorOnVolumeAnd(device, [sector](QXWindow* editor) { editor->GoToBlock(sector); });
}

void OpenEditorAtCatalogNodeOf(QXDevice* device, UInt32 node, UInt32) {
  OpenEditorOnVolumeAnd(device, [node](QXWindow* editor) {
    QXTemplateView* view = editor->GetContentView();
    if (view == nullptr) ThrowOSErr(kErrNilPointer);
    editor->GoToBlock(view->CatalogNodeToSector(node));
  });
}

}  // namespace

std::vector<EditorClassEntry> EditorClassTable() {
  const std::vector<EditorClassEntry> table = {
      {FourCC("CTeV"), nullptr},  // the about box's text
      {QXDiskOutlineTable::class_ID, &Create<QXDiskOutlineTable>},  // the browser's outline table
      {QXDiskWindow::class_ID, &Create<QXDiskWindow>},              // the volume browser
      {QXDiskWindowHeader::class_ID, &Create<QXDiskWindowHeader>},  // its header
      {QXCaptionableBevelButton::class_ID, &Create<QXCaptionableBevelButton>},
      {QXCaptionablePopupButton::class_ID, &Create<QXCaptionablePopupButton>},
      {QXDeviceList::class_ID, &Create<QXDeviceList>},
      {QXFileColumn::class_ID, &Create<QXFileColumn>},
      {QXFileWindow::class_ID, &Create<QXFileWindow>},
      {QXFSFileWindow::class_ID, &Create<QXFSFileWindow>},
      {QXIntegerField::class_ID, &Create<QXIntegerField>},
      {FourCC("QXSr"), nullptr},  // search dialog
      {QXSearchResultsDialog::class_ID, &Create<QXSearchResultsDialog>},
      {QXTemplateScroller::class_ID, &Create<QXTemplateScroller>},
      {QXTemplateView::class_ID, &Create<QXTemplateView>},
      {QXZHexIntegerField::class_ID, &Create<QXZHexIntegerField>},
      {QX64SmartField::class_ID, &Create<QX64SmartField>},
      {QX64SmartCaption::class_ID, &Create<QX64SmartCaption>},
      {QXSmartField::class_ID, &Create<QXSmartField>},
      {QXJumpButton::class_ID, &Create<QXJumpButton>},
      {QXCheckBox::class_ID, &Create<QXCheckBox>},
      {FourCC("BTrW"), nullptr},  // B-tree record window
      {QXMLTENameField::class_ID, &Create<QXMLTENameField>},
      {HQXOffsetView::class_ID, &Create<HQXOffsetView>},
      {HQXHexView::class_ID, &Create<HQXHexView>},
      {HQXAsciiView::class_ID, &Create<HQXAsciiView>},
      {HQXOffscreenView::class_ID, &Create<HQXOffscreenView>},
      {HQXSectorPage::class_ID, &Create<HQXSectorPage>},
      {HQXTextViewUndoFixer::class_ID, &Create<HQXTextViewUndoFixer>},
      // The class library's own: the controls and the scroller come with
      // the framework's registrations, the rest are registered here.
      {FourCC("sclv"), nullptr},
      {FourCC("brda"), &Create<LBorderAttachment>},
      {FourCC("cicn"), nullptr},
      {FourCC("cmat"), &Create<LCMAttachment>},
      {FourCC("dlog"), nullptr},
      {FourCC("gbox"), &Create<LGroupBox>},
      {FourCC("tabv"), &Create<LTableView>},
      {FourCC("tbut"), nullptr},
      {FourCC("wind"), &Create<LWindow>},
      {FourCC("bbut"), nullptr},
      // The toolkit's.
      {FourCC("Dvdr"), nullptr},
      {FourCC("Zstx"), nullptr},
      // The information windows'.
      {FourCC("Zfin"), nullptr},
      {FourCC("Zain"), nullptr},
      {FourCC("Zoin"), nullptr},
      {FourCC("Zdin"), nullptr},
      {FourCC("Ztin"), nullptr},
      {FourCC("Zsin"), nullptr},
      {FourCC("ZFWi"), nullptr},
      {FourCC("ZUSi"), nullptr},
      {FourCC("Zfdi"), nullptr},
      {FourCC("ZDIi"), nullptr},
      {FourCC("Zfed"), nullptr},
  };
  // Classes of the framework were registered before: their creators again.
  // Classes not built yet have none anywhere.
  std::vector<EditorClassEntry> resolved = table;
  for (EditorClassEntry& entry : resolved)
    if (entry.creator == nullptr) entry.creator = URegistrar::FindClassCreator(entry.id);
  return resolved;
}

void RegisterEditorClasses() {
  for (const EditorClassEntry& entry : EditorClassTable())
    if (entry.creator != nullptr) URegistrar::RegisterClass(entry.id, entry.creator);
  // The editor window's own class, outside the table.
  RegisterSectorWindowClasses();
  RegisterRecordWindowClasses();
  SetRecordWindowHooks({OpenEditorAtSectorOf, OpenEditorAtCatalogNodeOf});
  InstallBlockIteratorMakers();
  // A hit of a volume that is not mounted opens its catalog record; on a
  // mounted one a file opens its fork window and a folder a volume browser
  // showing it.
  // The browser's file rows open their fork window.
  QXBrowserHooks browserHooks;
  browserHooks.openFileWindow = [](const FSSpec& file) { (void)OpenFileWindow(file); };
  SetBrowserHooks(browserHooks);
  QXSearchResultsHooks hooks = GetSearchResultsHooks();
  hooks.openFileWindow = &OpenFileWindow;
  hooks.openRecordWindowForCatalogHit = [](ZPartitionDriver* partition, TreePosition position, Boolean isFile) {
    return OpenRecordWindowForCatalogHit(partition, position, isFile);
  };
  hooks.revealInDiskWindow = [](const FSSpec& folder) {
    (void)RevealInDiskWindow(folder, true);
    return OSErr(noErr);
  };
  SetSearchResultsHooks(hooks);
}
