// A window holding a file column (pane 1002), for layouts that want one.
// It keeps its placement in the block editor's preferences.
#pragma once

#include "ui/ZWindow.h"

class QXFileColumn;

enum : PaneIDT { kQXFileWindowColumnPaneID = 1002 };

class QXFileWindow : public ZWindow {
 public:
  static constexpr ClassIDT class_ID = FourCC("QXFW");

  explicit QXFileWindow(LStream* stream);

  QXFileColumn* GetColumn();

 protected:
  void SaveWindowState(ResIDT windID, const UInt8* block, UInt32 size) override;
  Boolean LoadWindowState(ResIDT windID, UInt8* outBlock, UInt32& ioSize) override;
};
