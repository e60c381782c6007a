/*
 * Keeps the radios of a group exclusive by listening to what the controls broadcast. Both classes
 * hold a list of radios and the current one, and pass each message to HearRadio, which updates the
 * two and answers the radio to announce. The attachment looks up its pane IDs once its host is
 * finished, while the view gathers the controls below it. The attachment takes on a radio that is
 * already on as it is added; the view leaves that to FinishCreateSelf.
 */
#include "platform/ui/core/LRadioGroup.h"

#include <algorithm>

#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/core/LStream.h"

namespace {

// What both kinds of group do with a message from one of their radios: one
// that dies is forgotten; one that turns on turns the one that was on off.
// Answers the radio newly on (to announce), or null.
LControl* HearRadio(std::vector<LControl*>& radios, LControl*& current, MessageT message, void* ioParam) {
  if (message == msg_BroadcasterDied) {
    LBroadcaster* dying = static_cast<LBroadcaster*>(ioParam);
    // The message carries an LBroadcaster pointer, so each radio is converted to that base before
    // the addresses are compared.
    auto it = std::find_if(radios.begin(), radios.end(),
                           [&](LControl* r) { return static_cast<LBroadcaster*>(r) == dying; });
    if (it != radios.end()) {
      if (current == *it) current = nullptr;
      radios.erase(it);
    }
    return nullptr;
  }
  if (message != msg_ControlClicked) return nullptr;
  LControl* radio = static_cast<LControl*>(ioParam);
  // A radio whose value is not 1, such as one just turned off, changes nothing here, and neither
  // does a control that has left the list.
  if (std::find(radios.begin(), radios.end(), radio) == radios.end() || radio->GetValue() != 1) return nullptr;
  if (radio == current) return nullptr;
  LControl* previous = current;
  // Set before the previous radio is turned off, so that a message arriving during SetValue(0)
  // already finds the new radio as current.
  current = radio;
  if (previous) previous->SetValue(0);
  return radio;
}

}  // namespace

// ---- LRadioGroup ---------------------------------------------------------------

LRadioGroup::LRadioGroup() : LAttachment(msg_FinishCreate, true) {}

LRadioGroup::LRadioGroup(LStream* stream) : LAttachment(msg_FinishCreate, true) {
  UInt16 count = 0;
  *stream >> count;
  // Checked before the resize: a count of 3 needs 12 bytes, and a stream with fewer left throws
  // before any ID is read.
  if (SInt64(count) * 4 > stream->BytesLeft()) ThrowOSErr(badExtResource);
  fPendingIDs.resize(count);
  for (PaneIDT& id : fPendingIDs) *stream >> id;
  if (LAttachable* host = LAttachable::GetDefaultAttachable()) host->AddAttachment(this, nullptr, true);
}

LRadioGroup::~LRadioGroup() = default;

void LRadioGroup::ExecuteSelf(MessageT message, void* ioParam) {
  if (message != msg_FinishCreate || fPendingIDs.empty()) return;
  LPane* host = static_cast<LPane*>(ioParam);
  if (!host) return;
  LPane* top = host->GetTopPane();
  for (PaneIDT id : fPendingIDs) {
    // The host's own subtree is searched first, so it wins over a pane with the same ID elsewhere
    // in the tree. IDs that lead to no control are passed over.
    LPane* pane = host->FindPaneByID(id);
    if (!pane && top) pane = top->FindPaneByID(id);
    if (LControl* radio = dynamic_cast<LControl*>(pane)) AddRadio(radio);
  }
  // With the list empty, a second finish message does nothing.
  fPendingIDs.clear();
}

void LRadioGroup::AddRadio(LControl* radio) {
  if (!radio || std::find(fRadios.begin(), fRadios.end(), radio) != fRadios.end()) return;
  fRadios.push_back(radio);
  radio->AddListener(this);
  // A radio that was on before the group began to listen is noticed only by reading its value
  // here.
  if (radio->GetValue() == 1) {
    // One on at a time: the newest one that is on wins.
    if (fCurrentRadio) fCurrentRadio->SetValue(0);
    fCurrentRadio = radio;
  }
}

