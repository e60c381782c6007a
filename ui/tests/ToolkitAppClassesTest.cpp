// The registration every program makes: the class library's and the
// suite's IDs in their order, registering twice, the per-program classes,
// and layouts naming what is not registered.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/Appearance.h"
#include "platform/ui/core/LView.h"
#include "platform/ui/core/UReanimator.h"
#include "platform/ui/core/URegistrar.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "ui/Z3DDividerLine.h"
#include "ui/ZAppClasses.h"
#include "ui/ZClipFrameAttachment.h"
#include "ui/ZDialogPage.h"
#include "ui/ZExpandPanel.h"
#include "platform/ui/core/LWindow.h"
#include "ui/ZCaptions.h"
#include "ui/ZDialogBox.h"
#include "ui/ZExpandableWindow.h"
#include "ui/ZWindow.h"
#include "ui/ZWindowMenu.h"
#include "ui/ZIconRefBevelButton.h"
#include "ui/ZIntegerStaticText.h"
#include "ui/ZNewIconRefPane.h"
#include "ui/ZPathPane.h"
#include "ui/ZSortDirectionButton.h"
#include "ui/ZStaticText.h"
#include "ui/ZStaticTextAdjustingView.h"

namespace {

// Packs each name with its first character in the highest byte, so "Zwnd" becomes 0x5A776E64. The
// casts to UInt8 keep a character above 0x7F from being sign-extended over the other bytes. Names
// need at least four characters; anything beyond the fourth is ignored.
std::vector<ClassIDT> IDs(std::initializer_list<const char*> names) {
  std::vector<ClassIDT> ids;
  for (const char* n : names) ids.push_back(static_cast<ClassIDT>((UInt8(n[0]) << 24) | (UInt8(n[1]) << 16) | (UInt8(n[2]) << 8) | UInt8(n[3])));
  return ids;
}

// Fixing the pane ID at 9 gives each instantiation the plain signature bool (*)(LView*), so it
// fits the table of layouts below without a lambda. A missing pane gives false, because casting a
// null pointer yields null.
template <class T>
bool Is9(LView* top) {
  return dynamic_cast<T*>(top->FindPaneByID(9)) != nullptr;
}

// The class table is shared by the whole process and not held by the fixture, so each test
// disposes of it before registering what it needs.
class ToolkitAppClasses : public ::testing::Test {
 protected:
  uitest::Session fSession;

  // A new parent for each layout keeps panes of an earlier build out of the lookup, which lets
  // many layouts use the same pane ID.
  std::unique_ptr<LView> Top() {
    SPaneInfo info;
    info.width = 400;
    info.height = 400;
    return std::make_unique<LView>(info, SViewInfo{});
  }

