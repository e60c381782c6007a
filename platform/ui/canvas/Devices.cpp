/*
 * Keeps the screens as heap blocks, each holding a device record, its pixel map and the master
 * pointers that handles refer to. S() gives the functions one shared state and builds a default
 * screen on first use, so callers need no set-up. Configure rebuilds the whole list, which ends
 * the life of the screen handles given out before, and raises the seed so that dependants can
 * notice. Off-screen devices use the same block but live in a list of their own, which Configure
 * leaves alone.
 */
#include "platform/ui/canvas/Devices.h"

#include <algorithm>
#include <memory>

#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Regions.h"
#include "platform/ui/canvas/Shapes.h"

namespace {
// A device with its pixel map and the master pointers its handles point at.
struct DeviceBlock {
  GDevice device{};
  PixMap pixMap{};
  PixMapPtr pixMapMaster = nullptr;
  GDPtr master = nullptr;
  Rect kept{0, 0, 0, 0};  // the configuration's keep amounts, per edge
};

// The master pointers aim into the block itself, so a block must stay where it was allocated; the
// lists hold unique_ptrs and can grow without moving it. Depth picks the pixel layout: 32 gives
// pixelType 16 with three components of 8 bits, 4 gives pixelType 0 with one component of 4 bits.
std::unique_ptr<DeviceBlock> MakeBlock(SInt16 depth, bool color, const Rect& bounds, SInt16 flags) {
  auto b = std::make_unique<DeviceBlock>();
  b->pixMapMaster = &b->pixMap;
  b->master = &b->device;
  b->pixMap.bounds = bounds;
  b->pixMap.pixelSize = depth;
  b->pixMap.pixelType = depth > 8 ? 16 : 0;
  b->pixMap.cmpCount = depth > 8 ? 3 : 1;
  b->pixMap.cmpSize = depth > 8 ? 8 : depth;
  b->device.gdType = depth > 8 ? directType : clutType;
  b->device.gdFlags = SInt16(flags | (color ? (1 << gdDevType) : 0));
  b->device.gdPMap = &b->pixMapMaster;
  b->device.gdRect = bounds;
  return b;
}

struct State {
  std::vector<std::unique_ptr<DeviceBlock>> screens;
  GDHandle current = nullptr;
  RgnHandle gray = nullptr;
  UInt32 seed = 0;
};

void Configure(State& s, const std::vector<ScreenConfig>& screens);

// Configure takes the state as an argument because calling S() from inside it would come back here
// while the list is still empty.
State& S() {
  static State s;
  if (s.screens.empty()) {
    Configure(s, {ScreenConfig{Rect{0, 0, 768, 1024}, 32, true, true, true}});
  }
  return s;
}

void Configure(State& s, const std::vector<ScreenConfig>& screens) {
  ++s.seed;
  s.screens.clear();
  bool anyMain = false;
  for (const ScreenConfig& c : screens) anyMain = anyMain || c.main;
  for (size_t i = 0; i < screens.size(); ++i) {
    const ScreenConfig& c = screens[i];
    bool main = c.main || (!anyMain && i == 0);
    SInt16 flags = SInt16((1 << screenDevice) | (1 << ramInit) | (1 << allInit));
    if (main) flags = SInt16(flags | (1 << mainScreen));
    // The default screen ends with bits 0, 10, 11, 12, 13 and 15 set, 0xBC01. Bit 15 is the sign
    // bit, so an active screen's gdFlags is a negative number.
    if (c.active) flags = SInt16(flags | (1 << screenActive));
    auto b = MakeBlock(c.depth, c.color, c.bounds, flags);
    b->device.gdID = SInt16(i);
    b->kept = Rect{c.keepTop, c.keepLeft, c.keepBottom, c.keepRight};
    s.screens.push_back(std::move(b));
  }
  // Linked once all blocks exist, since a link is the address of the next block's master. The last
  // one keeps the null that ends the list.
  for (size_t i = 0; i + 1 < s.screens.size(); ++i) s.screens[i]->device.gdNextGD = &s.screens[i + 1]->master;
  s.current = s.screens.empty() ? nullptr : &s.screens.front()->master;
  for (auto& b : s.screens) {
    if (b->device.gdFlags & (1 << mainScreen)) s.current = &b->master;
  }
}
}  // namespace

void SetScreenConfiguration(const std::vector<ScreenConfig>& screens) {
  if (screens.empty()) {
    ResetScreens();
    return;
  }
  Configure(S(), screens);
}

void ResetScreens() { Configure(S(), {ScreenConfig{Rect{0, 0, 768, 1024}, 32, true, true, true}}); }

UInt32 GetScreenConfigurationSeed() { return S().seed; }

Rect GetScreensBounds() {
  Rect bounds{0, 0, 0, 0};
  // The second pass, over all screens, runs only when the first found nothing with an area.
  // Screens spanning 0 to 1024 and 1024 to 1824 across give bounds from 0 to 1824.
  for (bool activeOnly : {true, false}) {
    for (auto& b : S().screens) {
      if (activeOnly && !(b->device.gdFlags & (1 << screenActive))) continue;
      const Rect& r = b->device.gdRect;
      if (r.right <= r.left || r.bottom <= r.top) continue;
      if (bounds.right <= bounds.left) {
        bounds = r;
      } else {
        bounds = Rect{std::min(bounds.top, r.top), std::min(bounds.left, r.left), std::max(bounds.bottom, r.bottom),
                      std::max(bounds.right, r.right)};
      }
    }
    if (bounds.right > bounds.left) break;
  }
  return bounds;
}

GDHandle GetDeviceList() { return S().screens.empty() ? nullptr : &S().screens.front()->master; }

