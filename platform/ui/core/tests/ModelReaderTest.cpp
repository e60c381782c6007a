// The object reader: layouts built whole and in place, 'dopl', 'RidL'
// links, panels from the resource chain, and every kind of bad input
// leaving nothing behind.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/resources/ResourceManager.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/core/LBroadcaster.h"
#include "platform/ui/core/LStandardAttachments.h"
#include "platform/ui/core/UReanimator.h"
#include "platform/ui/core/tests/ModelTestSupport.h"
#include "tests/fixtures/TestSupport.h"

namespace {

using namespace modeltest;

// A pane that is also a commander under the reader's default commander.
class Field : public LPane, public LCommander {
 public:
  // Takes its commander from the default in force during construction, so the reader has to set
  // that default before it calls the constructor.
  explicit Field(LStream* stream) : LPane(stream), LCommander(GetDefaultCommander()) {}
};

// Being both a pane and a broadcaster, it can be found by pane ID and then cast across to
// LBroadcaster, which linking by ID needs.
class BroadcastButton : public LPane, public LBroadcaster {
 public:
  explicit BroadcastButton(LStream* stream) : LPane(stream) {}
};

class Special : public LPane {
 public:
  explicit Special(LStream* stream) : LPane(stream) { Log().push_back("special"); }
};

class Thrower : public LPane {
 public:
  explicit Thrower(LStream* stream) : LPane(stream) {}
  // Fails late, after the objects have been constructed and joined into a tree, so the reader has
  // a complete tree to take down.
  void FinishCreateSelf() override { throw ToolboxException(-1234); }
};

class ModelReader : public TopViewTest {
 protected:
  // The order matters: the standard classes are registered first so that the spies take over
  // 'pane' and 'view'. Layouts then log as they are finished.
  void SetUp() override {
    TopViewTest::SetUp();
    RegisterModelClasses();
    // Later registrations replace earlier ones.
    URegistrar::RegisterClass<SpyPane>(FourCC("pane"));
    URegistrar::RegisterClass<SpyView>(FourCC("view"));
    URegistrar::RegisterClass<Field>(FourCC("Fild"));
    URegistrar::RegisterClass<BroadcastButton>(FourCC("Btn "));
    URegistrar::RegisterClass<Thrower>(FourCC("Thrw"));
  }
  // The target is cleared before fCommander goes, so that it can't be left pointing at a deleted
  // commander. The base class takes down its own part last.
  void TearDown() override {
    LCommander::SwitchTarget(nullptr);
    delete fCommander;
    TopViewTest::TearDown();
  }
  LCommander* fCommander = new LCommander;
};

// Frames in the layout are relative to the enclosing view's image. View 10 sits at 8,16 and is
// scrolled down by 32, so pane 11 lands at 8 + 16 = 24 and 16 + 48 - 32 = 32. View 12 lands at
// 28,24, and pane 13 inside it at 28 + 4 = 32 and 24 + 8 = 32.
TEST_F(ModelReader, ANestedLayoutIsBuiltWithEveryFrameInPlace) {
  const auto bytes = Compile(R"(resource 'PPob' 1 {
    object 'view' { paneID 10 width 200 height 100 left 8 top 16 imageWidth 400 imageHeight 300 scrollPosV 32 }
    begin
      object 'pane' { paneID 11 width 40 height 16 left 16 top 48 }
      object 'view' { paneID 12 width 100 height 50 left 20 top 40 imageWidth 100 imageHeight 50 }
      begin
        object 'pane' { paneID 13 width 20 height 10 left 4 top 8 }
        begin
          object 'cers' { message 811 backColor { 0, 0, 0xFFFF } }
        end
        object 'Fild' base 'pane' { paneID 15 width 20 height 10 left 40 top 8 }
      end
      object 'tabg' { }
      object 'Fild' base 'pane' { paneID 14 width 30 height 20 left 100 top 60 visible false }
    end
  })");
  const SReanimated built = UReanimator::ReadObjects(bytes.data(), bytes.size(), fTop, fCommander);
  ASSERT_NE(built.view, nullptr);
  EXPECT_EQ(built.view->GetPaneID(), 10);
  struct Want {
    PaneIDT id;
    const char* frame;
  } wants[] = {{10, "8,16,208,116"}, {11, "24,32,64,48"}, {12, "28,24,128,74"},
               {13, "32,32,52,42"}, {15, "68,32,88,42"}, {14, "108,44,138,64"}};
  for (const Want& w : wants) EXPECT_EQ(R(PortFrame(w.id)), w.frame) << w.id;
  EXPECT_EQ(fTop->FindPaneByID(16), nullptr);
  EXPECT_FALSE(fTop->FindPaneByID(14)->IsVisible());
  // Subpanes finish first, then their view, once the whole tree exists.
  EXPECT_EQ(Log(), (std::vector<std::string>{"finish:11", "finish:13", "finish:12", "finish:10"}));
  // The attachment went to its host; field 15 to the commander given,
  // field 14 to the tab group made before it.
  ASSERT_EQ(fTop->FindPaneByID(13)->GetAttachments().size(), 1u);
  // An object in a pane's group that is an attachment, not a pane, joins the host's attachment
  // list and takes no place among the subpanes.
  EXPECT_NE(dynamic_cast<LColorEraseAttachment*>(fTop->FindPaneByID(13)->GetAttachments()[0]), nullptr);
  auto* f14 = dynamic_cast<Field*>(fTop->FindPaneByID(14));
  auto* f15 = dynamic_cast<Field*>(fTop->FindPaneByID(15));
  ASSERT_TRUE(f14 && f15);
  EXPECT_EQ(f15->GetSuperCommander(), fCommander);
  EXPECT_NE(dynamic_cast<LTabGroup*>(f14->GetSuperCommander()), nullptr);
  // The tab group itself hangs under the commander passed in, so the chain from field 14 is field,
  // tab group, fCommander. Field 15 was read before the group and skips that link.
  EXPECT_EQ(f14->GetSuperCommander()->GetSuperCommander(), fCommander);
  // The reader's defaults are as they were.
  EXPECT_EQ(LPane::GetDefaultView(), nullptr);
  EXPECT_EQ(LCommander::GetDefaultCommander(), nullptr);
}

