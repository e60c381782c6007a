// A pane that is one grooved line along its longer side, dimmed while
// inactive. Class ID 'Dvdr'; its stream data is the pane's.
#pragma once

#include "platform/ui/core/LPane.h"
#include "ui/Z3DUtilities.h"

constexpr ClassIDT kZ3DDividerLineClassID = FourCC("Dvdr");

class Z3DDividerLine : public LPane, public Z3DUtilities {
 public:
  explicit Z3DDividerLine(LStream* stream);
  explicit Z3DDividerLine(const SPaneInfo& info);

  void DrawSelf() override;
  void ActivateSelf() override;
  void DeactivateSelf() override;
};
