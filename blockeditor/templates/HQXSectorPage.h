// The sector page: offsets, hex and characters of one block, side by side,
// over a buffer that belongs to the page's owner. The owner listens to the
// hex and character views and changes its bytes on 1003 and 1004; the page
// never reads or writes a disk.
#pragma once

#include "blockeditor/templates/HQXTextView.h"
#include "platform/ui/core/LAttachment.h"
#include "platform/ui/core/LTEStyleTextAction.h"
#include "platform/ui/core/LView.h"

// The view that holds the block (the template view of an editor or fork
// window).
class HQXDataOwner : public LListener {
 public:
  virtual UInt8* GetBuffer() = 0;
  virtual UInt32 GetBufferSize() const = 0;
  // Bytes of the buffer that hold data (the rest is past a fork's end).
  virtual UInt32 GetDataSize() const = 0;
};

// The window above the page: the sector editor window or a fork window.
class HQXPageWindow {
 public:
  virtual ~HQXPageWindow() = default;
  // True for the sector editor window, false for a fork window.
  virtual Boolean IsEditorWindow() const = 0;
  virtual LCommander* GetContentCommander() = 0;
  virtual HQXDataOwner* GetContentView() = 0;
  // The commander that takes the keys when the window comes to the front.
  virtual void SetLatentSubCommander(LCommander* sub) = 0;
};

constexpr PaneIDT kEditorScrollerPaneID = 1001;

// Draws the page's columns on white ('HQXO').
class HQXOffscreenView : public LView {
 public:
  static constexpr ClassIDT class_ID = FourCC("HQXO");
  explicit HQXOffscreenView(LStream* stream);
  HQXOffscreenView(const SPaneInfo& paneInfo, const SViewInfo& viewInfo);
  void DrawSelf() override;
};

class HQXSectorPage : public LView {
 public:
  static constexpr ClassIDT class_ID = FourCC("SctP");

  explicit HQXSectorPage(LStream* stream);
  HQXSectorPage(const SPaneInfo& paneInfo, const SViewInfo& viewInfo);

  // Finds the window above (through HQXPageWindow) and its content view;
  // throws 'nilP' when the page is in neither kind of window.
  virtual void BindToOwner();
  // Binds to this owner and window directly (the gallery and tests).
  void BindTo(HQXDataOwner* owner, HQXPageWindow* window);
  // The owner's bytes again; the hex view too when asked.
  virtual void Load(Boolean withHex);

  // Every column shows from this line.
  void ScrollToLine(UInt32 line);

  HQXOffsetView* GetOffsetView() const { return fOffsets; }
  HQXHexView* GetHexView() const { return fHex; }
  HQXAsciiView* GetAsciiView() const { return fAscii; }
  HQXDataOwner* GetOwner() const { return fOwner; }

  void FinishCreateSelf() override;

 protected:
  void ActivateSelf() override;
  void DeactivateSelf() override;

 private:
  LView* fOffscreen = nullptr;
  HQXOffsetView* fOffsets = nullptr;
  HQXHexView* fHex = nullptr;
  HQXAsciiView* fAscii = nullptr;
  HQXPageWindow* fWindow = nullptr;
  HQXDataOwner* fOwner = nullptr;
};

// Keeps the text views' own undo actions (816) from the window: the block
// editor undoes whole blocks ('UnFx'). The last action stopped is kept and
// deleted with the attachment or at the next one.
class HQXTextViewUndoFixer : public LAttachment {
 public:
  static constexpr ClassIDT class_ID = FourCC("UnFx");
  explicit HQXTextViewUndoFixer(LStream* stream);
  HQXTextViewUndoFixer();
  ~HQXTextViewUndoFixer() override;
  LAction* GetAction() const { return fAction; }

 protected:
  void ExecuteSelf(MessageT message, void* ioParam) override;

 private:
  LAction* fAction = nullptr;
};

// Registers 'SctP', 'HQXO', 'HEXV', 'ASCI', 'OFFV' and 'UnFx', and the
// template classes 'QXSm', 'QXNm', 'dcbx', 'qxjb' and 'QXts'.
void RegisterTemplateClasses();