TEST_F(ModelReader, DoplBuildsTheNamedClassWhenRegisteredElseTheObjectsOwn) {
  const auto bytes = Compile("resource 'PPob' 1 { dopl 'Spcl' object 'pane' { paneID 7 width 8 height 8 } }");
  // The unregistered round has to come first, since nothing takes the registration back between
  // rounds.
  for (bool registered : {false, true}) {
    if (registered) URegistrar::RegisterClass<Special>(FourCC("Spcl"));
    Log().clear();
    const SReanimated built = UReanimator::ReadObjects(bytes.data(), bytes.size(), fTop, nullptr);
    ASSERT_NE(built.pane, nullptr);
    EXPECT_EQ(dynamic_cast<Special*>(built.pane) != nullptr, registered);
    // Counts only the entry from Special's constructor, because the spy pane built in the first
    // round writes entries of its own.
    EXPECT_EQ(std::count(Log().begin(), Log().end(), "special"), registered ? 1 : 0);
    // Removes the pane from fTop so that the second round doesn't add another pane with ID 7.
    delete built.pane;
  }
}

// Sees the raw layout it is read from (its size and its first byte).
class LayoutPeeker : public LPane {
 public:
  // Asks for the layout while the reader is still constructing this object, the time when
  // CurrentLayout has something to return. The byte logged is the one at index 1.
  explicit LayoutPeeker(LStream* stream) : LPane(stream) {
    size_t size = 0;
    const UInt8* layout = UReanimator::CurrentLayout(size);
    Log().push_back(std::to_string(size) + ":" + (layout ? std::to_string(layout[1]) : "none"));
  }
};

