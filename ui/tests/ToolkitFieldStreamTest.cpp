// The fields and keystroke attachments built from layout data: what each
// class takes from its stream, and streams cut short, which give the class
// library's stream error and leave nothing attached.
#include <functional>
#include <memory>

#include "platform/events/EventModifiers.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/UReanimator.h"
#include "ui/ZClipFrameAttachment.h"
#include "ui/ZHexIntegerField.h"
#include "ui/ZHiddenKeyAttachment.h"
#include "ui/ZKeyFilters.h"
#include "ui/ZOSTypeField.h"
#include "ui/tests/ToolkitFieldTestSupport.h"

namespace {

using fieldtest::Bytes;
using fieldtest::FieldFixture;
using fieldtest::Text;

class ToolkitFieldStream : public FieldFixture {};

// The layout asks for settings that some classes override, such as 40 characters for the integer
// field and 200 for the four-character one. The checks show which values come from the stream and
// which the class imposes.
TEST_F(ToolkitFieldStream, LayoutsBuildEachField) {
  const std::vector<UInt8> layout = uitest::CompileResource(R"(
resource 'PPob' 1 {
  object 'tabg' { }
  begin
    object 'Zedt' { paneID 2 width 100 height 22 left 10 top 10 text "abc" maxChars 30 attributes 0x80
                    keyFilter 2 extra { hex "6368 6E67" } }
    object 'Zint' { paneID 3 width 100 height 22 left 10 top 40 text "12" maxChars 40 attributes 0
                    keyFilter 1 extra { hex "0000 0000  FFFF FFF6 0000 0064" } }
    object 'Zhex' { paneID 4 width 100 height 22 left 10 top 70 text "1F" maxChars 2 keyFilter 3
                    extra { hex "0000 0000  0000 0000 0000 0000" } }
    object 'ZOst' { paneID 5 width 100 height 22 left 10 top 100 text "TEXT" maxChars 200 attributes 0xC0
                    keyFilter 1 extra { hex "0000 0000" } }
  end
}
)",
                                                            FourCC("PPob"), 1);
  ASSERT_FALSE(layout.empty());
  UReanimator::ReadObjects(layout.data(), layout.size(), fTop, fCommander);

  auto* edit = dynamic_cast<ZEditField*>(fTop->FindPaneByID(2));
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->GetValueMessage(), FourCC("chng"));
  EXPECT_EQ(Text(edit), "abc");
  EXPECT_EQ(edit->GetKeyFilter(), &UKeyFilters::AlphaNumericField);
  // The layout's attributes 0x80 bring one clip frame attachment; the integer field below has
  // attributes 0 and gets none.
  ASSERT_EQ(edit->GetAttachments().size(), 1u);
  EXPECT_NE(dynamic_cast<ZClipFrameAttachment*>(edit->GetAttachments()[0]), nullptr);

  auto* integer = dynamic_cast<ZIntegerField*>(fTop->FindPaneByID(3));
  ASSERT_NE(integer, nullptr);
  EXPECT_EQ(integer->GetMinValue(), -10);
  EXPECT_EQ(integer->GetMaxValue(), 100);
  // The layout's 40 gives way to 11, the length of "-2147483648". In the same way the minimum of
  // -10 turns the plain integer filter asked for into the one that accepts a minus.
  EXPECT_EQ(integer->GetMaxChars(), 11);
  EXPECT_EQ(integer->GetKeyFilter(), &UKeyFilters::NegativeIntegerField);
  EXPECT_GE((**integer->GetTextHandle()).crOnly, 0);  // word wrap set
  EXPECT_EQ(integer->GetValue(), 12);
  EXPECT_TRUE(integer->GetAttachments().empty());

  auto* hex = dynamic_cast<ZHexIntegerField*>(fTop->FindPaneByID(4));
  ASSERT_NE(hex, nullptr);
  EXPECT_EQ(hex->GetKeyFilter(), &HexIntegerKeyFilter);
  // Eight digits are four bytes, whatever the layout's maxChars of 2 says, and validation
  // therefore pads "1F" to that width.
  EXPECT_EQ(hex->GetDigitCount(), 8);
  EXPECT_EQ(hex->GetMinValue(), INT32_MIN);
  EXPECT_EQ(hex->GetBackgroundColor().red, 0xDDDD);  // set when creation finished
  EXPECT_TRUE(hex->ValidateInput());
  EXPECT_EQ(Text(hex), "0000001F");

  auto* code = dynamic_cast<ZOSTypeField*>(fTop->FindPaneByID(5));
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(code->GetMaxChars(), 4);
  EXPECT_EQ(code->GetKeyFilter(), &UKeyFilters::PrintingCharField);
  EXPECT_LT((**code->GetTextHandle()).crOnly, 0);  // word wrap cleared
  EXPECT_EQ(UInt32(code->GetValue()), FourCC("TEXT"));
}

