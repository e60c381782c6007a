// Images for the disk layer's tests, written by independent programs.
#pragma once

#include <string>

namespace disktest {

// 8 MiB with an Apple partition map (parted): entry 2 "Data" (1-4 MiB) and
// entry 3 "Other" (4-7 MiB), both Apple_HFS; with `formatName`, both are
// formatted as HFS volumes of that name (hfsutils). False when a tool is
// missing.
bool MakeMacImage(const std::string& path, const std::string& formatName = "");
// An HFS Plus volume in a 2048-byte Apple partition map (xorriso), holding
// one small file; the index of its HFS partition. False when xorriso is missing.
bool MakeHFSPlusImage(const std::string& path, const std::string& scratchDir, int* hfsIndex);

}  // namespace disktest