TEST_F(ModelReader, ConstructorsSeeTheRawLayoutOfTheInnermostRead) {
  URegistrar::RegisterClass<LayoutPeeker>(FourCC("Peek"));
  const auto bytes = Compile("resource 'PPob' 1 { object 'Peek' base 'pane' { paneID 7 width 8 height 8 } }");
  Log().clear();
  const SReanimated built = UReanimator::ReadObjects(bytes.data(), bytes.size(), fTop, nullptr);
  ASSERT_NE(built.pane, nullptr);
  delete built.pane;
  // A layout opens with the bytes 0 and 2, so index 1 gives 2. The size is that of the whole
  // layout, not of this object's data.
  EXPECT_EQ(Log(), std::vector<std::string>{std::to_string(bytes.size()) + ":2"});
  // Starts at 1 so that the zero checked below must have been written by the call.
  size_t size = 1;
  EXPECT_EQ(UReanimator::CurrentLayout(size), nullptr);
  EXPECT_EQ(size, 0u);
}

TEST_F(ModelReader, RidLLinksTheListenerToTheBroadcastersItLists) {
  const auto layout = Compile(R"(resource 'PPob' 1 {
    object 'Btn ' base 'pane' { paneID 21 width 8 height 8 }
    object 'Btn ' base 'pane' { paneID 22 width 8 height 8 }
    object 'pane' { paneID 23 width 8 height 8 }
  })");
  UReanimator::ReadObjects(layout.data(), layout.size(), fTop, nullptr);
  class Ear : public LListener {
   public:
    void ListenToMessage(MessageT message, void*) override { heard.push_back(message); }
    std::vector<MessageT> heard;
  } ear;
  const auto ridl = Compile("resource 'RidL' 1 { 21, 22, 23, 99 }", FourCC("RidL"));
  // Of the four IDs only 21 and 22 count: pane 23 isn't a broadcaster and there is no pane 99.
  // Both are passed over without an error.
  EXPECT_EQ(UReanimator::LinkListenerToBroadcasters(&ear, fTop, ridl.data(), ridl.size()), 2);
  dynamic_cast<LBroadcaster*>(fTop->FindPaneByID(22))->BroadcastMessage(5);
  EXPECT_EQ(ear.heard, std::vector<MessageT>{5});
  // A 16-bit count of 3 followed by a single 32-bit ID, 21. The count must be checked against the
  // bytes left before the IDs are read.
  const UInt8 overlong[] = {0, 3, 0, 0, 0, 21};
  try {
    UReanimator::LinkListenerToBroadcasters(&ear, fTop, overlong, sizeof overlong);
    ADD_FAILURE() << "a count past the data was taken";
  } catch (const ToolboxException& e) {
    EXPECT_EQ(e.GetErrorCode(), badExtResource);
  }
}

// Opening the file puts its resources on the chain, which lets ReadObjects and the panel view look
// layouts up by ID. Panel numbers start at 1, so with panels 2 and 3 the initial panel 1 is layout
// 2, and only that one is built at first.
TEST_F(ModelReader, PanelsComeFromTheResourceChainWhenShown) {
  RezCompiler rez;
  rez.AddSource("panels.r", R"(
    resource 'PPob' 1 { object 'mpvw' { paneID 30 width 100 height 60 switchMessage 500 initialPanel 1 panels { 2, 3 } } }
    resource 'PPob' 2 { object 'view' { paneID 31 width 100 height 60 } }
    resource 'PPob' 3 { object 'view' { paneID 32 width 100 height 60 } begin object 'pane' { paneID 33 width 8 height 8 } object 'Fild' base 'pane' { paneID 34 width 8 height 8 } end }
    resource 'PPob' 5 { object 'mpvw' { paneID 40 width 10 height 10 initialPanel 1 panels { 5 } } }
  )");
  std::vector<uint8_t> fork;
  ASSERT_EQ(rez.BuildFork(&fork), noErr);
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "panels.rsrc", fork);
  const SInt16 ref = OpenResFileAtPath((dir / "panels.rsrc").c_str(), kResFileDataFork, fsRdPerm);
  ASSERT_GT(ref, 0);
  auto* multi = dynamic_cast<LMultiPanelView*>(UReanimator::ReadObjects(1, fTop, fCommander).pane);
  ASSERT_NE(multi, nullptr);
  EXPECT_NE(fTop->FindPaneByID(31), nullptr);
  EXPECT_EQ(fTop->FindPaneByID(32), nullptr);  // built when first shown
  LBroadcaster popup;
  popup.AddListener(multi);
  SInt32 panel = 2;
  // The panel number travels as a pointer to an SInt32 along with the view's switch message, 500.
  // Panel 2 is layout 3, which gets built during this call.
  popup.BroadcastMessage(500, &panel);
  EXPECT_EQ(multi->GetCurrentIndex(), 2);
  EXPECT_TRUE(fTop->FindPaneByID(33)->IsVisible());
  // Built long after the read, under the commander the view was made with.
  EXPECT_EQ(dynamic_cast<Field*>(fTop->FindPaneByID(34))->GetSuperCommander(), fCommander);
  // The panel switched away from is hidden but still exists, so its pane can still be found.
  EXPECT_FALSE(fTop->FindPaneByID(31)->IsVisible());
  EXPECT_THROW(UReanimator::ReadObjects(4, fTop, nullptr), ToolboxException);
  // A panel that is its own panel view ends at the nesting limit.
  const size_t before = fTop->GetSubPanes().size();
  try {
    UReanimator::ReadObjects(5, fTop, nullptr);
    ADD_FAILURE() << "a layout without end was built";
  } catch (const ToolboxException& e) {
    EXPECT_EQ(e.GetErrorCode(), badExtResource);
  }
  EXPECT_EQ(fTop->GetSubPanes().size(), before);
  CloseResFile(ref);
}