  // Builds `rez`'s 'PPob' 1 under a fresh view; answers the error code
  // (0 when it built).
  SInt32 Build(const std::string& rez, LView* top) {
    // An empty result means that the layout text itself did not compile, which is reported apart
    // from a build error. Only ToolboxException is turned into a code; any other exception escapes
    // and fails the test.
    const std::vector<UInt8> data = uitest::CompileResource(rez, FourCC("PPob"), 1);
    EXPECT_FALSE(data.empty());
    try {
      UReanimator::ReadObjects(data.data(), data.size(), top, nullptr);
    } catch (const ToolboxException& e) {
      return e.GetErrorCode();
    }
    return 0;
  }
};

TEST_F(ToolkitAppClasses, RegistersBothListsInOrder) {
  EXPECT_EQ(AppLibraryClassIDs(), IDs({"butn", "edit", "icnp", "offv", "pane", "pict", "plac", "prnt", "sclv", "txtv",
                                       "view", "mpvw", "rgpv", "tabg", "radg", "wtha", "ksca", "cers", "cena"}));
  // The order matters here as well as the content, since the end of the class table is compared
  // with this list further down.
  const std::vector<ClassIDT> suite = IDs({"Zwnd", "ZXwn", "ZExP", "Zdlg", "PgDl", "DlPg", "DPgA", "Zstx", "Zist", "Istt",
                                     "RsCp", "TxAV", "Zedt", "Zint", "Zhex", "ZOst", "zmlt", "PthP", "IcRP", "HlpB",
                                     "SrtD", "IrBB", "Zfbd", "HVSp", "VVSp", "WMnu", "Zclp", "ZDsM", "ZCtM", "BkAt"});
  EXPECT_EQ(AppSuiteClassIDs(), suite);

  // Both the table and the appearance client are cleared first, so that what is found afterwards
  // can only come from RegisterAppClasses.
  URegistrar::DisposeClassTable();
  UnregisterAppearanceClient();
  RegisterAppClasses();
  EXPECT_TRUE(IsRegisteredAppearanceClient());
  // Standard controls and their implementations come first.
  const std::vector<ClassIDT> registered = URegistrar::RegisteredClasses();
  ASSERT_FALSE(registered.empty());
  EXPECT_EQ(registered.front(), FourCC("sctl"));
  // Implementations are looked up apart from classes: an ID can have a creator in one lookup and
  // none in the other, as the last two checks of this test show.
  EXPECT_NE(URegistrar::FindImpCreator(FourCC("ibbt")), nullptr);
  // Only presence is checked for the library's IDs; their places in the table are left open.
  for (ClassIDT id : AppLibraryClassIDs()) EXPECT_NE(URegistrar::FindClassCreator(id), nullptr);
  // The suite's classes are new to the table: they close it, in order.
  std::vector<ClassIDT> suiteClasses;
  // One ID in the suite's list belongs to an implementation and never enters the class table, so
  // it is left out before the order is compared.
  for (ClassIDT id : AppSuiteClassIDs())
    if (id != kZAMStaticTextImpID) suiteClasses.push_back(id);
  // Guards the next step: with fewer registered classes than expected, subtracting from end()
  // would reach before the start of the vector.
  ASSERT_GE(registered.size(), suiteClasses.size());
  EXPECT_EQ(std::vector<ClassIDT>(registered.end() - suiteClasses.size(), registered.end()), suiteClasses);
  EXPECT_NE(URegistrar::FindImpCreator(kZAMStaticTextImpID), nullptr);
  EXPECT_EQ(URegistrar::FindClassCreator(kZAMStaticTextImpID), nullptr);
}

TEST_F(ToolkitAppClasses, RegisteringAgainReplacesWithoutGrowing) {
  URegistrar::DisposeClassTable();
  RegisterAppClasses();
  const std::vector<ClassIDT> once = URegistrar::RegisteredClasses();
  // The real creator is noted before a dummy one overwrites it, so the last check can tell whether
  // the second registration put it back. The lambda captures nothing and so converts to a plain
  // function pointer; no layout is built here, so it is never called.
  const ClassCreatorFunc window = URegistrar::FindClassCreator(FourCC("Zwnd"));
  URegistrar::RegisterClass(FourCC("Zwnd"), [](LStream*) { return SReanimated{}; });
  RegisterAppClasses();
  // Equal lists mean that both the count and the order held: a repeated ID is replaced in its
  // place and neither appended nor moved.
  EXPECT_EQ(URegistrar::RegisteredClasses(), once);
  // The stand-in creator is gone.
  EXPECT_EQ(URegistrar::FindClassCreator(FourCC("Zwnd")), window);
}

TEST_F(ToolkitAppClasses, ProgramClassesOnlyWhereRegistered) {
  struct Case {
    SuiteProgram program;
    bool divider, disclosure, resizer;
  };
  const Case cases[] = {
      {SuiteProgram::kBlockEditor, true, false, false},
      {SuiteProgram::kRecovery, false, true, false},
      {SuiteProgram::kWipe, false, true, true},
  };
  for (const Case& c : cases) {
    // Without a new table the passes would add up: the divider registered for the block editor
    // would still be found in the recovery pass, which expects none.
    URegistrar::DisposeClassTable();
    RegisterAppClasses();
    // The common registration must not bring in any of the three, otherwise the checks after
    // RegisterProgramClasses would prove nothing about the program.
    for (ClassIDT id : IDs({"Dvdr", "NDTr", "Zstr"})) EXPECT_EQ(URegistrar::FindClassCreator(id), nullptr);
    RegisterProgramClasses(c.program);
    EXPECT_EQ(URegistrar::FindClassCreator(FourCC("Dvdr")) != nullptr, c.divider);
    EXPECT_EQ(URegistrar::FindClassCreator(FourCC("NDTr")) != nullptr, c.disclosure);
    // The disclosure control needs a class and an implementation, so both lookups have to agree
    // with the same flag.
    EXPECT_EQ(URegistrar::FindImpCreator(FourCC("iNDT")) != nullptr, c.disclosure);
    EXPECT_EQ(URegistrar::FindClassCreator(FourCC("Zstr")) != nullptr, c.resizer);
  }
}

TEST_F(ToolkitAppClasses, LayoutsBuildRegisteredClassesAndRefuseOthers) {
  URegistrar::DisposeClassTable();
  RegisterAppClasses();
  struct Case {
    const char* rez;
    SInt32 error;
    // Runs after failed builds too. For those it checks that the parent is empty, even where a
    // valid outer view held the unknown class: a refused layout leaves no half-built panes behind.
    bool (*built)(LView* top);
  };
  const Case cases[] = {
      {"resource 'PPob' 1 { object 'DlPg' { paneID 2 width 40 height 40 } }", 0,
       [](LView* top) { return dynamic_cast<ZDialogPage*>(top->FindPaneByID(2)) != nullptr; }},
      {"resource 'PPob' 1 { object 'ZExP' { paneID 3 width 40 height 40 extra { hex \"01 0002 0003 00 0000 0000\" } } }",
       0, [](LView* top) { return dynamic_cast<ZExpandPanel*>(top->FindPaneByID(3)) != nullptr; }},
      {"resource 'PPob' 1 { object 'view' { paneID 4 width 40 height 40 } begin "
       "object 'Zclp' { extra { hex \"FFFF 0000 FFFF 01\" } } end }",
       0,
       [](LView* top) {
         // An attachment is not a pane and cannot be found by ID, so it is reached through the
         // view that holds it.
         LPane* view = top->FindPaneByID(4);
         return view != nullptr && view->GetAttachments().size() == 1 &&
                dynamic_cast<ZClipFrameAttachment*>(view->GetAttachments()[0]) != nullptr;
       }},
      {"resource 'PPob' 1 { object 'Zstx' { paneID 9 width 120 height 16 text \"t\" extra { int8 0 } } }", 0,
       &Is9<ZStaticText>},
      {"resource 'PPob' 1 { object 'Istt' { paneID 9 width 120 height 16 extra { int8 0 int32 5 int8 0 } } }", 0,
       &Is9<ZIntegerStaticText>},
      {"resource 'PPob' 1 { object 'RsCp' base 'pane' { paneID 9 width 20 height 16 extra { hex \"0000 01 41 01\" } } }",
       0, &Is9<ZResizingCaption>},
      {"resource 'PPob' 1 { object 'TxAV' { paneID 9 width 20 height 16 extra { int32 12 int32 10 int32 11 } } }", 0,
       &Is9<ZStaticTextAdjustingView>},
      {"resource 'PPob' 1 { object 'PthP' base 'pane' { paneID 9 width 200 height 16 extra { hex \"0082 01\" } } }",
       0, &Is9<ZPathPane>},
      {"resource 'PPob' 1 { object 'IcRP' { paneID 9 width 32 height 32 "
       "extra { ostype 'hdsk' ostype 'macs' int16 5 int16 0 } } }",
       0, &Is9<ZNewIconRefPane>},
      {"resource 'PPob' 1 { object 'SrtD' { paneID 9 width 20 height 20 valueMessage 9 extra { int8 1 } } }", 0,
       &Is9<ZSortDirectionButton>},
      {"resource 'PPob' 1 { object 'IrBB' { paneID 9 width 40 height 40 extra { ostype 'help' ostype 'macs' } } }", 0,
       &Is9<ZIconRefBevelButton>},
      // Only the block editor registers the divider line.
      {"resource 'PPob' 1 { object 'Dvdr' { paneID 5 width 40 height 2 } }", kErrUnknownClassID,
       [](LView* top) { return top->GetSubPanes().empty(); }},
      {"resource 'PPob' 1 { object 'view' { paneID 6 width 40 height 40 } begin "
       "object 'Nope' base 'pane' { paneID 7 width 8 height 8 } end }",
       kErrUnknownClassID, [](LView* top) { return top->GetSubPanes().empty(); }},
  };
  // The error code is compared before the panes are examined, and both are EXPECT checks, so one
  // bad layout does not hide the results of those after it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rez);
    std::unique_ptr<LView> top = Top();
    EXPECT_EQ(Build(c.rez, top.get()), c.error);
    EXPECT_TRUE(c.built(top.get()));
  }
  // The block editor's registration lets the same layout build.
  RegisterProgramClasses(SuiteProgram::kBlockEditor);
  // The divider now uses pane ID 9 in place of 5 so that Is9 can check it; the class is the one
  // refused above, and only the registration has changed.
  std::unique_ptr<LView> top = Top();
  EXPECT_EQ(Build("resource 'PPob' 1 { object 'Dvdr' { paneID 9 width 40 height 2 } }", top.get()), 0);
  EXPECT_TRUE(Is9<Z3DDividerLine>(top.get()));
}

