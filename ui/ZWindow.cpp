#include "ui/ZWindow.h"

#include "platform/resources/ResourceManager.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/URegistrar.h"
#include "ui/ToolkitClasses.h"
#include "ui/ZClipFrameAttachment.h"

namespace {
WindowRef NewWindowFromResource(ResIDT windID) {
  WindowRef w = GetNewCWindow(windID, nullptr, kFirstWindowOfClass);
  if (!w) throw ToolboxException(resNotFound, "window: no usable 'WIND' " + std::to_string(windID));
  return w;
}
}  // namespace

ZWindow::ZWindow(const SWindowInfo& info, Boolean recordSelect, Boolean contentsFollowActivation)
    : LWindow(NewWindowFromResource(info.windID), info.attributes, info.superCommander) {
  fWindowResID = info.windID;
  InitZWindow(recordSelect, contentsFollowActivation);
}

ZWindow::ZWindow(ResIDT windID, UInt32 attributes, LCommander* superCommander, Boolean recordSelect,
                 Boolean contentsFollowActivation)
    : LWindow(NewWindowFromResource(windID), attributes, superCommander) {
  fWindowResID = windID;
  InitZWindow(recordSelect, contentsFollowActivation);
}

ZWindow::ZWindow(LStream* stream) : LWindow(stream) {
  bool recordSelect = false, follow = false;
  *stream >> recordSelect >> follow;
  InitZWindow(recordSelect, follow);
}

ZWindow::~ZWindow() { delete fClipPanes; }

void ZWindow::InitZWindow(Boolean recordSelect, Boolean contentsFollowActivation) {
  fRecordSelect = recordSelect;
  fContentsFollowActivation = contentsFollowActivation;
}

void ZWindow::FinishCreate() { LWindow::FinishCreate(); }
void ZWindow::SetDescriptor(ConstStringPtr title) { LWindow::SetDescriptor(title); }
void ZWindow::SetCFDescriptor(CFStringRef title) { LWindow::SetCFDescriptor(title); }
void ZWindow::Deactivate() { LWindow::Deactivate(); }
void ZWindow::UpdatePort() { LWindow::UpdatePort(); }
void ZWindow::Draw(RgnHandle updateRgn) { LWindow::Draw(updateRgn); }
void ZWindow::DrawSelf() { LWindow::DrawSelf(); }
void ZWindow::ActivateSelf() { LWindow::ActivateSelf(); }
void ZWindow::Select() { LWindow::Select(); }
void ZWindow::AttemptClose() { LWindow::AttemptClose(); }
void ZWindow::DoClose() { LWindow::DoClose(); }
void ZWindow::RestoreWindowState() {}
void ZWindow::EraseBackground(RgnHandle) {}
void ZWindow::FinishAttemptClose() { delete this; }
void ZWindow::FinishDoClose() { delete this; }
void ZWindow::CaptureWindowState(UInt8*, UInt32& outSize) { outSize = 0; }
void ZWindow::SaveWindowState(ResIDT, const UInt8*, UInt32) {}
Boolean ZWindow::LoadWindowState(ResIDT, UInt8*, UInt32&) { return false; }
void ZWindow::ApplyWindowState(const UInt8*, UInt32) {}
void ZWindow::AddClipPane(LPane*) {}
void ZWindow::RemoveClipPane(LPane*) {}
Boolean ZWindow::IsFixedModalKind() { return false; }
void ZWindow::StoreWindowState() {}
UInt32 ZWindow::CountClipPanes() const { return 0; }
LPane* ZWindow::GetClipPane(UInt32) const { return nullptr; }
RgnHandle ZWindow::MakeClipPanesRegion() const { return nullptr; }

ResIDT ReadWindowResourceID(LStream&) { return 0; }
ResIDT ReadWindowResourceID(const UInt8*, size_t) { return 0; }
Boolean WindowPlacementIsVisible(const Rect&) { return false; }

StWindowRecordSelect::StWindowRecordSelect(ZWindow* window, Boolean recordSelect) : fWindow(window) {
  if (fWindow) {
    fSaved = fWindow->GetRecordSelect();
    fWindow->SetRecordSelect(recordSelect);
  }
}
StWindowRecordSelect::~StWindowRecordSelect() {
  if (fWindow) fWindow->SetRecordSelect(fSaved);
}

StCurrentResFile::StCurrentResFile(SInt16 refNum) : fSaved(CurResFile()) {
  if (refNum != -1) UseResFile(refNum);
}
StCurrentResFile::~StCurrentResFile() { UseResFile(fSaved); }

void RegisterToolkitWindowClasses() {
  URegistrar::RegisterClass<ZWindow>(kZWindowClassID);
  URegistrar::RegisterClass<ZClipFrameAttachment>(kZClipFrameAttachmentClassID);
}