// Stream bytes by hand.
struct Bytes {
  // Begins with the two bytes that open a layout. Code building only a piece to be placed inside
  // another stream clears them first, or they would end up in the middle.
  std::vector<UInt8> v{0, 2};
  // High byte first, as the reader expects: 0x0102 becomes 01 02. Returning the object lets calls
  // be chained.
  Bytes& U16(UInt16 n) {
    v.push_back(UInt8(n >> 8));
    v.push_back(UInt8(n));
    return *this;
  }
  Bytes& U32(UInt32 n) { return U16(UInt16(n >> 16)).U16(UInt16(n)); }
  // The array of five is four characters and the closing zero, so a tag of another length doesn't
  // compile.
  Bytes& Tag(const char (&t)[5]) { return U32(FourCC(t)); }
  // The length counts the four bytes of the class ID as well as the data, so a pane's 30 bytes
  // give 34. A nonzero length argument is written as it stands, which is how the cases below
  // produce false lengths; 0 means work it out.
  Bytes& Object(const char (&cls)[5], const std::vector<UInt8>& data, UInt32 length = 0) {
    Tag("objd").U32(length ? length : UInt32(4 + data.size())).Tag(cls);
    v.insert(v.end(), data.begin(), data.end());
    return *this;
  }
};

// Makes 30 bytes: ID, two 16-bit sizes, six flag bytes and four 32-bit fields, the last being the
// superview. With -1 the pane goes into the view whose group it is read in, while another value
// names a superview by ID.
std::vector<UInt8> PaneData(PaneIDT id, SInt32 superView = -1) {
  Bytes b;
  b.v.clear();
  b.U32(UInt32(id)).U16(8).U16(8);
  for (int i = 0; i < 6; ++i) b.v.push_back(i < 2 ? 1 : 0);  // visible, enabled, four bindings
  b.U32(0).U32(0).U32(0).U32(UInt32(superView));
  return b.v;
}

// The pane's 30 bytes come first, then 25 more: image size, scroll position and scroll unit as six
// 32-bit numbers, and one flag byte, 55 in all.
std::vector<UInt8> ViewData(PaneIDT id, SInt32 superView = -1) {
  std::vector<UInt8> d = PaneData(id, superView);
  Bytes b;
  b.v.clear();
  b.U32(8).U32(8).U32(0).U32(0).U32(1).U32(1);
  b.v.push_back(0);
  d.insert(d.end(), b.v.begin(), b.v.end());
  return d;
}

