// Feeds arbitrary bytes to every typed resource reader. The first byte picks
// no reader: every reader gets the rest, so that one input exercises them
// all. Whatever a reader accepts is written back and must read again to the
// same record (compared through its bytes), and a decoded layout stream is
// printed and compiled back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/resources/AppleEventTableResources.h"
#include "platform/resources/CursorResources.h"
#include "platform/resources/IconResources.h"
#include "platform/resources/LayoutResources.h"
#include "platform/resources/PPobStream.h"
#include "platform/resources/PictureResource.h"
#include "platform/resources/TextResources.h"
#include "platform/resources/rez/RezCompiler.h"
#include "platform/resources/rez/RezPrinter.h"
#include "platform/resources/rez/RezToken.h"

namespace {

// Reads, writes back, reads again and compares the second writing.
template <typename Record, typename Read, typename Write>
void Check(const uint8_t* data, size_t size, Read read, Write write) {
  Record record;
  std::string why;
  OSErr err = read(data, size, &record, &why);
  if (err != noErr) {
    if (why.empty()) std::abort();  // a refusal always says why
    return;
  }
  std::vector<uint8_t> once, twice;
  write(record, &once);
  Record again;
  if (read(once.data(), once.size(), &again, &why) != noErr) std::abort();
  write(again, &twice);
  if (once != twice) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Check<WindowTemplate>(data, size, [](auto d, auto n, auto r, auto w) { return ReadWindowTemplate(d, n, r, w); },
                        WriteWindowTemplate);
  Check<MenuBarTemplate>(data, size, [](auto d, auto n, auto r, auto w) { return ReadMenuBar(d, n, r, w); },
                         WriteMenuBar);
  Check<MenuTemplate>(data, size, [](auto d, auto n, auto r, auto w) { return ReadMenu(d, n, r, w); }, WriteMenu);
  Check<MenuCommands>(data, size, [](auto d, auto n, auto r, auto w) { return ReadMenuCommands(d, n, r, w); },
                      WriteMenuCommands);
  Check<AlertTemplate>(data, size, [](auto d, auto n, auto r, auto w) { return ReadAlertTemplate(d, n, r, w); },
                       WriteAlertTemplate);
  Check<DialogItemList>(data, size, [](auto d, auto n, auto r, auto w) { return ReadDialogItemList(d, n, r, w); },
                        WriteDialogItemList);
  Check<ListenerIDList>(data, size, [](auto d, auto n, auto r, auto w) { return ReadListenerIDList(d, n, r, w); },
                        WriteListenerIDList);
  Check<StringList>(data, size, [](auto d, auto n, auto r, auto w) { return ReadStringList(d, n, r, w); },
                    WriteStringList);
  Check<VersionRecord>(data, size, [](auto d, auto n, auto r, auto w) { return ReadVersion(d, n, r, w); },
                       WriteVersion);
  Check<TextTraitsRecord>(data, size, [](auto d, auto n, auto r, auto w) { return ReadTextTraits(d, n, r, w); },
                          WriteTextTraits);
  Check<StyleRuns>(data, size, [](auto d, auto n, auto r, auto w) { return ReadStyleRuns(d, n, r, w); },
                   WriteStyleRuns);
  Check<CursorRecord>(data, size, [](auto d, auto n, auto r, auto w) { return ReadCursor(d, n, r, w); }, WriteCursor);
  Check<AnimatedCursorRecord>(data, size,
                              [](auto d, auto n, auto r, auto w) { return ReadAnimatedCursor(d, n, r, w); },
                              WriteAnimatedCursor);
  for (ResType type : {kLargeMonoIconType, kSmallMonoIconType})
    Check<MonoIcon>(data, size, [type](auto d, auto n, auto r, auto w) { return ReadMonoIcon(type, d, n, r, w); },
                    WriteMonoIcon);
  for (ResType type : {kLarge4IconType, kSmall4IconType, kLarge8IconType, kSmall8IconType})
    Check<IndexedIcon>(data, size,
                       [type](auto d, auto n, auto r, auto w) { return ReadIndexedIcon(type, d, n, r, w); },
                       WriteIndexedIcon);
  Check<ColorIcon>(data, size, [](auto d, auto n, auto r, auto w) { return ReadColorIcon(d, n, r, w); },
                   [](const ColorIcon& icon, std::vector<uint8_t>* out) {
                     // Written with its bounds moved to 0, 0 and rows of even length.
                     ColorIcon copy = icon;
                     copy.bounds = Rect{0, 0, SInt16(icon.height), SInt16(icon.width)};
                     WriteColorIcon(copy, out);
                   });
  Check<IconFamily>(data, size, [](auto d, auto n, auto r, auto w) { return ReadIconFamily(d, n, r, w); },
                    WriteIconFamily);
  Check<Picture>(data, size, [](auto d, auto n, auto r, auto w) { return ReadPicture(d, n, r, w); },
                 [](const Picture& p, std::vector<uint8_t>* out) {
                   Picture copy = p;
                   copy.destRect = p.frame;  // our form draws the bitmap at the frame
                   WritePicture(copy, out);
                 });
  Check<PPobStream>(data, size, [](auto d, auto n, auto r, auto w) { return ReadPPobStream(d, n, r, w); },
                    WritePPobStream);

  {
    // Whole entries only: what is read is every whole entry, and it writes
    // back to exactly those bytes.
    AppleEventTable table;
    ReadAppleEventTable(data, size, &table);
    std::vector<uint8_t> out;
    WriteAppleEventTable(table, &out);
    if (out.size() + table.droppedBytes != size || table.droppedBytes >= kAppleEventTableEntrySize) std::abort();
    if (size && !std::equal(out.begin(), out.end(), data)) std::abort();
  }

  // What rez prints of any resource compiles back to the same bytes.
  for (ResType type : {kAppleEventTableType, kPPobType, kMenuType, kDialogItemListType, kPictureType, kColorIconType, kIconFamilyType}) {
    RezResource resource;
    resource.type = type;
    resource.id = 128;
    resource.data.assign(data, data + size);
    RezCompiler compiler;
    try {
      compiler.AddSource("fuzz", PrintResource(resource));
    } catch (const RezError&) {
      std::abort();
    }
    if (compiler.Resources().empty() || compiler.Resources()[0].data != resource.data) std::abort();
  }
  return 0;
}
