// Pictures: 'PICT' resources in the platform's form (a frame and one 1-bit
// bitmap, PictureResource.h), drawn scaled from their frame to a rectangle:
// set bits black, clear bits white in copy mode (left alone in or mode).
// Other content draws nothing; every drawing is logged (DrawLogKind::kPicture:
// value 1 when the bitmap was drawn, the other content as text).
#pragma once

#include "platform/resources/PictureResource.h"
#include "platform/ui/canvas/QuickDrawTypes.h"

// A picture as the drawing calls take it: its size and frame, and the
// decoded record.
struct MacPicture {
  SInt16 picSize;
  Rect picFrame;
  Picture decoded;
};
typedef MacPicture* PicPtr;
typedef PicPtr* PicHandle;

// Null when the resource is missing or damaged (ResError says which).
PicHandle GetPicture(SInt16 pictureID);
// From a resource's or file's bytes; null when damaged.
PicHandle NewPictureFromData(const UInt8* data, size_t size);
void KillPicture(PicHandle picture);
void ReleasePicture(PicHandle picture);
Rect* QDGetPictureBounds(PicHandle picture, Rect* outRect);
void DrawPicture(PicHandle picture, const Rect* dstRect);
