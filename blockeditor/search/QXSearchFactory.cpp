/*
 * Turns Find settings into a search that is ready to run, with the pattern to give it. A preset is
 * first written into the settings by QXApplyPreset, so QXMakeSearch then treats it as a byte
 * search at an offset and never sees the item number. QXSpecCanFind tries the same call on a copy
 * to learn whether a preset gives a pattern. For a block search QXMakeSearch picks a strategy (how
 * a block is tested) and an iterator (which blocks come, and in which order) and joins them in a
 * QXBlockSearch; the other kinds go to MakeCatalogSearch.
 */
#include "blockeditor/search/QXSearchFactory.h"

#include <cstring>

#include "blockeditor/base/HexText.h"
#include "blockeditor/data/QXEditorIO.h"
#include "blockeditor/search/QXBlockIterator.h"
#include "blockeditor/search/QXBlockSearch.h"
#include "blockeditor/search/QXCatalogSearchFactory.h"
#include "blockeditor/search/QXSearchable.h"
#include "foundation/UnicodeNames.h"
#include "platform/text/ScriptManager.h"
#include "platform/toolbox/ToolboxException.h"

namespace {

// `hex` holds the pattern as digits, so "4244" means the two bytes 42 44, and `offset` counts
// bytes from the start of a block. Without backwardsFromEnd a preset keeps the direction the
// settings already had.
struct Preset {
  SInt16 item;
  const char* hex;
  UInt32 offset;
  bool backwardsFromEnd;
};

// Items 5, 10 and 18 are separators of the popup; 17 is the volume name.
constexpr Preset kPresets[] = {
    {1, "4244", 0, false},       {2, "4244", 0, true},          {3, "02000007", 32, false},
    {4, "02000025", 32, false},  {6, "482B", 0, false},         {7, "482B", 0, true},
    {8, "0400000A", 32, false},  {9, "10000204", 32, false},    {11, "01000003", 8, false},
    {12, "00F80078000E", 506, false}, {13, "FF0100", 8, false}, {14, "FF010003", 8, false},
    {15, "02000001", 8, false},  {16, "00000000FF01", 4, false}, {19, "4B573035", 0, false},
    {20, "4B573034", 0, false},  {21, "52576B77", 0, false},
};

// Anything past 255 bytes is cut, since the length must fit the leading length byte.
void SetPascal(Str255 out, const UInt8* bytes, size_t length) {
  length = std::min<size_t>(length, 255);
  out[0] = UInt8(length);
  if (length) std::memcpy(out + 1, bytes, length);
}

// The text in UTF-16, big-endian as the disk holds it.
std::vector<UInt8> UnicodeBytes(ConstStr255Param text, QXSearchSpec* spec) {
  // Zeroed first because the whole unicode array is copied into the settings below, not just the
  // converted part. A failed conversion counts as an empty name.
  HFSUniStr255 name{};
  if (PascalToUnicodeName(text, &name, nullptr, smSystemScript, 255) != noErr) name.length = 0;
  std::vector<UInt8> bytes;
  for (UInt16 i = 0; i < name.length; ++i) {
    bytes.push_back(UInt8(name.unicode[i] >> 8));
    bytes.push_back(UInt8(name.unicode[i]));
  }
  if (spec) {
    spec->unicodeLength = name.length;
    std::memcpy(spec->unicode, name.unicode, sizeof spec->unicode);
  }
  return bytes;
}

}  // namespace

// The pattern is worked out in locals and `spec` is written only once it is known, which is how a
// refusal leaves the settings untouched.
bool QXApplyPreset(QXSearchSpec& spec, SInt16 item, ConstStr255Param name, bool hfsVolume) {
  std::vector<UInt8> bytes;
  UInt32 offset = 0;
  bool backwards = false;
  bool unicode = false;
  bool ignoreCase = false;
  if (item == kQXPresetVolumeName) {
    if (name == nullptr || name[0] == 0) return false;  // an empty name would match everywhere
    ignoreCase = true;
    if (hfsVolume) {
      bytes.assign(name + 1, name + 1 + name[0]);
      offset = 21;
    } else {
      bytes = UnicodeBytes(name, nullptr);
      if (bytes.empty()) return false;
      unicode = true;
      offset = 22;
    }
  } else {
    const Preset* preset = nullptr;
    for (const Preset& p : kPresets)
      if (p.item == item) preset = &p;
    if (preset == nullptr) return false;
    Str255 hex;
    SetPascal(hex, reinterpret_cast<const UInt8*>(preset->hex), std::strlen(preset->hex));
    // Decoded in place, so hex[0] changes from the digit count to the byte count: item 12 has 12
    // digits and gives 6 bytes.
    HexTextToBytesInPlace(hex);
    bytes.assign(hex + 1, hex + 1 + hex[0]);
    offset = preset->offset;
    backwards = preset->backwardsFromEnd;
  }
  // For Unicode the text field keeps the name itself, because QXMakeSearch converts spec.text to
  // UTF-16 again; storing converted bytes would convert them twice. Otherwise it holds the raw
  // pattern.
  if (unicode) {
    SetPascal(spec.text, name + 1, name[0]);
    UnicodeBytes(name, &spec);
  } else {
    SetPascal(spec.text, bytes.data(), bytes.size());
  }
  Str255 hex;
  SetPascal(hex, bytes.data(), bytes.size());
  BytesToHexTextInPlace(hex);
  std::memcpy(spec.hexText, hex, size_t(hex[0]) + 1);
  spec.offset = offset;
  // The direction bits survive this step. From 0x08 (forwards), item 1 gives 0x28 and item 17 on
  // HFS 0xA8; item 2 then loses the forwards bit below and ends as 0x20.
  spec.flags = UInt8((spec.flags & ~(kQXSpecIgnoreCase | kQXSpecUnicode)) | kQXSpecAtOffset |
                     (ignoreCase ? kQXSpecIgnoreCase : 0) | (unicode ? kQXSpecUnicode : 0));
  if (backwards) spec.flags = UInt8(spec.flags & ~(kQXSpecForwards | kQXSpecFromCurrent));
  return true;
}

