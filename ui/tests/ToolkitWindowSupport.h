// What the window base's tests share: a window whose saved states live in a
// map (as a program keeps them in its preferences file), rectangles as text,
// and a spy on the window's attachment messages.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/ui/core/LAttachment.h"
#include "ui/ZWindow.h"

namespace toolkitwin {

// Keeps the blocks a window saves, by window resource ID.
inline std::map<ResIDT, std::vector<UInt8>>& Store() {
  static std::map<ResIDT, std::vector<UInt8>> store;
  return store;
}

class StoredWindow : public ZWindow {
 public:
  using ZWindow::ZWindow;
  void SaveWindowState(ResIDT windID, const UInt8* block, UInt32 size) override {
    Store()[windID].assign(block, block + size);
  }
  Boolean LoadWindowState(ResIDT windID, UInt8* outBlock, UInt32& ioSize) override {
    const auto it = Store().find(windID);
    if (it == Store().end()) return false;
    ioSize = std::min<UInt32>(ioSize, UInt32(it->second.size()));
    std::copy_n(it->second.begin(), ioSize, outBlock);
    return true;
  }
  // As a window whose layout named no 'WIND'.
  void ForgetWindowResourceID() { fWindowResID = 0; }
};

// A saved state block: the rectangle (top, left, bottom, right), big-endian.
inline std::vector<UInt8> StateBlock(SInt16 top, SInt16 left, SInt16 bottom, SInt16 right) {
  std::vector<UInt8> block;
  for (SInt16 v : {top, left, bottom, right}) {
    block.push_back(UInt8(UInt16(v) >> 8));
    block.push_back(UInt8(UInt16(v)));
  }
  return block;
}

// "top,left,bottom,right"
inline std::string R(const Rect& r) {
  return std::to_string(r.top) + "," + std::to_string(r.left) + "," + std::to_string(r.bottom) + "," +
         std::to_string(r.right);
}

inline std::string Bounds(const LWindow* w) {
  Rect r;
  w->GetGlobalBounds(r);
  return R(r);
}

// Hears the window's activation and title messages.
class MessageSpy : public LAttachment {
 public:
  std::vector<MessageT> heard;

 protected:
  void ExecuteSelf(MessageT message, void*) override {
    if (message == msg_WindowActivationChanged || message == msg_WindowTitleChanged) heard.push_back(message);
  }
};

}  // namespace toolkitwin
