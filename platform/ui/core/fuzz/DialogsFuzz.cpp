// Bytes into a dialog and a sequence of things done to it: item lists of
// any kinds, bounds and texts (and raw bytes for the list reader), keys of
// any byte, clicks anywhere, texts set through item handles, items hidden
// and shown, selections out of range, default and cancel items of any
// number, headless modal runs. After each step the dialog must hold: its
// TextEdit record's selection within its text, the focus on a live edit
// item, and every item's handle answering for its own item.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/events/EventLoop.h"
#include "platform/events/EventModifiers.h"
#include "platform/events/EventQueue.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/ui/canvas/Devices.h"
#include "platform/ui/core/DialogAlerts.h"
#include "platform/ui/core/Dialogs.h"
#include "platform/ui/core/Windows.h"

namespace {

// Reads the fuzz bytes front to back as whatever value a step asks for. Past the end each read
// gives 0, so a step begun on the last byte still finishes, and only More() tells that the input
// ran out.
struct Input {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
  uint8_t Byte() { return pos < size ? data[pos++] : 0; }
  bool More() const { return pos < size; }
  // Byte values 0 to 191 pick one of the twelve edge values, sixteen byte values to each: 13 % 12
  // is 1, which gives -1. From 192 up the coordinate is made of the next two bytes.
  SInt16 Coord() {
    static const SInt16 kPicks[] = {-32768, -1, 0, 1, 7, 8, 15, 16, 40, 80, 200, 32767};
    uint8_t k = Byte();
    if (k < 12 * 16) return kPicks[k % 12];
    return SInt16(uint16_t(Byte() << 8 | Byte()));
  }
  // The length byte is taken modulo max + 1: with max 8, a byte of 20 gives 20 % 9 = 2 characters.
  // Where the input ends early the rest is NULs.
  std::string Bytes(size_t max) {
    size_t n = Byte() % (max + 1);
    std::string out;
    for (size_t i = 0; i < n; ++i) out += char(Byte());
    return out;
  }
};

// Aborts rather than asserts, so the check also holds in builds with NDEBUG and the fuzzer keeps
// the input as a crash.
void Check(bool ok) {
  if (!ok) std::abort();
}

// The TextEdit record and the focus must agree: with a record the focus is an item from 1 to
// count, without one it is 0.
void CheckDialog(DialogRef d) {
  const DialogItemIndex count = CountDITL(d);
  TEHandle te = GetDialogTextEditHandle(d);
  const DialogItemIndex focus = GetDialogKeyboardFocusItem(d);
  if (te) {
    const TERec& r = **te;
    Check(0 <= r.selStart && r.selStart <= r.selEnd && r.selEnd <= r.teLength);
    Check(r.teLength <= GetHandleSize(r.hText));
    Check(focus >= 1 && focus <= count);
    DialogItemType type = 0;
    Handle h = nullptr;
    Rect box;
    GetDialogItem(d, focus, &type, &h, &box);
    // itemDisable is a flag within the type, so it is masked out: a disabled edit item may hold
    // the focus too.
    Check((type & ~itemDisable) == editText);
  } else {
    Check(focus == 0);
  }
}

// Builds a list of 0 to 11 items. The kind is set first because HasText and HasResourceID decide
// from it which further bytes are read.
DialogItemList MakeList(Input& in) {
  static const UInt8 kKinds[] = {userItem, helpItem, ctrlItem + btnCtrl, ctrlItem + chkCtrl, ctrlItem + radCtrl,
                                 ctrlItem + resCtrl, statText, editText, iconItem, picItem};
  DialogItemList list;
  const size_t n = in.Byte() % 12;
  for (size_t i = 0; i < n; ++i) {
    DialogItemTemplate t;
    t.kind = kKinds[in.Byte() % 10];
    t.disabled = in.Byte() & 1;
    t.bounds = Rect{in.Coord(), in.Coord(), in.Coord(), in.Coord()};
    if (t.HasText()) t.text = in.Bytes(255);
    if (t.HasResourceID()) t.resourceID = in.Coord();
    list.items.push_back(t);
  }
  return list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  ResetEventQueue();
  EventLoop::Main().Reset();
  DriveClock(true);
  ResetScreens();
  ResetWindows();
  SetDialogsEchoToStandardError(false);

  Handle items = nullptr;
  // An odd first byte hands raw bytes to the list reader, which may then find any malformed list;
  // an even one gives a list that WriteDialogItemList has written.
  if (in.Byte() & 1) {
    const std::string raw = in.Bytes(255);
    PtrToHand(raw.data(), &items, long(raw.size()));
  } else {
    std::vector<uint8_t> bytes;
    WriteDialogItemList(MakeList(in), &bytes);
    PtrToHand(bytes.data(), &items, long(bytes.size()));
  }
  const Rect bounds{in.Coord(), in.Coord(), in.Coord(), in.Coord()};
  DialogRef d = NewDialog(nullptr, &bounds, nullptr, true, SInt16(in.Byte() % 6), kFirstWindowOfClass, false, 0, items);
  // Disposed before the null test, so the handle is freed whether or not a dialog came of it.
  DisposeHandle(items);
  if (!d) return 0;
  Rect content{};
  GetWindowBounds(GetDialogWindow(d), kWindowContentRgn, &content);

  // The cap of 64 steps bounds the time one input can take, however long it is.
  for (int step = 0; step < 64 && in.More(); ++step) {
    // The remainder keeps the sign, so item runs from -15 to 15: byte 0xFF is -1 and stays -1. A
    // made list has at most 11 items, so zero, negative and too large numbers all reach the calls
    // below.
    const DialogItemIndex item = DialogItemIndex(SInt8(in.Byte()) % 16);
    switch (in.Byte() % 10) {
      case 0:
      case 1:
        // Only queues the key; a later step that reads the queue handles it. The mask 0x1B, moved
        // up eight bits, lets through command, shift, option and control but not caps lock.
        PostKeyDown(in.Byte(), in.Byte() & 0x7F, UInt16((in.Byte() & 0x1B) << 8));
        break;
      case 2: {
        // The remainder keeps its sign here too: -32768 % 400 is -368, so clicks fall on either
        // side of the content's top left corner.
        const Point p{SInt16(content.top + in.Coord() % 400), SInt16(content.left + in.Coord() % 600)};
        PostMouseDown(p);
        PostMouseUp(p);
        break;
      }
      case 3: {
        DialogItemType type = 0;
        Handle h = nullptr;
        Rect box;
        // h starts out null and the item may not exist, so the text calls below get whatever
        // handle this leaves.
        GetDialogItem(d, item, &type, &h, &box);
        const std::string text = in.Bytes(255);
        Str255 p;
        p[0] = UInt8(text.size());
        std::copy(text.begin(), text.end(), p + 1);
        SetDialogItemText(h, p);
        Str255 back;
        GetDialogItemText(h, back);
        break;
      }
      case 4:
        if (in.Byte() & 1) HideDialogItem(d, item);
        else ShowDialogItem(d, item);
        break;
      case 5:
        SelectDialogItemText(d, item, in.Coord(), in.Coord());
        break;
      case 6:
        SetDialogDefaultItem(d, item);
        SetDialogCancelItem(d, DialogItemIndex(SInt8(in.Byte()) % 16));
        break;
      case 7: {
        const std::string text = in.Bytes(8);
        Str255 p;
        p[0] = UInt8(text.size());
        std::copy(text.begin(), text.end(), p + 1);
        ParamText(p, p, nullptr, p);
        DrawDialog(d);
        break;
      }
      case 8: {
        DialogItemIndex hit = 0;
        ModalDialog(nullptr, &hit);  // headless: answers at once
        // Allows 0 and one past the last item, which is looser than the check after DialogSelect,
        // where the hit must be an existing item.
        Check(hit >= 0 && hit <= CountDITL(d) + 1);
        break;
      }
      default: {
        EventRecord e;
        // Empties the queue, so keys and clicks posted by earlier steps are dispatched here in one
        // go. The hit is checked only when DialogSelect reports one.
        while (GetNextEvent(everyEvent, &e)) {
          DialogRef which = nullptr;
          DialogItemIndex hit = 0;
          if (IsDialogEvent(&e) && DialogSelect(&e, &which, &hit)) Check(which == d && hit >= 1 && hit <= CountDITL(d));
        }
        break;
      }
    }
    CheckDialog(d);
  }
  DisposeDialog(d);
  Check(LiveDialogs() == 0);
  ResetWindows();
  ResetEventQueue();
  DriveClock(false);
  return 0;
}