void LRadioGroup::RemoveRadio(LControl* radio) {
  auto it = std::find(fRadios.begin(), fRadios.end(), radio);
  if (it == fRadios.end()) return;
  fRadios.erase(it);
  radio->RemoveListener(this);
  if (fCurrentRadio == radio) fCurrentRadio = nullptr;
}

void LRadioGroup::ListenToMessage(MessageT message, void* ioParam) {
  if (LControl* on = HearRadio(fRadios, fCurrentRadio, message, ioParam)) BroadcastMessage(msg_ControlClicked, on);
}

// ---- LRadioGroupView -------------------------------------------------------------

LRadioGroupView::LRadioGroupView(LStream* stream) : LView(stream) { *stream >> fInitialRadioID; }

LRadioGroupView::LRadioGroupView(const SPaneInfo& paneInfo, const SViewInfo& viewInfo, PaneIDT initialRadio)
    : LView(paneInfo, viewInfo), fInitialRadioID(initialRadio) {}

void LRadioGroupView::CollectRadios(LView* view) {
  for (LPane* sub : view->GetSubPanes()) {
    // A control is added but not searched for further controls, even if it is a view as well.
    if (LControl* c = dynamic_cast<LControl*>(sub)) AddRadio(c);
    else if (LView* v = dynamic_cast<LView*>(sub)) CollectRadios(v);
  }
}

void LRadioGroupView::AddRadio(LControl* radio) {
  if (!radio || std::find(fRadios.begin(), fRadios.end(), radio) != fRadios.end()) return;
  fRadios.push_back(radio);
  radio->AddListener(this);
}

void LRadioGroupView::FinishCreateSelf() {
  CollectRadios(this);
  PaneIDT initial = fInitialRadioID;
  // There is no break, so the last radio that is on wins. With radios 5, 6 and 7 and both 5 and 7
  // on, initial becomes 7, and SetCurrentRadioID then turns 5 off.
  if (initial == 0)
    for (LControl* r : fRadios)
      if (r->GetValue() == 1) initial = r->GetPaneID();
  if (initial != 0) SetCurrentRadioID(initial);
}

PaneIDT LRadioGroupView::GetCurrentRadioID() const { return fCurrentRadio ? fCurrentRadio->GetPaneID() : 0; }

// An ID that no radio in the list has leaves the current radio as it is.
void LRadioGroupView::SetCurrentRadioID(PaneIDT radioID) {
  for (LControl* r : fRadios)
    if (r->GetPaneID() == radioID) {
      if (r->GetValue() == 1 && fCurrentRadio != r) {
        // Already on without our hearing it (built so).
        LControl* previous = fCurrentRadio;
        fCurrentRadio = r;
        if (previous) previous->SetValue(0);
      } else {
        // fCurrentRadio is not set here; it follows when the radio's message reaches
        // ListenToMessage.
        r->SetValue(1);
      }
      break;
    }
  // Any other radio that is still on goes off.
  for (LControl* r : std::vector<LControl*>(fRadios))
    if (r != fCurrentRadio && r->GetValue() == 1 && fCurrentRadio) r->SetValue(0);
}

void LRadioGroupView::ListenToMessage(MessageT message, void* ioParam) {
  if (LControl* on = HearRadio(fRadios, fCurrentRadio, message, ioParam)) BroadcastMessage(msg_ControlClicked, on);
}

void LRadioGroupView::RemoveSubPane(LPane* sub) {
  // Called from a dying pane too: compare addresses, not dynamic types.
  auto it = std::find_if(fRadios.begin(), fRadios.end(), [&](LControl* r) { return static_cast<LPane*>(r) == sub; });
  if (it != fRadios.end()) {
    // The group is then left with no current radio; none of the others is turned on in its place.
    if (fCurrentRadio == *it) fCurrentRadio = nullptr;
    fRadios.erase(it);
  }
  LView::RemoveSubPane(sub);
}
