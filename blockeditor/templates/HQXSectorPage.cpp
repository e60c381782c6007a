/*
 * Shows one owner's buffer as three text columns (offsets, hex and ASCII) that scroll together.
 * The columns are looked up once the view hierarchy exists, then the page is bound to a data owner
 * and its window, and only then can it load, because loading reads the buffer through the bound
 * owner. The hex and ASCII columns listen to each other, and the owner listens to both. An
 * attachment here keeps hold of posted undo actions, and a registration function makes the classes
 * creatable from a stream.
 */
#include "blockeditor/templates/HQXSectorPage.h"

#include "blockeditor/templates/QXSmartField.h"
#include "blockeditor/templates/QXTemplateControls.h"
#include "blockeditor/templates/QXTemplateScroller.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/URegistrar.h"
#include "platform/ui/core/UModelTypes.h"

namespace {

[[noreturn]] void ThrowNil(const char* what) { throw ToolboxException(SInt32(FourCC("nilP")), what); }

}  // namespace

HQXOffscreenView::HQXOffscreenView(LStream* stream) : LView(stream) {}
HQXOffscreenView::HQXOffscreenView(const SPaneInfo& paneInfo, const SViewInfo& viewInfo) : LView(paneInfo, viewInfo) {}

void HQXOffscreenView::DrawSelf() {
  Rect frame;
  if (!CalcLocalFrameRect(frame)) return;
  const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF}, black{0, 0, 0};
  // EraseRect fills with the current background colour, so white must be set before it runs.
  RGBBackColor(&white);
  RGBForeColor(&black);
  EraseRect(&frame);
}

HQXSectorPage::HQXSectorPage(LStream* stream) : LView(stream) {}
HQXSectorPage::HQXSectorPage(const SPaneInfo& paneInfo, const SViewInfo& viewInfo) : LView(paneInfo, viewInfo) {}

void HQXSectorPage::FinishCreateSelf() {
  LView::FinishCreateSelf();
  fOffscreen = dynamic_cast<LView*>(FindPaneByID(FourCC("Sect")));
  fOffsets = dynamic_cast<HQXOffsetView*>(FindPaneByID(FourCC("Offs")));
  fHex = dynamic_cast<HQXHexView*>(FindPaneByID(FourCC("Hex ")));
  fAscii = dynamic_cast<HQXAsciiView*>(FindPaneByID(FourCC("Asci")));
  // A failed cast also gives null, so a pane with the right ID but the wrong class throws just
  // like an absent one.
  if (fOffscreen == nullptr || fOffsets == nullptr || fHex == nullptr || fAscii == nullptr)
    ThrowNil("sector page: a column is missing");
  fHex->AddListener(fAscii);
  fAscii->AddListener(fHex);
  for (HQXTextView* view : {static_cast<HQXTextView*>(fOffsets), static_cast<HQXTextView*>(fHex),
                            static_cast<HQXTextView*>(fAscii)})
    view->SetPage(this);
}

// Climbs to the topmost view to find the window, then checks that the page's place agrees with the
// window's kind. A page whose grandparent is the editor scroller needs an editor window, and any
// other page needs a non-editor one; a mismatch throws before anything is bound.
void HQXSectorPage::BindToOwner() {
  LView* top = GetSuperView();
  while (top != nullptr && top->GetSuperView() != nullptr) top = top->GetSuperView();
  auto* window = dynamic_cast<HQXPageWindow*>(top);
  LView* parent = GetSuperView();
  LView* grandparent = parent != nullptr ? parent->GetSuperView() : nullptr;
  const bool inEditor = grandparent != nullptr && grandparent->GetPaneID() == kEditorScrollerPaneID;
  if (window == nullptr || window->IsEditorWindow() != inEditor) ThrowNil("sector page: no window to bind to");
  BindTo(window->GetContentView(), window);
}

void HQXSectorPage::BindTo(HQXDataOwner* owner, HQXPageWindow* window) {
  if (owner == nullptr || fHex == nullptr || fAscii == nullptr) ThrowNil("sector page: no owner");
  fOwner = owner;
  fWindow = window;
  // A null window is accepted: the owner is still bound, but the command chain stays as it was.
  if (window != nullptr) {
    if (window->IsEditorWindow()) window->SetLatentSubCommander(fHex);
    if (LCommander* content = window->GetContentCommander()) {
      fHex->SetSuperCommander(content);
      fAscii->SetSuperCommander(content);
    }
  }
  fHex->AddListener(owner);
  fAscii->AddListener(owner);
}

