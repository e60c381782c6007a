/*
 * Turns the settings of a Find request into a catalog search that is ready to run. The kind
 * selects the strategy, the progress caption and the layout of the pattern bytes, which must be
 * the layout that strategy reads. SetPattern copies those bytes into the search, so the local
 * buffer may go when the function returns. The results window is looked at only after the kind is
 * accepted, and the strategy stays in a unique_ptr until the search takes it over.
 */
#include "blockeditor/search/QXCatalogSearchFactory.h"

#include <memory>
#include <vector>

#include "blockeditor/search/QXCatalogSearch.h"
#include "blockeditor/search/QXCatalogSearchStrategy.h"
#include "blockeditor/search/QXSearchResultsDialog.h"
#include "blockeditor/search/QXSearchSpec.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/core/LWindow.h"

namespace {

// Items of string list 4206: the progress window's caption for each kind.
enum : SInt16 {
  kCaptionName = 3,
  kCaptionTypeCreator = 4,
  kCaptionFinderFlags = 5,
  kCaptionFileID = 6,
  kCaptionFolderID = 7,
  kCaptionFolderName = 8,
  kCaptionFileOrFolderName = 9,
  kCaptionSnapshotFiles = 11,
};

constexpr OSType kSnapshotCreator = FourCC("RWkv");
constexpr OSType kAnyFileType = FourCC("****");

// The 16 Finder flag boxes: box i + 1 is bit i of the flags, the first
// box of each group of eight its top bit.
UInt16 FinderFlagsOf(const QXSearchSpec& spec) {
  UInt16 value = 0;
  // The box mask runs down while the flag bit runs up: 0x80 in finderFlags1 gives 0x0001, and 0x01
  // in finderFlags2 (bit = 7) gives 0x8000.
  for (int bit = 0; bit < 8; ++bit) {
    if (spec.finderFlags1 & (0x80 >> bit)) value |= UInt16(1u << bit);
    if (spec.finderFlags2 & (0x80 >> bit)) value |= UInt16(1u << (bit + 8));
  }
  return value;
}

}  // namespace

QXSearch* MakeCatalogSearch(ZIO* io, QXSearchable* searchable, const QXSearchSpec& spec, LCommander* commander,
                            QXSearchResultsDialog** ioResults, SInt16* outCaptionItem) {
  const Boolean exact = !spec.IgnoresCase();
  std::unique_ptr<QXCatalogSearchStrategy> strategy;
  std::vector<UInt8> pattern;
  // Copies the bytes in host order, just as the strategies read them back with memcpy.
  auto take = [&pattern](const void* bytes, size_t size) {
    const UInt8* p = static_cast<const UInt8*>(bytes);
    pattern.assign(p, p + size);
  };
  SInt16 caption = 0;
  UInt32 length = 0;
  switch (spec.kind) {
    case kQXFindSnapshotFiles: {
      // The type code '****' matches any type, so the creator alone decides.
      const QXCreatorTypePattern codes{kSnapshotCreator, kAnyFileType};
      take(&codes, sizeof codes);
      length = sizeof codes;
      strategy.reset(new QXCatCreatorTypeStrategy);
      caption = kCaptionSnapshotFiles;
      break;
    }
    case kQXFindTypeCreator: {
      const QXCreatorTypePattern codes{spec.creator, spec.type};
      take(&codes, sizeof codes);
      length = sizeof codes;
      strategy.reset(new QXCatCreatorTypeStrategy);
      caption = kCaptionTypeCreator;
      break;
    }
    case kQXFindName: {
      // An HFS Plus name has at most 255 units. The length counts units, not bytes: 300 units are
      // cut to 255 and take 510 bytes.
      const UInt32 units = spec.nameLength > 255 ? 255 : spec.nameLength;
      take(spec.name, 2 * size_t(units));
      length = units;
      if (spec.nameKind == kQXNameFolders) {
        strategy.reset(new QXCatDirNameStrategy(exact, spec.nameMode));
        caption = kCaptionFolderName;
      } else if (spec.nameKind == kQXNameFilesAndFolders) {
        // The final false means that either test is enough. Both strategies are given the same
        // pattern.
        strategy.reset(new QXCatComboStrategy(new QXCatFileNameStrategy(exact, spec.nameMode),
                                              new QXCatDirNameStrategy(exact, spec.nameMode), false));
        caption = kCaptionFileOrFolderName;
      } else {
        strategy.reset(new QXCatFileNameStrategy(exact, spec.nameMode));
        caption = kCaptionName;
      }
      break;
    }
    case kQXFindFinderFlags: {
      // The three extra boxes are the top three bits of the extended flags.
      const QXAttributePattern flags{FinderFlagsOf(spec), UInt16(UInt16(spec.extraFlags & kQXExtraFinderFlagsMask) << 8)};
      take(&flags, sizeof flags);
      length = sizeof flags;
      strategy.reset(new QXCatAttributeStrategy);
      caption = kCaptionFinderFlags;
      break;
    }
    case kQXFindFileID:
      take(&spec.fileID, sizeof spec.fileID);
      length = sizeof spec.fileID;
      strategy.reset(new QXCatFileIDStrategy);
      caption = kCaptionFileID;
      break;
    case kQXFindFolderID:
      take(&spec.folderID, sizeof spec.folderID);
      length = sizeof spec.folderID;
      strategy.reset(new QXCatDirIDStrategy);
      caption = kCaptionFolderID;
      break;
    // Returns before the results window is touched, so an unsupported kind creates nothing.
    default:
      return nullptr;
  }
  if (ioResults == nullptr) ThrowOSErr(kErrNilPointer);
  if (*ioResults == nullptr) {
    LWindow* window = LWindow::CreateWindow(kQXSearchResultsLayoutID, commander);
    auto* results = dynamic_cast<QXSearchResultsDialog*>(window);
    // The cast gives null both for a missing window and for one of another class, and deleting
    // null does nothing. The caller's pointer is set only after this test, so a failure leaves it
    // null.
    if (results == nullptr) {
      delete window;
      ThrowOSErr(kErrNilPointer);
    }
    *ioResults = results;
  }
  auto* search = new QXCatalogSearch(io, searchable, strategy.release(), *ioResults);
  // Length and byte count differ for names: five units are passed as length 5 and size 10.
  search->SetPattern(pattern.data(), length, UInt32(pattern.size()));
  if (outCaptionItem != nullptr) *outCaptionItem = caption;
  return search;
}
