// A memory image whose first bytes are the input, opened as a device's
// first Apple_HFS partition (or, when it holds none, as the whole device)
// and shown in the template view of the test window layout: blocks chosen
// by the input are loaded at a size the view reads, templates the input
// chooses are built, refreshed and committed over them, the automatic
// choice and the B-tree moves run, and the input's tail is tried as an
// 'ASel' rule list over the block. Building every template at every size
// for every input took seconds an input under the sanitizers, so the input
// picks instead and the runs cover them all. Whatever the
// bytes, nothing reads or writes outside a buffer and nothing is written to
// the image; the sanitizers catch any bad access.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "blockeditor/data/QXDevice.h"
#include "blockeditor/data/QXEditorIO.h"
#include "blockeditor/templates/fuzz/FuzzSession.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/core/LWindow.h"
#include "storage/io/ZHandleIO.h"

namespace {

class Mover : public LListener {
 public:
  void ListenToMessage(MessageT message, void* ioParam) override {
    if (message == msg_OKToChangeSector) *static_cast<SInt32*>(ioParam) = 1;
  }
};

void Exercise(QXTemplateView* view, const uint8_t* data, size_t size) {
  UInt64 sectors[4] = {0, 2, 3, 0};
  for (size_t i = 0; i < 4 && 8 * (i + 1) <= size; ++i) {
    UInt64 v = 0;
    std::memcpy(&v, data + 8 * i, 8);
    sectors[i] = v % 4096;
  }
  // Choices come from the bytes after the sector numbers (zeros past the end).
  size_t next = 32;
  auto pick = [&](unsigned count) -> unsigned { return next < size ? data[next++] % count : 0; };
  for (UInt64 sector : sectors) {
    view->GoToBlock(sector, false);
    constexpr SInt64 kSizes[] = {0, 1, 3, 16};
    const SInt64 n = kSizes[pick(4)];
    view->SetFixedSizeFromNumber(n);
    view->LoadBlock(false, n == 3 ? 32768 : 0);
    const SInt16 count = view->GetTemplateCount();
    for (int k = 0; k < 2 && count > 0; ++k) {
      view->LoadTemplate(SInt16(1 + pick(unsigned(count))));
      view->RefreshPanes();
      view->CommitEdits();
    }
    SInt16 chosen = 0;
    view->ChooseTemplate(view->Document().GetCurrentSector(), chosen);
    if (size > 2)
      (void)MatchTemplateRuleList(data + 2, UInt32(size - 2), view->GetBuffer(), view->GetBufferSize(),
                                  UInt64(data[0]) << 8 | data[1]);
    view->GoToCatalogRoot();
    view->GoToExtentsRoot();
    view->GoToAttributesRoot();
    view->GoToNextNode();
    view->GoToPreviousNode();
    view->GoToParentNode();
    view->StepBlock(-1, false);
    view->StepBlock(7, true);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzsession::Session setup({"resources/blockeditor", "resources/shared"},
                                    {"resources/gallery/structuretemplates.r"}, "");
  constexpr size_t kImage = 1 << 20;
  if (size > kImage) size = kImage;
  ZHandleIO* io = new ZHandleIO(kImage);
  if (io->SetLength(kImage) != noErr) {
    io->Release();
    return 0;
  }
  UInt32 written = 0;
  if (size > 0) (void)io->WriteAt(data, 0, UInt32(size), &written);
  std::vector<uint8_t> before(kImage);
  (void)io->ReadAt(before.data(), 0, UInt32(kImage), &written);
  auto device = std::make_unique<QXDevice>();
  io->Retain();
  try {
    device->OpenDeviceStore(io, 512, 1, false);
  } catch (const ToolboxException&) {
    device = std::make_unique<QXDevice>();
    io->Retain();
    try {
      device->OpenDeviceStore(io, 512, 0, false);
    } catch (const ToolboxException&) {
      io->Release();
      return 0;
    }
  }
  ZIO* view = device->GetFileSystemKind() != kQXNoFileSystem ? static_cast<ZIO*>(new QXLogicalDiskIO(device->GetIO()))
                                                              : static_cast<ZIO*>(new QXPhysicalDiskIO(device->GetIO()));
  Mover mover;
  try {
    std::unique_ptr<LWindow> window(LWindow::CreateWindow(4700, setup.commander));
    auto* content = window ? dynamic_cast<QXTemplateView*>(window->FindPaneByID(kTemplateViewPaneID)) : nullptr;
    if (content != nullptr) {
      content->AddListener(&mover);
      content->SetDevice(device.get());
      content->SetIO(view);
      content->SetBlockCount(device->GetSectorCount());
      content->ListenToLocationFields();
      content->LoadBlock(false, 0);
      Exercise(content, data, size);
      // Writing queues; nothing reaches the image until a flush.
      content->WriteBlock();
    }
  } catch (const ToolboxException&) {
  }
  view->Release();
  device.reset();
  std::vector<uint8_t> after(kImage);
  (void)io->ReadAt(after.data(), 0, UInt32(kImage), &written);
  if (before != after) std::abort();
  io->Release();
  return 0;
}
