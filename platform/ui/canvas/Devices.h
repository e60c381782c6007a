// Graphics devices: the screens, as a list that tests configure (several
// screens, other depths, grey or colour). The running program has one
// screen; its rectangle is the terminal's size in pixels.
#pragma once

#include <vector>

#include "platform/ui/canvas/QuickDrawTypes.h"

struct GDevice {
  SInt16 gdRefNum;
  SInt16 gdID;
  SInt16 gdType;  // clutType 0, fixedType 1, directType 2
  SInt16 gdFlags;
  PixMapHandle gdPMap;  // pixelSize is the depth; no pixels behind it
  Rect gdRect;          // global coordinates
  GDevice** gdNextGD;
};
typedef GDevice* GDPtr;
typedef GDPtr* GDHandle;

// gdFlags bits (TestDeviceAttribute).
enum : SInt16 {
  gdDevType = 0,  // set: colour, clear: grey
  ramInit = 10,
  mainScreen = 11,
  allInit = 12,
  screenDevice = 13,
  noDriver = 14,
  screenActive = 15,
};
enum : SInt16 { clutType = 0, fixedType = 1, directType = 2 };

GDHandle GetDeviceList();
GDHandle GetNextDevice(GDHandle device);
GDHandle GetMainDevice();
GDHandle GetGDevice();
void SetGDevice(GDHandle device);
Boolean TestDeviceAttribute(GDHandle device, SInt16 attribute);
// 16 pixels, one cell row.
SInt16 GetMBarHeight();
constexpr SInt16 kMenuBarHeight = 16;
// The desktop: every active screen, less the menu bar on the main one.
RgnHandle GetGrayRgn();
// The main screen less the menu bar and what its configuration keeps for
// itself, for a device's windows.
OSStatus GetAvailableWindowPositioningBounds(GDHandle device, Rect* availableRect);

// Calls the procedure once for each active screen that the drawing region (in
// the current port's local coordinates) crosses, with the port's clip cut
// to that screen, and restores the clip afterwards.
typedef UInt32 DeviceLoopFlags;
enum : DeviceLoopFlags { singleDevices = 1, dontMatchSeeds = 2, allDevices = 4 };
typedef void (*DeviceLoopDrawingProcPtr)(SInt16 depth, SInt16 deviceFlags, GDHandle targetDevice, long userData);
typedef DeviceLoopDrawingProcPtr DeviceLoopDrawingUPP;
void DeviceLoop(RgnHandle drawingRgn, DeviceLoopDrawingUPP drawingProc, long userData, DeviceLoopFlags flags);

// Configuring the screens (tests; the terminal front end at start and on resize).
struct ScreenConfig {
  Rect bounds;
  SInt16 depth = 32;  // 1, 2, 4, 8, 16 or 32
  bool color = true;
  bool main = false;  // the first screen is main when none says so
  bool active = true;
  // Pixels at each edge that windows are not put in (a terminal draws a
  // titled window's edges beside and below its structure).
  SInt16 keepTop = 0, keepLeft = 0, keepBottom = 0, keepRight = 0;
};
void SetScreenConfiguration(const std::vector<ScreenConfig>& screens);
// One 1024 x 768 colour screen of depth 32.
void ResetScreens();
// Changes with every configuration, for what follows the screens (the
// windows' buffers hold only what the screens can show).
UInt32 GetScreenConfigurationSeed();
// The smallest rectangle holding every active screen (every screen when
// none is active), in global coordinates.
Rect GetScreensBounds();

// A device record for an off-screen world of the given depth (not in the list).
GDHandle NewOffscreenDevice(SInt16 depth, const Rect& bounds);
void DisposeOffscreenDevice(GDHandle device);