TEST_F(ToolkitAppClasses, WindowsBuildByTheirIDs) {
  // The three layouts share window resource 128 and differ in their class and extra data. In
  // layout 2 the first int32 is 1, and that is the default button ID the dialog must report.
  fSession.UseResources(R"(
resource 'WIND' 128 { bounds { 40, 20, 240, 320 } procID 8 visible true goAway true refCon 0 title "Doc" }
resource 'PPob' 1 { object 'Zwnd' { windID 128 extra { hex "0000" } } begin object 'WMnu' { message -2 extra { hex "01" } } end }
resource 'PPob' 2 { object 'Zdlg' { windID 128 extra { int8 0 int8 0 int32 1 int32 2 } } }
resource 'PPob' 3 { object 'ZXwn' base 'wind' { windID 128 extra { hex "0000 0000 0002 0000 0006 00" } } }
)");
  URegistrar::DisposeClassTable();
  RegisterAppClasses();
  // The commander above the windows is declared outside the loop, so it outlives each of them.
  LCommander super;
  struct Case {
    ResIDT layout;
    bool (*built)(LWindow* w);
  };
  const Case cases[] = {
      {1,
       [](LWindow* w) {
         // The menu attachment stands at the top level of the window's layout, so it belongs to
         // the window itself and must be its single attachment.
         return dynamic_cast<ZWindow*>(w) != nullptr && w->GetAttachments().size() == 1 &&
                dynamic_cast<ZWindowMenuAttachment*>(w->GetAttachments()[0]) != nullptr;
       }},
      {2,
       [](LWindow* w) {
         auto* dialog = dynamic_cast<ZDialogBox*>(w);
         return dialog != nullptr && dialog->GetDefaultButtonID() == 1;
       }},
      {3, [](LWindow* w) { return dynamic_cast<ZExpandableWindow*>(w) != nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    LWindow* w = LWindow::CreateWindow(c.layout, &super);
    // Stops the test if no window was made. The check after it only records a failure, so the
    // delete is still reached and one window is gone before the next is built.
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(c.built(w));
    delete w;
  }
}

}  // namespace
