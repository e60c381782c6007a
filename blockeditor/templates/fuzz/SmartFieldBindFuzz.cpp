// Any field layout (format, kind, width, offset) over any buffer of 0 to
// 32768 bytes: the interpreter binds the field, the field commits its text
// unchanged and then any typed text, and the interpreter stores it, with
// the hex display and the full-Unicode store both ways and both volume
// encodings. Whatever the layout, no byte past the buffer size the
// interpreter holds is touched: guard bytes follow the buffer, and the
// sanitizers catch reads outside the allocation.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "blockeditor/templates/QXSmartField.h"
#include "blockeditor/templates/QXSmartFieldInterpreter.h"
#include "blockeditor/templates/QXTemplateControls.h"
#include "blockeditor/templates/fuzz/FuzzSession.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/core/LWindow.h"

namespace {

constexpr size_t kGuard = 64;
constexpr UInt8 kGuardByte = 0xA5;

const char kWindow[] = R"(
resource 'WIND' 700 { bounds { 40, 16, 720, 1000 } procID 5 visible true goAway false refCon 0 title "Fields" }
resource 'PPob' 700 { object 'wind' { windID 700 layer 0 } }
)";

SPaneInfo FieldInfo(LView* window) {
  SPaneInfo info;
  info.left = 16;
  info.top = 16;
  info.width = 320;
  info.height = 16;
  info.superView = window;
  return info;
}

bool GuardIntact(const std::vector<UInt8>& bytes, size_t size) {
  return std::all_of(bytes.begin() + long(size), bytes.end(), [](UInt8 b) { return b == kGuardByte; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzsession::Session session({}, {}, kWindow);
  static LWindow* window = LWindow::CreateWindow(700, session.commander);
  if (window == nullptr) std::abort();
  if (size < 10) return 0;
  const UInt8 format = data[0] & 3, kind = data[1] & 3;
  const UInt16 width = UInt16(data[2] << 8 | data[3]);
  const UInt16 offset = UInt16(data[4] << 8 | data[5]);
  const UInt8 flags = data[6];
  const size_t bufferSize = size_t(data[7] << 8 | data[8]) % 32769;
  const size_t textLength = std::min<size_t>(data[9], size - 10);
  const uint8_t* text = data + 10;
  const uint8_t* fill = text + textLength;
  const size_t fillLength = size - 10 - textLength;

  std::vector<UInt8> bytes(bufferSize + kGuard, kGuardByte);
  for (size_t i = 0; i < bufferSize; ++i) bytes[i] = fillLength > 0 ? fill[i % fillLength] : UInt8(i);
  QXSmartFieldInterpreter interpreter;
  interpreter.SetBufferSize(UInt32(bufferSize));
  interpreter.SetHexDisplay((flags & 1) != 0);
  const TextEncoding encoding = (flags & 4) != 0 ? 1 : 0;
  try {
    std::unique_ptr<QXSmartField> field(new QXSmartField(FieldInfo(window), reinterpret_cast<ConstStringPtr>("\0"), 0,
                                                         window, 0, format, kind, width, offset));
    field->FinishCreate();
    field->SetStoreFullUnicode((flags & 2) != 0);
    interpreter.BindSmartField(field.get(), bytes.data(), encoding);
    field->CommitText();
    interpreter.StoreSmartField(field.get(), bytes.data(), encoding);
    if (!GuardIntact(bytes, bufferSize)) std::abort();
    field->SetText(reinterpret_cast<const char*>(text), SInt32(textLength));
    field->CommitText();
    interpreter.StoreSmartField(field.get(), bytes.data(), encoding);
    if (!GuardIntact(bytes, bufferSize)) std::abort();
  } catch (const ToolboxException&) {
  }

  // A Unicode name at the same place, cut to the same width.
  try {
    std::unique_ptr<QXMLTENameField> name(new QXMLTENameField(FieldInfo(window), window, width, offset));
    name->FinishCreate();
    interpreter.BindNameField(name.get(), bytes.data());
    name->CommitName();
    interpreter.StoreNameField(name.get(), bytes.data());
    if (!GuardIntact(bytes, bufferSize)) std::abort();
  } catch (const ToolboxException&) {
  }
  return 0;
}
