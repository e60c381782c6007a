// A memory image whose first bytes are the input, opened as a device's
// first Apple_HFS partition (or, when it holds none, as the whole device)
// and shown in the template view of the test window layout: blocks chosen
// by the input are loaded at every size the view reads, every template is
// built, refreshed and committed over them, the B-tree moves run, and the
// input's tail is tried as an 'ASel' rule list over the block. Whatever the
// bytes, nothing reads or writes outside a buffer and nothing is written to
// the image; the sanitizers catch any bad access.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "appframework/AlertsAndErrors.h"
#include "blockeditor/data/QXDevice.h"
#include "blockeditor/data/QXEditorIO.h"
#include "blockeditor/templates/QXTemplateView.h"
#include "blockeditor/templates/SmartFieldText.h"
#include "platform/resources/MemoryForkStore.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/rez/RezCompiler.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/URegistrar.h"
#include "storage/io/ZHandleIO.h"
#include "ui/TextClasses.h"
#include "ui/ToolkitClasses.h"

namespace {

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class Mover : public LListener {
 public:
  void ListenToMessage(MessageT message, void* ioParam) override {
    if (message == msg_OKToChangeSector) *static_cast<SInt32*>(ioParam) = 1;
  }
};

struct Setup {
  Setup() {
    RegisterCoreClasses();
    RegisterToolkitClasses();
    RegisterAllTextClasses();
    RegisterTemplateViewClasses();
    SetSmartFieldAlertSink([](SInt16, SInt16, ConstStr255Param) {});
    SetAlertsSuppressed(true);
    RezCompiler rez;
    const std::filesystem::path source(HALVIK_SOURCE_DIR);
    for (const char* folder : {"resources/blockeditor", "resources/shared"})
      for (const auto& entry : std::filesystem::directory_iterator(source / folder))
        if (entry.path().extension() == ".r") rez.AddSource(entry.path().string(), ReadText(entry.path()));
    rez.AddSource("layout.r", ReadText(source / "resources/gallery/structuretemplates.r"));
    auto fork = std::make_shared<std::vector<uint8_t>>();
    if (rez.BuildFork(fork.get()) != noErr) std::abort();
    const SInt16 file = OpenResFileWithStore(std::make_unique<MemoryForkStore>(fork, false), fsRdPerm);
    if (file <= 0) std::abort();
    UseResFile(file);
    commander = new LCommander;
  }
  LCommander* commander = nullptr;
};

void Exercise(QXTemplateView* view, const uint8_t* data, size_t size) {
  UInt64 sectors[4] = {0, 2, 3, 0};
  for (size_t i = 0; i < 4 && 8 * (i + 1) <= size; ++i) {
    UInt64 v = 0;
    std::memcpy(&v, data + 8 * i, 8);
    sectors[i] = v % 4096;
  }
  for (UInt64 sector : sectors) {
    view->GoToBlock(sector, false);
    for (SInt64 n : {0, 1, 3, 16}) {
      view->SetFixedSizeFromNumber(n);
      view->LoadBlock(false, n == 3 ? 32768 : 0);
      for (SInt16 t = 1; t <= view->GetTemplateCount(); ++t) {
        view->LoadTemplate(t);
        view->RefreshPanes();
        view->CommitEdits();
      }
      SInt16 chosen = 0;
      view->ChooseTemplate(view->GetCurrentSector(), chosen);
      if (size > 2)
        (void)MatchTemplateRuleList(data + 2, UInt32(size - 2), view->GetBuffer(), view->GetBufferSize(),
                                    UInt64(data[0]) << 8 | data[1]);
    }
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
  static Setup setup;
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
