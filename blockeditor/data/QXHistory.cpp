/*
 * Keeps a short list of visited locations and steps a window through it from two buttons and a
 * popup menu, and scrolls a view by keyboard. The index fCurrentIndex ties it together: 0 means
 * the window is at a place outside the list, kept in fCurrentLocation, and 1 and up name an entry,
 * with the same number as its menu item. Control messages change the index and call GoToLocation,
 * while Record and Visit follow moves made elsewhere. AttachControls has to run before a location
 * is recorded, because the menu calls throw without a menu.
 */
#include "blockeditor/data/QXHistory.h"

#include <algorithm>

#include "blockeditor/data/QXCaptionAttach.h"

#include "foundation/PascalStrings.h"
#include "platform/events/KeyCodes.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/core/LButtons.h"
#include "platform/ui/core/LControl.h"
#include "platform/ui/core/LView.h"
#include "platform/ui/core/Menus.h"
#include "platform/ui/core/UModelTypes.h"

QXHistory::~QXHistory() {
  fEntries.clear();
  fCurrentIndex = 0;
}

void QXHistory::Record(UInt64 location) {
  // Leaving from an entry adds nothing, since that location is already in the list; the index just
  // returns to 0.
  if (fCurrentIndex != 0) {
    fCurrentIndex = 0;
    SelectMenuItem(0);
    UpdateControls();
    return;
  }
  // The oldest entry goes first, so the list does not grow past the limit.
  if (SInt32(fEntries.size()) >= kQXHistoryLimit) fEntries.pop_back();
  fEntries.insert(fEntries.begin(), location);
  RebuildMenu();
}

void QXHistory::Visit(UInt64 location) {
  if (const SInt32 index = IndexOf(location); index != 0) {
    fCurrentIndex = index;
    SelectMenuItem(index);
  } else {
    fCurrentLocation = location;
  }
  UpdateControls();
}

SInt32 QXHistory::IndexOf(UInt64 location) {
  // The search runs from the newest entry, so a location held twice gives the lower index.
  const auto at = std::find(fEntries.begin(), fEntries.end(), location);
  return at == fEntries.end() ? 0 : SInt32(at - fEntries.begin()) + 1;
}

void QXHistory::Step(bool backwards) {
  if (fCurrentIndex != 0) {
    fCurrentIndex += backwards ? 1 : -1;
  } else {
    // The place being left becomes entry 1, which pushes the former newest entry to 2. At 40 with
    // entries 30, 20 the list becomes 40, 30, 20 and the window goes to 30, while Forward can
    // return to 40.
    Record(fCurrentLocation);
    fCurrentIndex = 2;
  }
  SelectMenuItem(fCurrentIndex);
  GoToEntry(fCurrentIndex);
}

void QXHistory::GoToEntry(SInt32 index) {
  // An index outside the list, such as the menu's 0, moves nothing.
  if (index >= 1 && index <= Count()) GoToLocation(fEntries[size_t(index - 1)]);
}

const UInt64* QXHistory::PeekBack() {
  if (fCurrentIndex >= Count()) return nullptr;
  // The index is 1-based and the vector 0-based, so this is the next older entry: index 2 reads
  // element 2, which is entry 3. The pointer is good only until the list changes.
  return &fEntries[size_t(fCurrentIndex)];
}

const UInt64* QXHistory::PeekForward() {
  if (fCurrentIndex <= 1 || fCurrentIndex > Count() + 1) return nullptr;
  // Index 3 reads element 1, which is entry 2, the next newer one. Indexes 0 and 1 have nothing
  // newer and were answered above.
  return &fEntries[size_t(fCurrentIndex - 2)];
}

void QXHistory::Clear() {
  fEntries.clear();
  UpdateControls();
}

void QXHistory::SelectMenuItem(SInt32 index) {
  if (fMenu == nullptr) ThrowOSErr(kErrNilPointer);
  // Broadcasting is off while code sets the value, so that it is not taken for a user's choice,
  // which HandleControlMessage would answer by moving the window.
  fMenu->StopBroadcasting();
  fMenu->SetValue(index);
  fMenu->StartBroadcasting();
}

void QXHistory::RebuildMenu() {
  if (fMenu == nullptr) ThrowOSErr(kErrNilPointer);
  // Kept while the items change: deleting the chosen item moves the value.
  const SInt32 value = fMenu->GetValue();
  fMenu->StopBroadcasting();
  // Items go from last to first, so the numbers of those still to be deleted do not shift.
  for (MenuItemIndex item = MenuItemIndex(CountMenuItems(fMenu->GetMacMenuH())); item > 0; --item)
    fMenu->DeleteMenuItem(item);
  for (UInt64 location : fEntries) {
    Str255 text;
    UInt64ToDecimalString(&location, text);
    fMenu->AppendMenu(text);
  }
  fMenu->SetValue(value);
  fMenu->StartBroadcasting();
  if (!fEntries.empty() && fBack) fBack->Enable();
  UpdateControls();
}