// A concrete keystroke attachment, to build the base from a stream.
class CountingKeystroke : public ZKeystrokeAttachment {
 public:
  using ZKeystrokeAttachment::ZKeystrokeAttachment;
  int matched = 0;

 protected:
  // Counts matches instead of acting on them, so the test can tell how many times the base class
  // accepted a key.
  void KeyMatched() override { ++matched; }
};

// Each stream is cut at every length from zero to one byte short, and each cut must throw eofErr
// and leave the host's attachments as they were. The whole stream must then build and be read
// exactly to its end.
TEST_F(ToolkitFieldStream, ShortStreamsThrowAndLeaveNothingBehind) {
  Bytes pane;
  pane.Pane(7, 80, 22, 10, 10);
  // Each call starts from a copy of the same pane data. The lambda returns Bytes by value, so the
  // chained reference is copied before the local b goes away.
  auto field = [&](UInt8 attributes) {
    Bytes b = pane;
    return b.EditField("12", 11, attributes, 1).U32(FourCC("chng"));
  };
  // The low byte of the modifiers is filled on purpose: the stream holds cmdKey | 0x00FF, and the
  // attachment must report cmdKey alone.
  const Bytes keystroke = Bytes().Attachment(msg_KeyPress, true, true).U8('k').U16(cmdKey | 0x00FF).U8(1);
  struct Case {
    const char* label;
    std::vector<UInt8> data;
    std::function<void(LStream*)> build;
  } cases[] = {
      {"Zedt", field(0x80).Data(), [](LStream* s) { delete new ZEditField(s); }},
      {"Zint", field(0).U32(UInt32(-5)).U32(5).Data(), [](LStream* s) { delete new ZIntegerField(s); }},
      {"Zhex", field(0x80).U32(0).U32(0).Data(), [](LStream* s) { delete new ZHexIntegerField(s); }},
      {"ZOst", field(0x40).Data(), [](LStream* s) { delete new ZOSTypeField(s); }},
      {"keystroke", keystroke.Data(), [](LStream* s) { new CountingKeystroke(s); }},
      {"hidden key", Bytes(keystroke).U32(FourCC("hide")).Data(), [](LStream* s) { new ZHiddenKeyAttachment(s); }},
  };
  LCommander host(nullptr);
  // This has to come before any attachment is built, because an attachment made from a stream adds
  // itself to the default attachable. That is why the keystroke cases do not delete what they
  // create, while the field cases do.
  LAttachable::SetDefaultAttachable(&host);
  for (const Case& c : cases) {
    // The count is taken anew for each case, since whole attachments from earlier cases stay on
    // the host.
    const size_t attached = host.GetAttachments().size();
    for (size_t n = 0; n < c.data.size(); ++n) {
      // Exactly n bytes on the heap, so that a read past them is caught.
      std::unique_ptr<UInt8[]> cut(new UInt8[n ? n : 1]);
      std::copy(c.data.begin(), c.data.begin() + n, cut.get());
      // The stream is told n, so for n = 0 it is empty although one byte was allocated.
      LDataStream stream(cut.get(), SInt32(n));
      try {
        c.build(&stream);
        ADD_FAILURE() << c.label << " built from " << n << " bytes";
      } catch (const ToolboxException& e) {
        EXPECT_EQ(e.GetErrorCode(), eofErr) << c.label << " " << n;
      }
      EXPECT_EQ(host.GetAttachments().size(), attached) << c.label << " " << n;
    }
    LDataStream whole(c.data.data(), SInt32(c.data.size()));
    EXPECT_NO_THROW(c.build(&whole)) << c.label;
    // A constructor that stopped short of the end or ran past it would put the next object in a
    // layout out of step.
    EXPECT_EQ(whole.GetMarker(), SInt32(c.data.size())) << c.label;
  }
  // The whole attachments are the host's, with their data.
  ASSERT_EQ(host.GetAttachments().size(), 2u);
  // The order follows the table: the keystroke case was built before the hidden key one.
  auto* keys = dynamic_cast<CountingKeystroke*>(host.GetAttachments()[0]);
  ASSERT_NE(keys, nullptr);
  EXPECT_EQ(keys->GetKeyChar(), 'k');
  EXPECT_EQ(keys->GetModifiers(), cmdKey);
  EXPECT_TRUE(keys->GetAlsoOnAutoKey());
  auto* hidden = dynamic_cast<ZHiddenKeyAttachment*>(host.GetAttachments()[1]);
  ASSERT_NE(hidden, nullptr);
  EXPECT_EQ(hidden->GetBroadcastMessage(), FourCC("hide"));
  // An auto-key event counts as a match only because the stream's last keystroke byte was 1.
  host.ProcessKeyPress(fieldtest::Key('k', cmdKey, 40, autoKey));
  EXPECT_EQ(keys->matched, 1);
  // The default points at the local host, so it is cleared before the host goes out of scope.
  LAttachable::SetDefaultAttachable(nullptr);
}

}  // namespace
