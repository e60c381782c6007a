// Helpers of the snapshot tests: specifications of files in host folders,
// memory stores, B-tree files with many nodes, and the rebuild of a saved
// tree from a snapshot volume file's runs (as the restore does it).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files/Files.h"
#include "snapshot/KwVolumeSaverFile.h"
#include "storage/io/ZIO.h"

namespace snaptest {

// The short name every snapshot test program takes at start-up,
// "swtest-<pid>": the tool's another-copy check sees any process of the
// same short name, and test runs in other build folders on the machine
// must not look like copies of this one.
std::string TestProgramName();

// The FSSpec of `name` in a host folder (the item need not exist).
FSSpec SpecIn(const std::string& folder, const char* name);

// A new memory store holding the bytes (one reference for the caller).
ZIO* MemoryStore(const std::vector<UInt8>& bytes);
std::vector<UInt8> StoreBytes(ZIO* store);

// An HFS Plus extents tree in a file: 512-byte nodes, `records` records
// (keys by file ID), then the records of files [holeFrom, holeTo) deleted
// again so that freed nodes lie among used ones. Returns the file's bytes.
std::vector<UInt8> MakeExtentsTreeFile(const std::string& path, UInt32 records, UInt32 holeFrom, UInt32 holeTo);

// The tree file rebuilt from a snapshot's node bitmap and nodes runs: used
// nodes from the file, zeros for the others.
std::vector<UInt8> RebuildTree(KwVolumeSaverFile* reader, KwRun bitmapRun, KwRun nodesRun);

// The tree checker's answer on a tree file's bytes (HFS Plus extents, or
// catalog when `catalog`; HFS with `small`), and its leaf record count.
OSErr CheckTreeBytes(const std::vector<UInt8>& bytes, bool catalog, bool small, UInt32* leafRecords = nullptr);

}  // namespace snaptest
