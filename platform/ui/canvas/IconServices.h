// Icon Services: a registry of icon references keyed by (creator, type),
// with owner counts, and plotting; icon suites and colour icons.
//
// An icon is plotted through its mask: inside the mask a set image bit is
// black and a clear one white; outside nothing is drawn. The 32-pixel member
// is used when the rectangle is at least 32 pixels both ways, else the
// 16-pixel one (whichever the icon has). Colour members are accepted and
// drawn from the mask like the others. Transforms: selected (0x4000)
// darkens to half, disabled (1) and offline (2) lighten halfway to white.
// Each plot is logged (DrawLogKind::kIcon, its type as text).
#pragma once

#include "platform/files/FilesTypes.h"
#include "platform/files/Folders.h"  // kOnSystemDisk, the volume an icon is looked up on
#include "platform/ui/canvas/QuickDrawTypes.h"

typedef struct OpaqueIconRef* IconRef;
typedef SInt16 IconAlignmentType;
enum : IconAlignmentType {
  kAlignNone = 0x00,
  kAlignVerticalCenter = 0x01,
  kAlignTop = 0x02,
  kAlignBottom = 0x03,
  kAlignHorizontalCenter = 0x04,
  kAlignAbsoluteCenter = 0x05,
  kAlignCenterTop = 0x06,
  kAlignCenterBottom = 0x07,
  kAlignLeft = 0x08,
  kAlignCenterLeft = 0x09,
  kAlignTopLeft = 0x0A,
  kAlignBottomLeft = 0x0B,
  kAlignRight = 0x0C,
  kAlignCenterRight = 0x0D,
  kAlignTopRight = 0x0E,
  kAlignBottomRight = 0x0F,
};
typedef SInt16 IconTransformType;
enum : IconTransformType {
  kTransformNone = 0x00,
  kTransformDisabled = 0x01,
  kTransformOffline = 0x02,
  kTransformOpen = 0x03,
  kTransformSelected = 0x4000,
  kTransformSelectedDisabled = 0x4001,
};
typedef UInt32 IconServicesUsageFlags;
enum : IconServicesUsageFlags { kIconServicesNormalUsageFlag = 0 };
typedef UInt32 IconSelectorValue;
enum : IconSelectorValue { kSelectorAllAvailableData = 0xFFFFFFFF };
constexpr OSType kSystemIconsCreator = FourCC("macs");
enum : OSErr { noIconDataAvailableErr = -2582, invalidIconRefErr = -2580 };

// Each acquires a reference the caller releases. The system's icons (creator
// 'macs', SystemResources.h's table) come from the system resource file; one
// missing there still answers, with no data (it plots nothing, and is logged).
OSErr GetIconRef(SInt16 vRefNum, OSType creator, OSType iconType, IconRef* theIconRef);
// The icon of a file, folder or volume: a custom icon (Finder flag 0x0400 and
// an 'icns', 'ICN#' or 'ics#' -16455 in the file's own resource fork, or in
// the "Icon\r" file inside a folder or volume), else by the file's type and
// creator when registered, else the generic folder, volume, application or
// document. The label is the colour label of the Finder flags (bits 1-3).
OSErr GetIconRefFromFile(const FSSpec* theFile, IconRef* theIconRef, SInt16* theLabel);
// Registers (creator, type) from an 'icns' (else 'ICN#'/'ics#') resource of
// the file (null: the resource chain); answers it acquired.
OSErr RegisterIconRefFromResource(OSType creator, OSType iconType, const FSSpec* resourceFile, SInt16 resourceID,
                                  IconRef* theIconRef);
// From a '.icns' file; a damaged one, or one with no member we can draw, is
// refused and leaves any earlier registration as it was.
OSErr RegisterIconRefFromFSRef(OSType creator, OSType iconType, const FSRef* iconFile, IconRef* theIconRef);
OSErr UnregisterIconRef(OSType creator, OSType iconType);
OSErr AcquireIconRef(IconRef theIconRef);
// The last release removes the icon from the registry.
OSErr ReleaseIconRef(IconRef theIconRef);
Boolean IsValidIconRef(IconRef theIconRef);
OSErr GetIconRefOwners(IconRef theIconRef, UInt16* owners);
OSErr PlotIconRef(const Rect* theRect, IconAlignmentType align, IconTransformType transform,
                  IconServicesUsageFlags theIconServicesUsageFlags, IconRef theIconRef);
// Icon references alive, for tests.
size_t LiveIconRefCount();

// Icon suites: a handle that names the members read for a resource ID.
typedef Handle IconSuiteRef;
OSErr GetIconSuite(Handle* theIconSuite, SInt16 theResID, IconSelectorValue selector);
OSErr PlotIconSuite(const Rect* theRect, IconAlignmentType align, IconTransformType transform,
                    IconSuiteRef theIconSuite);
OSErr DisposeIconSuite(Handle theIconSuite, Boolean disposeData);
OSErr PlotIconID(const Rect* theRect, IconAlignmentType align, IconTransformType transform, SInt16 theResID);

// Colour icons ('cicn').
struct CIcon;
typedef CIcon* CIconPtr;
typedef CIconPtr* CIconHandle;
CIconHandle GetCIcon(SInt16 iconID);
void PlotCIcon(const Rect* theRect, CIconHandle theIcon);
void DisposeCIcon(CIconHandle theIcon);
