/*
 * Tests a volume's geometry first and then the fork of each special file, returning the first
 * problem found as a phrase. The order matters, since the fork checks measure against the block
 * size and block count tested before them. Runs already accepted gather in one list across the
 * files, so an overlap is found between two files as well as within one.
 */
#include "volumes/hfsmount/HFSHeaderCheck.h"

#include <vector>

#include "formats/HFSFormat.h"
#include "volumes/hfsmount/HFSVolumeFormat.h"

namespace {

struct SpecialFile {
  UInt32 fileID;
  const char* name;
  bool required;
};

// The order decides which file a shared block is blamed on: the later one is reported as sharing
// with the earlier.
constexpr SpecialFile kSpecialFiles[] = {
    {kHFSExtentsFileID, "extents overflow file", true},
    {kHFSCatalogFileID, "catalog file", true},
    {kHFSAllocationFileID, "allocation file", true},  // HFS Plus only
    {kHFSAttributesFileID, "attributes file", false},
};

// A half-open range of allocation blocks, kept in 64 bits so that its end cannot wrap.
struct Run {
  UInt64 start;
  UInt64 end;
  const char* owner;
};

std::string Num(UInt64 value) { return std::to_string(value); }

// The problem of one special file's fork, "" when it is sound.
std::string ForkProblem(const SpecialFile& file, const HFSForkInfo& fork, UInt32 blockSize, UInt32 totalBlocks,
                        std::vector<Run>* runs) {
  const std::string name = std::string("the ") + file.name;
  if (fork.totalBlocks > totalBlocks)
    return name + " claims " + Num(fork.totalBlocks) + " allocation blocks, more than the volume's " +
           Num(totalBlocks);
  // Ten blocks of 4096 bytes hold 40960 bytes, so a size of 40960 passes and 40961 does not.
  if (fork.logicalSize > UInt64(fork.totalBlocks) * blockSize)
    return name + "'s size (" + Num(fork.logicalSize) + " bytes) exceeds its " + Num(fork.totalBlocks) +
           " allocation blocks";
  UInt64 inHeader = 0;
  for (const HFSExtent& e : fork.extents) {
    // The sum is widened so that a start near the top of 32 bits cannot wrap back into range. On a
    // volume of 1000 blocks, 10 blocks at 990 end exactly at the limit and pass; 11 do not.
    if (UInt64(e.start) + e.count > totalBlocks)
      return name + " has a run of " + Num(e.count) + " blocks at block " + Num(e.start) +
             " past the volume's end (block " + Num(totalBlocks) + ")";
    // Neighbours are no overlap: blocks 10 to 20 and 20 to 30, ends excluded, pass.
    for (const Run& other : *runs)
      if (e.start < other.end && other.start < UInt64(e.start) + e.count)
        return name + " shares allocation blocks with the " + other.owner;
    runs->push_back(Run{e.start, UInt64(e.start) + e.count, file.name});
    inHeader += e.count;
  }
  // Holding fewer blocks than the total is no problem here, as further runs may be recorded in the
  // extents tree. Only the extents file must match exactly.
  if (inHeader > fork.totalBlocks)
    return name + "'s runs hold " + Num(inHeader) + " blocks, more than its " + Num(fork.totalBlocks);
  // The extents file cannot describe itself in its own tree.
  if (file.fileID == kHFSExtentsFileID && inHeader != fork.totalBlocks)
    return name + "'s runs hold " + Num(inHeader) + " blocks, not its " + Num(fork.totalBlocks);
  return std::string();
}

}  // namespace

std::string HFSHeaderProblem(const HFSVolumeFormat& format, UInt64 volumeLength) {
  const UInt32 blockSize = format.BlockSize();
  const UInt32 totalBlocks = format.TotalBlocks();
  if (blockSize < 512 || blockSize % 512 != 0)
    return "the allocation block size (" + Num(blockSize) + ") is impossible";
  if (totalBlocks == 0) return "the volume has no allocation blocks";
  if (format.FirstBlockOffset() + UInt64(totalBlocks) * blockSize > volumeLength)
    return "the volume's " + Num(totalBlocks) + " allocation blocks run past the end of its disk or partition";
  if (format.FreeBlocks() > totalBlocks)
    return "the free block count (" + Num(format.FreeBlocks()) + ") is above the total (" + Num(totalBlocks) + ")";

  std::vector<Run> runs;
  for (const SpecialFile& file : kSpecialFiles) {
    if (file.fileID == kHFSAllocationFileID && !format.IsPlus()) continue;
    HFSForkInfo fork;
    // False means the volume has no such file, which matters only for a required one. An optional
    // file that is absent adds no runs to the list.
    if (!format.GetSpecialFork(file.fileID, &fork)) {
      if (file.required) return std::string("the volume has no ") + file.name;
      continue;
    }
    if (file.required && fork.totalBlocks == 0) return std::string("the ") + file.name + " is empty";
    std::string problem = ForkProblem(file, fork, blockSize, totalBlocks, &runs);
    if (!problem.empty()) return problem;
    // One bit for every allocation block.
    if (file.fileID == kHFSAllocationFileID && fork.logicalSize < (UInt64(totalBlocks) + 7) / 8)
      return "the allocation file (" + Num(fork.logicalSize) + " bytes) is too small to map " + Num(totalBlocks) +
             " allocation blocks";
  }
  return std::string();
}