bool QXSpecCanFind(const QXSearchSpec& spec, SInt16 presetItem, ConstStr255Param presetName, bool hfsVolume) {
  switch (spec.kind) {
    case kQXFindBytes:
      return spec.text[0] != 0;
    case kQXFindSnapshotFiles:
      return true;
    case kQXFindName:
      return spec.nameLength != 0;
    case kQXFindTypeCreator:
      return (spec.extraFlags & kQXTypeComplete) && (spec.extraFlags & kQXCreatorComplete);
    case kQXFindFinderFlags:
      return spec.finderFlags1 != 0 || spec.finderFlags2 != 0 || (spec.extraFlags & kQXExtraFinderFlagsMask) != 0;
    case kQXFindFileID:
      return spec.fileID != 0;
    case kQXFindFolderID:
      return spec.folderID != 0;
    case kQXFindPreset: {
      // QXApplyPreset writes to its argument on success, so it gets a copy.
      QXSearchSpec scratch = spec;
      return QXApplyPreset(scratch, presetItem, presetName, hfsVolume);
    }
    default:
      return false;
  }
}

// For a preset, `spec` must already have been through QXApplyPreset: only its text, offset and
// flags are used here.
QXBuiltSearch QXMakeSearch(const QXSearchSpec& spec, QXAbstractIO* io, QXSearchable* searchable,
                           LProgressBar* bar, LCommander* commander, QXSearchResultsDialog** ioResults) {
  if (io == nullptr) ThrowOSErr(kErrNilPointer);
  QXBuiltSearch built;
  // With useCatalog set but no logical volume, snapshot files are still looked for by their
  // blocks.
  const bool blockSearch = spec.kind == kQXFindBytes || spec.kind == kQXFindPreset ||
                           (spec.kind == kQXFindSnapshotFiles && !(spec.useCatalog && io->IsLogicalVolume()));
  if (!blockSearch) {
    built.search = MakeCatalogSearch(io, searchable, spec, commander, ioResults, &built.caption);
    if (spec.kind == kQXFindName) {
      // Two bytes a unit, high byte first, so 3 units give 6 bytes. 255 is the size of the name
      // array and bounds a larger nameLength.
      for (UInt16 i = 0; i < spec.nameLength && i < 255; ++i) {
        built.pattern.push_back(UInt8(spec.name[i] >> 8));
        built.pattern.push_back(UInt8(spec.name[i]));
      }
    } else {
      built.pattern.assign(1, 0);
    }
    return built;
  }

  const UInt64 start = (spec.flags & kQXSpecFromCurrent) && searchable ? searchable->GetCurrentBlock() : 0;
  std::unique_ptr<QXSearchStrategy> strategy;
  std::unique_ptr<QXIOBlockIterator> iterator;
  const bool atOffset = (spec.flags & kQXSpecAtOffset) != 0;
  if (spec.kind == kQXFindSnapshotFiles) {
    built.caption = kQXCaptionSnapshotBlocks;
    strategy = std::make_unique<QXKWBlockSearchStrategy>();
    iterator.reset(io->IsVolumeLevel() ? dynamic_cast<QXIOBlockIterator*>(io->NewBlockIterator(start))
                                       : MakeIOBlockIterator(io, start));
    // QXKWBlockSearchStrategy tests the first eight bytes of a block and never the pattern, but
    // QXSearchStrategy::Prepare refuses an empty one, hence the single zero byte.
    built.pattern.assign(1, 0);
  } else {
    const bool exact = !spec.IgnoresCase();
    if (atOffset)
      strategy = std::make_unique<QXOffsetSearchStrategy>(exact, spec.offset);
    else
      strategy = std::make_unique<QXBoyerMooreSearchStrategy>(exact);
    if (spec.scope == kQXScopeWholeDevice) built.caption = kQXCaptionBlocks;
    // The allocation block flag counts only together with an offset; a search for bytes anywhere
    // ignores it.
    if (atOffset && (spec.flags & kQXSpecAllocationBlocks) && io->IsVolumeLevel())
      iterator.reset(dynamic_cast<QXIOBlockIterator*>(io->NewBlockIterator(start)));
    else
      iterator.reset(MakeIOBlockIterator(io, start));
    // The UTF-16 form is made afresh from spec.text; spec.unicode is not read.
    if (spec.flags & kQXSpecUnicode)
      built.pattern = UnicodeBytes(spec.text, nullptr);
    else
      built.pattern.assign(spec.text + 1, spec.text + 1 + spec.text[0]);
  }
  if (iterator == nullptr) ThrowOSErr(kErrNilPointer);
  if (!spec.IsForwards()) iterator.reset(new QXReverseDiskBlockIterator(iterator.release()));
  QXIOBlockIterator* it = iterator.release();
  QXSearchStrategy* st = strategy.release();
  built.search = new QXBlockSearch(io, searchable, st, it, 0, 0, bar);
  return built;
}
