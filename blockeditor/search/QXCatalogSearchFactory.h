// The catalog half of the Find dialog's factory: kinds 2 (snapshot files
// by the catalog) and 3 to 7 become a catalog search over the volume of
// the window's I/O, listing its hits in the dialog's results window.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

class LCommander;
class QXSearch;
class QXSearchable;
class QXSearchResultsDialog;
class ZIO;
struct QXSearchSpec;

// A new search (owned by the caller), or null when the settings'
// kind has no catalog search; throws 'nilP' when memory is short.
// *ioResults is the results window: created (window layout 4500, with
// `commander` as its super commander) when null and kept by the caller for
// later searches. *outCaptionItem is the item of string list 4206 the
// progress window shows (left alone when there is none).
QXSearch* MakeCatalogSearch(ZIO* io, QXSearchable* searchable, const QXSearchSpec& spec, LCommander* commander,
                            QXSearchResultsDialog** ioResults, SInt16* outCaptionItem);
