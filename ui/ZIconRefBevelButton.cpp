/*
 * Looks up its icon once, while it is read from the stream, and makes it the button's content.
 */
#include "ui/ZIconRefBevelButton.h"

#include "platform/ui/canvas/IconServices.h"
#include "platform/ui/core/Controls.h"
#include "platform/ui/core/LStream.h"

ZIconRefBevelButton::ZIconRefBevelButton(LStream* stream, ClassIDT impID) : LBevelButton(stream, impID) {
  UInt32 type = 0, creator = 0;
  *stream >> type >> creator;
  IconRef icon = nullptr;
  // The stream holds the type first, but this call takes the creator first.
  if (GetIconRef(kOnSystemDisk, creator, type, &icon) != noErr || !icon) return;
  ControlButtonContentInfo info{};
  info.contentType = kControlContentIconRef;
  info.u.iconRef = icon;
  SetContentInfo(info);
  // Must follow SetContentInfo, so that the icon stays referenced throughout.
  ReleaseIconRef(icon);
}
