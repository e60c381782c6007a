// From the Find settings to a search over a window's I/O: the block
// kinds (bytes, snapshot files by their blocks, structure presets) are
// built here, the catalog kinds by MakeCatalogSearch. Also the structure
// presets and the rule that says whether Find can run.
#pragma once

#include <vector>

#include "blockeditor/search/QXSearchSpec.h"

class LCommander;
class LProgressBar;
class QXAbstractIO;
class QXSearch;
class QXSearchable;
class QXSearchResultsDialog;

enum : SInt16 { kQXSearchCaptionsList = 4206, kQXCaptionBlocks = 1, kQXCaptionSnapshotBlocks = 10 };
enum : SInt16 { kQXPresetCount = 21, kQXPresetVolumeName = 17 };

// Sets the pattern, the offset and the flags of preset `item` (1-21): the
// hex and text fields, at offset set, ignore case and Unicode clear; items
// 2 and 7 also search backwards from the end. Item 17 takes `name` (ignoring
// case): its bytes at offset 21 on an HFS volume's I/O, else its UTF-16
// form at offset 22. False, with the settings left alone, when the
// item gives no pattern (5, 10, 18, an empty name, an unknown item).
bool QXApplyPreset(QXSearchSpec& spec, SInt16 item, ConstStr255Param name, bool hfsVolume);

// Whether Find can run: bytes need a text, a name a name, type and creator
// four characters each, Finder flags one of the 19 boxes, the IDs a
// non-zero value, a preset a pattern (`presetItem`, as above).
bool QXSpecCanFind(const QXSearchSpec& spec, SInt16 presetItem, ConstStr255Param presetName, bool hfsVolume);

struct QXBuiltSearch {
  QXSearch* search = nullptr;   // owned by the caller; null: nothing to search
  SInt16 caption = 0;           // item of string list 4206; 0 leaves the caption
  std::vector<UInt8> pattern;   // what Search is given
};

// Block search when the kind is bytes or a preset, or snapshot files
// unless the catalog is asked for on a volume; catalog search otherwise.
// Backwards searches walk a reversed iterator. Throws 'nilP' when memory
// is short and the error of an iterator that cannot be made (a volume
// whose header is damaged cannot be searched by allocation blocks).
QXBuiltSearch QXMakeSearch(const QXSearchSpec& spec, QXAbstractIO* io, QXSearchable* searchable,
                           LProgressBar* bar, LCommander* commander, QXSearchResultsDialog** ioResults);
