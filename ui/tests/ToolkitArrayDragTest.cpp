// The array drag: one drag item per array entry, as a receiver sees them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/events/EventQueue.h"
#include "platform/ui/core/Drag.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "ui/ZArrayDragTask.h"

namespace {

constexpr FlavorType kFlavor = 'Blok';

// Filled by Receive while the drop is in progress. The drag is disposed together with the task, so
// afterwards the kept reference just shows that a drop came and that the drag is gone.
struct Received {
  DragRef drag = nullptr;
  std::vector<std::string> items;  // "reference:flags:bytes"
  Rect firstBounds{0, 0, 0, 0};
};

// Items are numbered from 1, but the calls for bounds, sizes, data and flags take an item's
// reference, so each number is turned into its reference first.
OSErr Receive(WindowRef, void* refCon, DragRef drag) {
  auto* r = static_cast<Received*>(refCon);
  r->drag = drag;
  UInt16 count = 0;
  CountDragItems(drag, &count);
  for (UInt16 i = 1; i <= count; ++i) {
    DragItemRef ref = 0;
    GetDragItemReferenceNumber(drag, i, &ref);
    if (i == 1) GetDragItemBounds(drag, ref, &r->firstBounds);
    // The size is asked first so that the buffer fits the data. The string carries its own length,
    // so a zero byte inside an entry is kept.
    Size size = 0;
    GetFlavorDataSize(drag, ref, kFlavor, &size);
    std::string data(size_t(size), '\0');
    GetFlavorData(drag, ref, kFlavor, data.data(), &size, 0);
    FlavorFlags flags = 0;
    GetFlavorFlags(drag, ref, kFlavor, &flags);
    r->items.push_back(std::to_string(ref) + ":" + std::to_string(flags) + ":" + data);
  }
  return noErr;
}

class ToolkitArrayDragTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterWindowClasses();
    fSession.UseResources(R"(
resource 'WIND' 128 { bounds { 40, 20, 240, 320 } procID 8 visible true goAway true refCon 0 title "Browser" }
resource 'PPob' 200 { object 'wind' { windID 128 attributes 0x07000000 userCon 1 } }
)");
    fSession.MakeApplication();
    fWindow = LWindow::CreateWindow(200, fSession.GetApplication());
    fSession.RunUntilIdle();
    // With no window given, the handler serves the application's windows in general. It holds the
    // address of fReceived, which is why each case refills that member in place and TearDown
    // removes the handler.
    ASSERT_EQ(noErr, InstallReceiveHandler(Receive, nullptr, &fReceived));
  }
  void TearDown() override { RemoveReceiveHandler(Receive, nullptr); }

  // Drags across the window; answers the mouse-down that starts it.
  EventRecord StartDrag() {
    Rect bounds;
    fWindow->GetGlobalBounds(bounds);
    const Point from{SInt16(bounds.top + 20), SInt16(bounds.left + 20)};
    const Point to{SInt16(bounds.top + 90), SInt16(bounds.left + 150)};
    PostMouseDrag({from, Point{SInt16(from.v + 4), SInt16(from.h + 4)}, to});
    EventRecord down{};
    EXPECT_TRUE(GetNextEvent(mDownMask, &down));
    return down;
  }

  uitest::Session fSession;
  LWindow* fWindow = nullptr;
  Received fReceived;
};

// Item i, counted from 0, has the reference first + i * step: 100 and step 10 give 100 and 110.
// Flags are written in decimal, so 0x200 reads back as 512.
TEST_F(ToolkitArrayDragTest, EachEntryBecomesAnItemOfTheOneFlavour) {
  struct Case {
    const char* what;
    std::vector<std::string> entries;  // of 3 bytes each
    DragItemRef first;
    UInt32 step;
    FlavorFlags flags;
    std::vector<std::string> received;
  } cases[] = {
      {"three entries",
       {"abc", std::string("d\0f", 3), "ghi"},
       1,
       1,
       0,
       {"1:0:abc", std::string("2:0:d\0f", 7), "3:0:ghi"}},
      {"spaced references", {"abc", "xyz"}, 100, 10, 0x200, {"100:512:abc", "110:512:xyz"}},
      {"no entries", {}, 1, 1, 0, {}},
  };
  for (const Case& c : cases) {
    fReceived = Received{};
    LArray entries(3);
    // The array was made for 3-byte items, so 3 bytes are read from the pointer whatever they
    // hold, as in the entry with a zero in its middle.
    for (const std::string& e : c.entries) entries.AddItem(e.data());
    fWindow->FocusDraw();
    const Rect local{10, 10, 30, 60};
    // The task is an unnamed temporary: the whole drag runs in this statement, and the task is
    // destroyed at its end, before the checks below.
    ZArrayDragTask(StartDrag(), local, kFlavor, entries, c.flags, c.first, c.step);
    EXPECT_EQ(fReceived.items, c.received) << c.what;
    ASSERT_NE(fReceived.drag, nullptr) << c.what << ": the drop reached the window";
    UInt16 count = 0;
    EXPECT_EQ(CountDragItems(fReceived.drag, &count), badDragRefErr) << c.what << ": disposed with the task";
    // An empty array still gives a drop, but one without items, so there is no first outline to
    // compare.
    if (c.entries.empty()) continue;
    Rect bounds;
    fWindow->GetGlobalBounds(bounds);
    const Rect global{SInt16(bounds.top + 10), SInt16(bounds.left + 10), SInt16(bounds.top + 30),
                      SInt16(bounds.left + 60)};
    const Rect& got = fReceived.firstBounds;
    EXPECT_TRUE(got.top == global.top && got.left == global.left && got.bottom == global.bottom &&
                got.right == global.right)
        << c.what << ": the first item's outline, global";
  }
}

}  // namespace
