// Panes that frame, label or decorate others: group boxes, icon and
// picture panes, the focus box and focus border that show which pane has
// the keyboard, and the default button's outline.
#pragma once

#include "platform/ui/core/LAttachment.h"
#include "platform/ui/core/LCommander.h"
#include "platform/ui/core/LView.h"

// A titled frame around its subpanes ('gbox'; data: view, title,
// textTraits, primary). The title sits on the frame's top line.
class LGroupBox : public LView {
 public:
  explicit LGroupBox(LStream* stream);
  LGroupBox(const SPaneInfo& paneInfo, const SViewInfo& viewInfo, ConstStringPtr title, Boolean primary = true);
  StringPtr GetDescriptor(Str255 outTitle) const override;
  void SetDescriptor(ConstStringPtr title) override;
  Boolean IsPrimary() const { return fPrimary; }
  void DrawSelf() override;

 private:
  Str255 fTitle{0};
  ResIDT fTextTraitsID = 0;
  Boolean fPrimary = true;
};

// An icon family drawn in the frame ('icnp'; data: pane, iconID).
class LIconPane : public LPane {
 public:
  explicit LIconPane(LStream* stream);
  LIconPane(const SPaneInfo& info, ResIDT iconID);
  ResIDT GetIconID() const { return fIconID; }
  void SetIconID(ResIDT iconID);
  void DrawSelf() override;

 private:
  ResIDT fIconID = 0;
};

// A 'PICT' drawn at the image's top-left corner in its own size ('pict';
// data: view, pictureID). The image takes the picture's size when the
// layout gives none.
class LPicture : public LView {
 public:
  explicit LPicture(LStream* stream);
  LPicture(const SPaneInfo& paneInfo, const SViewInfo& viewInfo, ResIDT pictureID);
  ResIDT GetPictureID() const { return fPictureID; }
  void SetPictureID(ResIDT pictureID);
  void DrawSelf() override;

 private:
  void AdaptImageToPicture();
  ResIDT fPictureID = 0;
};

// Outset of the focus ring and the default outline beyond their pane.
constexpr SInt16 kFocusBoxOutset = 3;
constexpr SInt16 kDefaultOutlineOutset = 4;

// A ring around another pane showing that it has the keyboard. It is an
// attachment of that pane, which owns it, and a pane beside it in the same
// superview, placed around it (kFocusBoxOutset beyond each side). When the
// host draws, the box moves with it if the host moved or changed size.
// Its owner shows and hides it.
class LFocusBox : public LPane, public LAttachment {
 public:
  LFocusBox();
  explicit LFocusBox(LStream* stream);
  // Not placed: the copy's host is the caller's to give (AttachPane).
  LFocusBox(const LFocusBox& other);
  ~LFocusBox() override;

  // Attaches to `host` (its superview then holds the box) and places the
  // box around it.
  void AttachPane(LPane* host, Boolean refresh = true);
  LPane* GetHost() const { return fHost; }
  virtual void PlaceAround(LPane* host, Boolean refresh);
  void DrawSelf() override;

 protected:
  // The host moved, changed size or state (its draw passes here first).
  void ExecuteSelf(MessageT message, void* ioParam) override;

 private:
  LPane* fHost = nullptr;  // owns this box
};

// A frame around an inset pane (an edit field, a list) that also shows the
// focus ring when its commander pane is the target ('fbrd'; data: view,
// insetPane, commanderPane (pane IDs), paintFace (bool)).
class LGAFocusBorder : public LView {
 public:
  explicit LGAFocusBorder(LStream* stream);
  LGAFocusBorder(const SPaneInfo& paneInfo, PaneIDT insetPaneID, PaneIDT commanderPaneID);

  LPane* GetInsetSubPane() const;
  LCommander* GetCommanderSubPane() const;
  // True while the commander pane is the target.
  Boolean ShowsFocus() const;
  // The port region of the ring: the inset pane's port frame outset by the
  // focus-ring outset metric.
  void CalcFocusRect(Rect& outPortRect) const;
  // Redraws the ring (after the target changed).
  virtual void RefreshFocusBorder();
  void DrawSelf() override;
  // Draws the frame around the inset pane; subclasses may draw other frames.
  virtual void DrawBorder();

 protected:
  PaneIDT fInsetPaneID = 0;
  PaneIDT fCommanderPaneID = 0;
  Boolean fPaintFace = false;
};

// The default button's thick round ring around a host pane, in the host's
// superview, kDefaultOutlineOutset beyond each side.
class LDefaultOutline : public LPane {
 public:
  explicit LDefaultOutline(LPane* host);
  void DrawSelf() override;
};

// Registers 'gbox', 'icnp', 'pict' and 'fbrd'.
void RegisterDecorationClasses();