void QXHistory::AttachControls(LView* window) {
  if (window == nullptr) ThrowOSErr(kErrNilPointer);
  fCaption = window->FindPaneByID(kQXHistoryCaptionPane);
  fForward = dynamic_cast<LControl*>(window->FindPaneByID(kQXHistoryForward));
  fBack = dynamic_cast<LControl*>(window->FindPaneByID(kQXHistoryBack));
  fMenu = dynamic_cast<LPopupButton*>(window->FindPaneByID(kQXHistoryMenu));
  // Attaching is all or nothing: if one pane is missing or of the wrong class, the pointers are
  // all cleared, and UpdateControls then does nothing.
  if (fCaption == nullptr || fForward == nullptr || fBack == nullptr || fMenu == nullptr) {
    fCaption = nullptr;
    fForward = fBack = nullptr;
    fMenu = nullptr;
    ThrowOSErr(kErrNilPointer);
  }
  // An attachment has one host: each control gets its own.
  for (LControl* control : {fForward, fBack, static_cast<LControl*>(fMenu)}) {
    control->AddListener(this);
    control->AddAttachment(new QXHistoryCaptionAttach(window, fCaption, this));
    control->Disable();
  }
  // Value 0 stands for no chosen entry, matching an index of 0.
  fMenu->SetMinValue(0);
  fMenu->SetMaxValue(kQXHistoryLimit);
}

void QXHistory::UpdateControls() {
  if (fBack == nullptr || fForward == nullptr) return;
  if (fEntries.empty()) {
    fBack->Disable();
    fForward->Disable();
    // An empty list has no entry to stand on, so Clear relies on this to reset the index.
    fCurrentIndex = 0;
  } else if (fCurrentIndex == Count()) {
    fBack->Disable();
    fForward->Enable();
  } else if (fCurrentIndex <= 1) {
    fForward->Disable();
    fBack->Enable();
  } else {
    fBack->Enable();
    fForward->Enable();
  }
  if (fMenu) {
    if (fCurrentIndex != 0)
      fMenu->Enable();
    else
      fMenu->Disable();
  }
}

void QXHistory::HandleControlMessage(MessageT message, void*) {
  if (message == kQXHistoryBack) {
    Step(true);
  } else if (message == kQXHistoryForward) {
    Step(false);
  } else if (message == kQXHistoryMenu && fMenu) {
    fCurrentIndex = fMenu->GetValue();
    GoToEntry(fCurrentIndex);
  }
  UpdateControls();
}

QXHexwrightWindowNavAttach::QXHexwrightWindowNavAttach(LView* view) : LAttachment(msg_KeyPress, true), fView(view) {}

void QXHexwrightWindowNavAttach::ExecuteSelf(MessageT message, void* ioParam) {
  // Set before the early return, so the host gets the message on every path.
  SetExecuteHost(true);
  if (message != msg_KeyPress || ioParam == nullptr || fView == nullptr) return;
  const UInt8 key = UInt8(static_cast<const EventRecord*>(ioParam)->message & charCodeMask);
  const SInt32 frame = fView->GetFrameSize().height;
  const SInt32 top = fView->GetScrollPosition().v;
  const SInt32 image = fView->GetImageSize().height;
  const SInt32 unit = std::max<SInt32>(1, fView->GetScrollUnit().v);
  // A page is one unit less than the frame holds, which leaves a line of overlap: a frame of 200
  // with unit 16 gives 11 units, or 176. The two lower limits prevent a division by zero and a
  // page of no height.
  const SInt32 page = std::max<SInt32>(1, frame / unit - 1) * unit;
  switch (key) {
    case kHomeCharCode:
      fView->ScrollImageTo(0, 0, true);
      break;
    case kEndCharCode:
      fView->ScrollImageTo(0, top, false);
      // The image height is more than enough to reach the end, and the pinned scroll stops at the
      // bottom. The sideways move before it skips the redraw, which this call does.
      fView->ScrollPinnedImageBy(0, image, true);
      break;
    case kPageUpCharCode:
      if (top > 0) fView->ScrollImageBy(0, -std::min(page, top), true);
      break;
    case kPageDownCharCode:
      // With image 1000, top 700 and frame 200 the room is 100, so the view moves 100 and not a
      // full page.
      if (const SInt32 room = image - (top + frame); room > 0) fView->ScrollImageBy(0, std::min(page, room), true);
      break;
    default:
      break;
  }
}
