/*
 * Keeps one icon content for each sort direction and shows the one that matches the current value.
 * Both constructors set the direction before LoadIcons, which uses it to pick the first icon.
 * Clicks and calls from code meet in SetValue, which swaps the icon and then broadcasts.
 */
#include "ui/ZSortDirectionButton.h"

#include "platform/ui/canvas/IconServices.h"
#include "platform/ui/core/LStream.h"
#include "ui/ZHelpButton.h"

namespace {

// A content of icon reference type holds a reference that the caller must give back through
// Release; the suite fallback only carries a resource ID.
ControlButtonContentInfo SystemIconOr(OSType type, ResIDT suite) {
  IconRef icon = nullptr;
  if (GetSystemIconRef(type, &icon) == noErr && icon) {
    ControlButtonContentInfo content{kControlContentIconRef, {0}};
    content.u.iconRef = icon;
    return content;
  }
  return ControlButtonContentInfo{kControlContentIconSuiteRes, {suite}};
}

// The content is emptied afterwards, so releasing it twice does no harm.
void Release(ControlButtonContentInfo& content) {
  if (content.contentType == kControlContentIconRef && content.u.iconRef) ReleaseIconRef(content.u.iconRef);
  content = ControlButtonContentInfo{0, {0}};
}

}  // namespace

ZSortDirectionButton::ZSortDirectionButton(const SPaneInfo& info, MessageT valueMessage, SInt16 bevelSize,
                                           UInt8 direction, ClassIDT impID)
    : LBevelButton(info, valueMessage, bevelSize, kControlBehaviorPushbutton, nullptr, impID),
      fDirection(direction != 0) {
  SetContentInfo(ControlButtonContentInfo{kControlContentIconSuiteRes, {kSortAscendingIconSuite}});
  LoadIcons();
}

ZSortDirectionButton::ZSortDirectionButton(LStream* stream, ClassIDT impID) : LBevelButton(stream, impID) {
  UInt8 direction = 0;
  *stream >> direction;
  fDirection = direction != 0;
  LoadIcons();
}

ZSortDirectionButton::~ZSortDirectionButton() {
  Release(fAscending);
  Release(fDescending);
}

// Overwrites both contents without releasing them, so it runs once per object; to reload, call
// Release on both first.
void ZSortDirectionButton::LoadIcons() {
  fAscending = SystemIconOr(FourCC("asnd"), kSortAscendingIconSuite);
  fDescending = SystemIconOr(FourCC("dsnd"), kSortDescendingIconSuite);
  SetContentInfo(fDirection ? fDescending : fAscending);
}

void ZSortDirectionButton::SetValue(SInt32 value) {
  const UInt8 direction = value > 0 ? 1 : 0;
  // Compared after reduction to 0 or 1: setting 5 on a descending button changes nothing and
  // broadcasts nothing.
  if (direction == fDirection) return;
  fDirection = direction;
  SetContentInfo(fDirection ? fDescending : fAscending);
  BroadcastValueMessage();
}

void ZSortDirectionButton::HotSpotResult(SInt16) { SetValue(fDirection ? 0 : 1); }

void ZSortDirectionButton::BroadcastValueMessage() {
  if (fValueMessage == msg_Nothing) return;
  // Widens the one-byte field to the 32 bits listeners read. The pointer is to a local, so they
  // must copy the value during the call.
  SInt32 direction = fDirection;
  BroadcastMessage(fValueMessage, &direction);
}
