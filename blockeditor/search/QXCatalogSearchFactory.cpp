// Stand-in until the catalog search lands: no kind has a catalog search.
#include "blockeditor/search/QXCatalogSearchFactory.h"

QXSearch* MakeCatalogSearch(ZIO*, QXSearchable*, const QXSearchSpec&, LCommander*, QXSearchResultsDialog**,
                            SInt16*) {
  return nullptr;
}
