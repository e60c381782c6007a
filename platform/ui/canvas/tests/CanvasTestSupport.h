// A port with a small buffer made current for one test, and pixel helpers.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Regions.h"

class ScratchPort {
 public:
  ScratchPort(SInt16 width, SInt16 height) : port_(CreateNewPort()) {
    SetPortCanvasSize(port_, width, height);
    GetPort(&saved_);
    SetPort(port_);
  }
  ~ScratchPort() {
    SetPort(saved_);
    DisposePort(port_);
  }
  CGrafPtr get() const { return port_; }
  UInt32 Pixel(SInt16 h, SInt16 v) const { return GetPortPixel(port_, h, v); }
  // The local points whose pixel is not white.
  std::set<std::pair<int, int>> Marked() const {
    std::set<std::pair<int, int>> out;
    for (SInt16 v = port_->portRect.top; v < port_->portRect.bottom; ++v) {
      for (SInt16 h = port_->portRect.left; h < port_->portRect.right; ++h) {
        if (Pixel(h, v) != 0xFFFFFF) out.insert({h, v});
      }
    }
    return out;
  }

 private:
  CGrafPtr port_;
  GrafPtr saved_ = nullptr;
};

// A region handle that disposes of itself.
class ScopedRgn {
 public:
  ScopedRgn() : h_(NewRgn()) {}
  ~ScopedRgn() { DisposeRgn(h_); }
  operator RgnHandle() const { return h_; }
  RgnHandle get() const { return h_; }

 private:
  RgnHandle h_;
};