TEST_F(ModelReader, BadInputThrowsAClearCodeAndLeavesNothingBuilt) {
  // 123 bytes long, so the case cut in half stops at 61, inside the view's data, which runs from
  // offset 14 to 69. This same stream is built in full at the end.
  const std::vector<UInt8> good =
      Bytes().Object("view", ViewData(10)).Tag("begs").Object("pane", PaneData(11)).Tag("ends").Tag("end.").v;
  std::vector<UInt8> deep = Bytes().Object("view", ViewData(1)).v;
  // Each round opens a group in the view before it and puts one new view there, giving 71 views
  // one inside another. The pieces are appended without the opening two bytes.
  for (int i = 0; i < 70; ++i) {
    Bytes level;
    level.v.clear();
    level.Tag("begs").Object("view", ViewData(100 + i));
    deep.insert(deep.end(), level.v.begin(), level.v.end());
  }
  // Structural errors give badExtResource, a class nobody registered gives kErrUnknownClassID, and
  // a superview ID missing from the layout gives paramErr. An exception thrown by an object itself
  // comes through with its own code, as the -1234 from Thrower does.
  struct Case {
    const char* what;
    std::vector<UInt8> bytes;
    SInt32 code;
  } cases[] = {
      {"cut short", std::vector<UInt8>(good.begin(), good.begin() + long(good.size() / 2)), badExtResource},
      {"empty", {}, badExtResource},
      {"length below the class's data", Bytes().Object("pane", std::vector<UInt8>(10)).Tag("end.").v,
       badExtResource},
      {"length past the end", Bytes().Object("pane", PaneData(1), 1000).Tag("end.").v, badExtResource},
      {"length below a class ID", Bytes().Object("pane", {}, 2).Tag("end.").v, badExtResource},
      {"unknown class", Bytes().Object("Zzzz", {1, 2}).Tag("end.").v, kErrUnknownClassID},
      {"a suite class reading past its data", Bytes().Object("Fild", {0, 0, 0, 1}).Tag("end.").v,
       badExtResource},
      {"'ends' without 'begs'", Bytes().Object("pane", PaneData(1)).Tag("ends").Tag("end.").v, badExtResource},
      {"a group never closed", Bytes().Object("view", ViewData(1)).Tag("begs").Tag("end.").v, badExtResource},
      {"nesting past the limit", Bytes{deep}.Tag("end.").v, badExtResource},
      {"no 'end.'", Bytes().Object("pane", PaneData(1)).v, badExtResource},
      {"bytes after 'end.'", Bytes().Object("pane", PaneData(1)).Tag("end.").U16(0).v, badExtResource},
      {"unknown tag", Bytes().Tag("what").Tag("end.").v, badExtResource},
      {"a second object nobody owns",
       Bytes().Object("pane", PaneData(1)).Object("pane", PaneData(2, 0)).Tag("end.").v, badExtResource},
      {"a superview that is not in the layout",
       Bytes().Object("view", ViewData(1)).Tag("begs").Object("pane", PaneData(2, 999)).Tag("ends").Tag("end.").v,
       paramErr},
      {"an unknown class deep in a built tree",
       Bytes().Object("view", ViewData(1)).Tag("begs").Object("pane", PaneData(2)).Object("Zzzz", {}).Tag("ends")
           .Tag("end.").v,
       kErrUnknownClassID},
      {"finish-create failing", Bytes().Object("view", ViewData(1)).Tag("begs").Object("Thrw", PaneData(2))
                                    .Tag("ends").Tag("end.").v,
       -1234},
  };
  // All rows share fTop and fCommander, so the checks after each one also make sure that the next
  // starts from nothing. The good stream has to wait until after the loop, because its view stays
  // in fTop.
  for (const Case& c : cases) {
    try {
      UReanimator::ReadObjects(c.bytes.data(), c.bytes.size(), fTop, fCommander);
      ADD_FAILURE() << c.what << ": no exception";
    } catch (const ToolboxException& e) {
      EXPECT_EQ(e.GetErrorCode(), c.code) << c.what << ": " << e.GetErrorString();
      EXPECT_FALSE(e.GetErrorString().empty()) << c.what;
    }
    EXPECT_TRUE(fTop->GetSubPanes().empty()) << c.what;
    // Commanders are checked apart from panes because a field joins the commander list by its
    // constructor, independently of the pane tree.
    EXPECT_TRUE(fCommander->GetSubCommanderList().empty()) << c.what;
    EXPECT_EQ(LPane::GetDefaultView(), nullptr) << c.what;
  }
  // And the good stream builds.
  EXPECT_NE(UReanimator::ReadObjects(good.data(), good.size(), fTop, fCommander).pane, nullptr);
}

}  // namespace
