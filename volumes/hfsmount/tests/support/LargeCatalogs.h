// HFS Plus volumes whose catalogs hold more than a fresh volume's, written
// straight into the catalog file (our formatter sizes a catalog for an
// empty volume; a file system grows it as items come): room in the catalog,
// and a chain of folders each inside the one before, as deep as wanted.
#pragma once

#include <string>

#include "platform/toolbox/ToolboxTypes.h"

class ZIO;

namespace hfstest {

// A freshly formatted HFS Plus volume's catalog (one extent) moved to a run
// of `bytes` at the start of its free space, with empty nodes added; the
// old run is zeroed and freed, both headers and the allocation file say so.
// False, with *problem, when the catalog cannot be grown so.
bool GrowCatalog(ZIO* store, UInt64 bytes, std::string* problem);

// An HFS Plus volume image of `bytes` whose root holds a folder "d", which
// holds a folder "d", and so on `depth` folders deep (IDs 16 on, the last
// one empty). Sleuthkit reads it; the volume check of the recovery tests
// passes it.
bool MakeFolderChainImage(const std::string& path, UInt32 depth, UInt64 bytes, std::string* problem);

}  // namespace hfstest