void HQXSectorPage::Load(Boolean withHex) {
  if (fOwner == nullptr) ThrowNil("sector page: not bound");
  UInt8* buffer = fOwner->GetBuffer();
  const UInt32 size = fOwner->GetBufferSize();
  // Clamped so that the valid length cannot exceed the buffer. With a 512-byte buffer, a data size
  // of 100 gives 100 and a data size of 600 gives 512. The offsets column uses the full 512 either
  // way.
  const UInt32 data = std::min(fOwner->GetDataSize(), size);
  fOffsets->SetValidLength(size);
  fOffsets->SetData(buffer, size);
  // Without this step the hex column keeps its earlier data and selection, though it still scrolls
  // to the top with the others.
  if (withHex) {
    fHex->SetValidLength(data);
    fHex->SetData(buffer, size);
    fHex->SetSelection(0, 0, true, false);
  }
  fAscii->SetValidLength(data);
  fAscii->SetData(buffer, size);
  fAscii->SetSelection(0, 0, true, false);
  ScrollToLine(0);
}

void HQXSectorPage::ScrollToLine(UInt32 line) {
  for (HQXTextView* view : {static_cast<HQXTextView*>(fOffsets), static_cast<HQXTextView*>(fHex),
                            static_cast<HQXTextView*>(fAscii)})
    if (view != nullptr) view->SetTopLine(line);
}

void HQXSectorPage::ActivateSelf() {
  if (fWindow != nullptr && fWindow->IsEditorWindow() && fHex != nullptr) fWindow->SetLatentSubCommander(fHex);
}

// Undoes what activation set, so an editor window no longer holds the hex column as its latent
// subcommander.
void HQXSectorPage::DeactivateSelf() {
  if (fWindow != nullptr && fWindow->IsEditorWindow() && fHex != nullptr) fWindow->SetLatentSubCommander(nullptr);
}

HQXTextViewUndoFixer::HQXTextViewUndoFixer(LStream* stream) : LAttachment(stream) {}
HQXTextViewUndoFixer::HQXTextViewUndoFixer() : LAttachment(msg_AnyMessage, true) {}

HQXTextViewUndoFixer::~HQXTextViewUndoFixer() { delete fAction; }

void HQXTextViewUndoFixer::ExecuteSelf(MessageT message, void* ioParam) {
  // The flag outlasts the call, so it is set for every message: a posted action turns host
  // handling off, and the next message of another kind must turn it back on.
  SetExecuteHost(message != msg_PostAction);
  if (message != msg_PostAction) return;
  // Stopped here the action is ours: the view goes on typing into it.
  auto* action = static_cast<LAction*>(ioParam);
  // The same action can be posted again; going on would delete the object still held in fAction.
  if (action == fAction) return;
  LAction* old = fAction;
  fAction = action;
  delete old;
}

// Must run before any view containing these classes is built from a stream, since the registrar
// finds the creator by class ID.
void RegisterTemplateClasses() {
  URegistrar::RegisterClass<QXSmartField>(QXSmartField::class_ID);
  URegistrar::RegisterClass<QXMLTENameField>(QXMLTENameField::class_ID);
  URegistrar::RegisterClass<QXCheckBox>(QXCheckBox::class_ID);
  URegistrar::RegisterClass<QXJumpButton>(QXJumpButton::class_ID);
  URegistrar::RegisterClass<QXCaptionableBevelButton>(QXCaptionableBevelButton::class_ID);
  URegistrar::RegisterClass<QXCaptionablePopupButton>(QXCaptionablePopupButton::class_ID);
  URegistrar::RegisterClass<QXTemplateScroller>(QXTemplateScroller::class_ID);
  URegistrar::RegisterClass<HQXSectorPage>(HQXSectorPage::class_ID);
  URegistrar::RegisterClass<HQXOffscreenView>(HQXOffscreenView::class_ID);
  URegistrar::RegisterClass<HQXHexView>(HQXHexView::class_ID);
  URegistrar::RegisterClass<HQXAsciiView>(HQXAsciiView::class_ID);
  URegistrar::RegisterClass<HQXOffsetView>(HQXOffsetView::class_ID);
  URegistrar::RegisterClass<HQXTextViewUndoFixer>(HQXTextViewUndoFixer::class_ID);
}
