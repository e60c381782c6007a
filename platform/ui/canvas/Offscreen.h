// Off-screen worlds, CopyBits and ScrollRect. Pixels are 32-bit in every
// world; the depth asked for is what the world's pixel map and device report.
//
// CopyBits modes, per source pixel s over destination pixel d:
//   srcCopy d = s; srcOr d = s where s is not white; srcXor d = d xor (not s)
//   (white leaves d, black inverts it); srcBic d = background where s is not
//   white; the not... modes use the inverted source. Glyphs travel with the
//   pixels: srcCopy replaces the glyphs of the area, the other modes add to them.
#pragma once

#include "platform/ui/canvas/Devices.h"
#include "platform/ui/canvas/Ports.h"

typedef CGrafPtr GWorldPtr;
typedef UInt32 GWorldFlags;
typedef void* CTabHandle;
enum : QDErr { cDepthErr = -157, noMemForPictPlaybackErr = -145 };

// The world's port rectangle and pixel map bounds are boundsRect; depth 0
// means 32. paramErr for an empty rectangle or an unknown depth, memFullErr
// for a buffer beyond the canvas limits (Ports.h).
QDErr NewGWorld(GWorldPtr* offscreenGWorld, SInt16 pixelDepth, const Rect* boundsRect, CTabHandle cTable,
                GDHandle aGDevice, GWorldFlags flags);
void DisposeGWorld(GWorldPtr offscreenWorld);
void GetGWorld(CGrafPtr* port, GDHandle* gdh);
void SetGWorld(CGrafPtr port, GDHandle gdh);
GDHandle GetGWorldDevice(GWorldPtr offscreenWorld);
PixMapHandle GetGWorldPixMap(GWorldPtr offscreenWorld);
Boolean LockPixels(PixMapHandle pm);
void UnlockPixels(PixMapHandle pm);

// Copies srcRect of one port's pixels to dstRect of another (or the same),
// scaled when the sizes differ, cut to the mask region (destination local
// coordinates) and, when the destination is the current port, to its clip
// and visible regions.
void CopyBits(const BitMap* srcBits, const BitMap* dstBits, const Rect* srcRect, const Rect* dstRect, SInt16 mode,
              RgnHandle maskRgn);
// Moves the pixels and glyphs of r (cut to the clip and visible regions) by
// (dh, dv); what is uncovered is erased and becomes updateRgn.
void ScrollRect(const Rect* r, SInt16 dh, SInt16 dv, RgnHandle updateRgn);
