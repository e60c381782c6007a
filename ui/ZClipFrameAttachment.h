// Erases its pane's frame itself before the pane draws (message 811) and
// registers the pane with its window as a clip pane, so that the window's
// background erase leaves the frame out and the pane does not flicker.
// Class ID 'Zclp': the attachment data, then the erase colour (red, green,
// blue) and the erase flag (one byte); the host is the object it is
// attached to in the layout.
#pragma once

#include <memory>

#include "platform/ui/core/LAttachment.h"
#include "platform/ui/core/LDeletionWatched.h"
#include "platform/ui/canvas/QuickDrawTypes.h"

class LPane;
class ZWindow;

constexpr ClassIDT kZClipFrameAttachmentClassID = FourCC("Zclp");
// The class library's draw message: the parameter is the frame to draw.
constexpr MessageT msg_ClipFrameDraw = 811;

class ZClipFrameAttachment : public LAttachment {
 public:
  explicit ZClipFrameAttachment(LStream* stream);
  // Attaches to `pane` (owned by it); a null colour erases in white.
  ZClipFrameAttachment(LPane* pane, Boolean erase, const RGBColor* eraseColor);
  ~ZClipFrameAttachment() override;

  // Moves the attachment (and the window's registration) to `pane`.
  virtual void SetPane(LPane* pane);

  LPane* GetPane() const { return fPane; }
  // The window the pane is registered with (none once that window is gone).
  ZWindow* GetWindow() const;
  void GetEraseColor(RGBColor& outColor) const { outColor = fEraseColor; }
  void SetEraseColor(const RGBColor* color);
  Boolean GetErase() const { return fErase; }

 protected:
  void ExecuteSelf(MessageT message, void* ioParam) override;

 private:
  void Register(LPane* pane);
  void Unregister();

  ZWindow* fWindow = nullptr;
  // The pane may leave its window and outlive it.
  std::unique_ptr<StDeletionWatch> fWindowWatch;
  LPane* fPane = nullptr;
  RGBColor fEraseColor{0xFFFF, 0xFFFF, 0xFFFF};
  Boolean fErase = true;
};
