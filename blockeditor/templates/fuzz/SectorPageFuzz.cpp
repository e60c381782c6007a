// Any scrap and any keys in the sector page's hex and character columns,
// over a block of 1 to 32768 bytes. The input is a list of steps: paste
// (the next bytes as the scrap's text), a key (character and modifiers),
// a selection, Select All, Clear, Copy, Undo and a reload of the block. Whatever they are, every change the
// owner is asked for lies inside the block, the block keeps its length,
// and each column's text keeps the length its byte count gives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "blockeditor/templates/HQXSectorPage.h"
#include "blockeditor/templates/fuzz/FuzzSession.h"
#include "platform/events/Events.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/core/Scrap.h"
#include "platform/ui/core/UModelTypes.h"

namespace {

class Owner : public HQXDataOwner {
 public:
  explicit Owner(size_t size) : bytes(size) {}
  UInt8* GetBuffer() override { return bytes.data(); }
  UInt32 GetBufferSize() const override { return UInt32(bytes.size()); }
  UInt32 GetDataSize() const override { return UInt32(bytes.size()); }
  void ListenToMessage(MessageT message, void* ioParam) override {
    if (message != msg_ReplaceBytes && message != msg_ZeroBytes) return;
    auto* r = static_cast<HQXByteRange*>(ioParam);
    if (r == nullptr || r->first > r->last || r->last >= bytes.size()) std::abort();
    for (UInt64 i = r->first; i <= r->last; ++i)
      bytes[i] = message == msg_ReplaceBytes ? r->bytes[i - r->first] : UInt8(0);
  }
  std::vector<UInt8> bytes;
};

SPaneInfo Place(SInt32 left, SInt16 width, PaneIDT id, LView* super) {
  SPaneInfo info;
  info.paneID = id;
  info.left = left;
  info.width = width;
  info.height = 400;
  info.superView = super;
  return info;
}

void CheckImages(HQXSectorPage* page, size_t n) {
  for (HQXTextView* view : {static_cast<HQXTextView*>(page->GetHexView()), static_cast<HQXTextView*>(page->GetAsciiView()),
                            static_cast<HQXTextView*>(page->GetOffsetView())})
    if (view->GetTextImage().size() != view->TextLengthForBytes(UInt32(n))) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzsession::Session session({"resources/blockeditor", "resources/shared"}, {}, "");
  if (size < 3) return 0;
  const size_t n = data[0] == 0xFF ? 32768 : 1 + (size_t(data[1] << 8 | data[2]) % 4096);
  Owner owner(n);
  for (size_t i = 0; i < n; ++i) owner.bytes[i] = UInt8(i * 7);
  std::unique_ptr<HQXSectorPage> page(new HQXSectorPage(Place(0, 800, 0, nullptr), SViewInfo{}));
  auto* offscreen = new HQXOffscreenView(Place(0, 800, FourCC("Sect"), page.get()), SViewInfo{});
  new HQXOffsetView(Place(0, 56, FourCC("Offs"), offscreen), 16, ' ', ' ');
  new HQXHexView(Place(64, 480, FourCC("Hex "), offscreen), 16, 4);
  new HQXAsciiView(Place(560, 240, FourCC("Asci"), offscreen), 16, '.');
  page->FinishCreate();
  // The hex column's runs stop at the fixer; the other's can be undone.
  page->GetHexView()->AddAttachment(new HQXTextViewUndoFixer, nullptr, true);
  page->GetAsciiView()->AddAttachment(new LUndoer, nullptr, true);
  page->BindTo(&owner, nullptr);
  page->Load(true);
  size_t at = 3;
  auto next = [&]() -> UInt8 { return at < size ? data[at++] : 0; };
  try {
    while (at < size) {
      const UInt8 step = next();
      HQXTextView* view = (step & 0x80) != 0 ? static_cast<HQXTextView*>(page->GetAsciiView())
                                             : static_cast<HQXTextView*>(page->GetHexView());
      switch (step & 7) {
        case 0: {  // paste the next bytes
          const size_t length = std::min<size_t>(next(), size - at);
          ClearCurrentScrap();
          ScrapRef scrap = nullptr;
          if (length > 0 && GetCurrentScrap(&scrap) == noErr)
            PutScrapFlavor(scrap, kScrapFlavorTypeText, 0, Size(length), data + at);
          at += length;
          view->ObeyCommand(cmd_Paste, nullptr);
          break;
        }
        case 1:
        case 2: {  // a key
          EventRecord key{};
          key.what = keyDown;
          const UInt8 ch = next();
          const UInt8 code = next();
          key.message = UInt32(code) << 8 | ch;
          key.modifiers = UInt16((next() & 0x1F) << 8);
          view->HandleKeyPress(key);
          break;
        }
        case 3: {
          const UInt32 first = UInt32(next() << 8 | next()), last = UInt32(next() << 8 | next());
          view->SetSelection(first, last, true, true);
          break;
        }
        case 4: view->ObeyCommand(cmd_Clear, nullptr); break;
        case 5: view->ObeyCommand(cmd_Copy, nullptr); break;
        case 6:
          if ((step & 0x40) != 0)
            page->Load(true);
          else
            view->SelectAll();
          break;
        default: view->ProcessCommand(cmd_Undo); break;
      }
      if (owner.bytes.size() != n) std::abort();
    }
  } catch (const ToolboxException&) {
  }
  CheckImages(page.get(), n);
  return 0;
}
