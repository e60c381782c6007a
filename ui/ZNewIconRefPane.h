// A pane that draws one icon reference, dimmed unless the pane is both
// active and enabled. It holds one reference to its icon while set.
//
// Class ID 'IcRP'. Stream data after the pane's: icon type, creator (4
// bytes each), alignment, transform (2 each); the icon is looked up on the
// system disk for that creator and type, and the pane stays empty when
// there is none.
#pragma once

#include "platform/ui/canvas/IconServices.h"
#include "platform/ui/core/LPane.h"

constexpr ClassIDT kZNewIconRefPaneClassID = FourCC("IcRP");

class ZNewIconRefPane : public LPane {
 public:
  explicit ZNewIconRefPane(LStream* stream);
  ZNewIconRefPane(const SPaneInfo& info, OSType type, OSType creator, IconAlignmentType alignment,
                  IconTransformType transform);
  // Acquires `icon` (may be null).
  ZNewIconRefPane(const SPaneInfo& info, IconRef icon, IconAlignmentType alignment, IconTransformType transform);
  ~ZNewIconRefPane() override;

  // Nothing when it is the icon shown; answers AcquireIconRef's result.
  virtual OSErr SetIconRef(IconRef icon);
  // Nothing when both equal the kept ones; answers GetIconRef's result
  // (the pane is empty when it failed).
  virtual OSErr SetIconTypeCreator(OSType type, OSType creator);
  void SetAlignment(IconAlignmentType alignment);
  void SetTransform(IconTransformType transform);

  IconRef GetIconRef() const { return fIcon; }
  OSType GetIconType() const { return fType; }
  OSType GetIconCreator() const { return fCreator; }
  IconAlignmentType GetAlignment() const { return fAlignment; }
  IconTransformType GetTransform() const { return fTransform; }

  void DrawSelf() override;
  // Plots the icon into the local frame with the kept transform, less
  // `removeTransform`, plus `addTransform`.
  void DrawWithTransform(IconTransformType addTransform, IconTransformType removeTransform);

 protected:
  void ActivateSelf() override;
  void DeactivateSelf() override;
  void EnableSelf() override;
  void DisableSelf() override;
  // The transform that marks a pane not both active and enabled.
  IconTransformType LookTransform() const;

  IconRef fIcon = nullptr;
  OSType fType = 0;
  OSType fCreator = 0;
  IconAlignmentType fAlignment = kAlignNone;
  IconTransformType fTransform = kTransformNone;
};