GDHandle GetNextDevice(GDHandle device) { return (device && *device) ? (*device)->gdNextGD : nullptr; }

GDHandle GetMainDevice() {
  for (auto& b : S().screens) {
    if (b->device.gdFlags & (1 << mainScreen)) return &b->master;
  }
  return GetDeviceList();
}

GDHandle GetGDevice() { return S().current ? S().current : GetMainDevice(); }
void SetGDevice(GDHandle device) { S().current = device; }

Boolean TestDeviceAttribute(GDHandle device, SInt16 attribute) {
  if (!device || !*device || attribute < 0 || attribute > 15) return false;
  return (UInt16((*device)->gdFlags) >> attribute) & 1;
}

SInt16 GetMBarHeight() { return kMenuBarHeight; }

RgnHandle GetGrayRgn() {
  State& s = S();
  // One region is made on first use and refilled at each call. Callers share it, so they must not
  // dispose of it, and must copy it to keep an earlier desktop.
  if (!s.gray) s.gray = NewRgn();
  rgn::Bands desk;
  for (auto& b : s.screens) {
    if (!(b->device.gdFlags & (1 << screenActive))) continue;
    const Rect& r = b->device.gdRect;
    rgn::Bands screen = rgn::FromRect(r.left, r.top, r.right, r.bottom);
    if (b->device.gdFlags & (1 << mainScreen)) {
      screen = rgn::Combine(screen, rgn::FromRect(r.left, r.top, r.right, SInt32(r.top) + kMenuBarHeight),
                            rgn::Op::kDiff);
    }
    desk = rgn::Combine(desk, screen, rgn::Op::kUnion);
  }
  rgn::Assign(s.gray, desk);
  return s.gray;
}

OSStatus GetAvailableWindowPositioningBounds(GDHandle device, Rect* availableRect) {
  if (!device || !*device || !availableRect) return paramErr;
  Rect r = (*device)->gdRect;
  if ((*device)->gdFlags & (1 << mainScreen)) {
    r.top = SInt16(std::min<SInt32>(SInt32(r.top) + kMenuBarHeight, r.bottom));
  }
  for (const auto& b : S().screens) {
    if (&b->master != device) continue;
    // Each edge stops at the opposite one, so large keep amounts give an empty rectangle and not
    // an inverted one. On a main screen starting at 0 with keepTop 16, top goes from 0 to 16 for
    // the menu bar, then to 32. An off-screen device matches no block and has nothing kept.
    r.top = SInt16(std::min<SInt32>(SInt32(r.top) + b->kept.top, r.bottom));
    r.left = SInt16(std::min<SInt32>(SInt32(r.left) + b->kept.left, r.right));
    r.bottom = SInt16(std::max<SInt32>(SInt32(r.bottom) - b->kept.bottom, r.top));
    r.right = SInt16(std::max<SInt32>(SInt32(r.right) - b->kept.right, r.left));
  }
  *availableRect = r;
  return noErr;
}

void DeviceLoop(RgnHandle drawingRgn, DeviceLoopDrawingUPP drawingProc, long userData, DeviceLoopFlags flags) {
  if (!drawingProc) return;
  GrafPtr port;
  GetPort(&port);
  RgnHandle savedClip = NewRgn();
  GetClip(savedClip);
  RgnHandle piece = NewRgn();
  // Global to local: the port's top-left corner sits at globalTopLeft.
  SInt32 dh = SInt32(port->portRect.left) - port->globalTopLeft.h;
  SInt32 dv = SInt32(port->portRect.top) - port->globalTopLeft.v;
  for (GDHandle gd = GetDeviceList(); gd; gd = GetNextDevice(gd)) {
    if (!TestDeviceAttribute(gd, screenActive)) continue;
    const Rect& g = (*gd)->gdRect;
    // With portRect.left 0 and the port at 100 across, dh is -100, and a screen from 0 to 1024
    // spans -100 to 924 locally.
    rgn::Bands local = rgn::FromRect(SInt32(g.left) + dh, SInt32(g.top) + dv, SInt32(g.right) + dh,
                                     SInt32(g.bottom) + dv);
    rgn::Bands drawing = drawingRgn ? (*drawingRgn)->bands : local;
    rgn::Bands cut = rgn::Combine(local, drawing, rgn::Op::kSect);
    if (cut.empty() && !(flags & allDevices)) continue;
    // Cut from the saved clip, not from the clip the last round left, which could leave nothing
    // for the next screen.
    rgn::Assign(piece, rgn::Combine(cut, (*savedClip)->bands, rgn::Op::kSect));
    SetClip(piece);
    drawingProc((*(*gd)->gdPMap)->pixelSize, (*gd)->gdFlags, gd, userData);
  }
  SetClip(savedClip);
  DisposeRgn(piece);
  DisposeRgn(savedClip);
}

namespace {
std::vector<std::unique_ptr<DeviceBlock>>& Offscreen() {
  static std::vector<std::unique_ptr<DeviceBlock>> blocks;
  return blocks;
}
}  // namespace

GDHandle NewOffscreenDevice(SInt16 depth, const Rect& bounds) {
  auto b = MakeBlock(depth, depth > 2, bounds, SInt16((1 << ramInit) | (1 << noDriver)));
  GDHandle h = &b->master;
  Offscreen().push_back(std::move(b));
  return h;
}

void DisposeOffscreenDevice(GDHandle device) {
  auto& v = Offscreen();
  // Matched by address without reading through the handle, so null or a screen's handle is
  // ignored. The current device is not reset here; select another before disposing of it.
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (&(*it)->master == device) {
      v.erase(it);
      return;
    }
  }
}
