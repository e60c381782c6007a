// Radio groups: at most one radio button of the group is on. A radio
// turned on broadcasts msg_ControlClicked; the group then turns the one
// that was on off and broadcasts msg_ControlClicked itself (ioParam: the
// radio now on).
//
// LRadioGroup ('radg') is an attachment of the view being built, naming
// its radios by pane ID; it finds them in its host's tree when the host is
// finished. LRadioGroupView ('rgpv') is a view whose radio subpanes form
// the group; its data names the radio to turn on first.
#pragma once

#include <vector>

#include "platform/ui/core/LAttachment.h"
#include "platform/ui/core/LBroadcaster.h"
#include "platform/ui/core/LControl.h"
#include "platform/ui/core/LView.h"

class LRadioGroup : public LAttachment, public LListener, public LBroadcaster {
 public:
  LRadioGroup();
  // Stream data: the radios' pane IDs (16-bit count, 32-bit IDs). Attaches
  // itself to the default attachable, which owns it.
  explicit LRadioGroup(LStream* stream);
  ~LRadioGroup() override;

  void AddRadio(LControl* radio);
  void RemoveRadio(LControl* radio);
  // The radio that is on, or null.
  LControl* GetCurrentRadio() const { return fCurrentRadio; }
  PaneIDT GetCurrentRadioID() const { return fCurrentRadio ? fCurrentRadio->GetPaneID() : 0; }
  const std::vector<LControl*>& GetRadios() const { return fRadios; }

  void ListenToMessage(MessageT message, void* ioParam) override;

 protected:
  void ExecuteSelf(MessageT message, void* ioParam) override;

 private:
  std::vector<LControl*> fRadios;
  std::vector<PaneIDT> fPendingIDs;
  LControl* fCurrentRadio = nullptr;
};

class LRadioGroupView : public LView, public LListener, public LBroadcaster {
 public:
  // Stream data: view, initialRadio (pane ID).
  explicit LRadioGroupView(LStream* stream);
  LRadioGroupView(const SPaneInfo& paneInfo, const SViewInfo& viewInfo, PaneIDT initialRadio = 0);

  PaneIDT GetCurrentRadioID() const;
  LControl* GetCurrentRadio() const { return fCurrentRadio; }
  // Turns that radio on (the others off).
  void SetCurrentRadioID(PaneIDT radioID);
  // Listens to every control subpane (deep) made before it.
  void AddRadio(LControl* radio);

  void FinishCreateSelf() override;
  void ListenToMessage(MessageT message, void* ioParam) override;
  void RemoveSubPane(LPane* sub) override;

 private:
  void CollectRadios(LView* view);

  PaneIDT fInitialRadioID = 0;
  LControl* fCurrentRadio = nullptr;
  std::vector<LControl*> fRadios;
};
