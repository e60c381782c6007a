// The suite's sample disk: an image file with an Apple partition map that
// holds an HFS Plus and an HFS volume made by our formatter, each with a few
// folders and files (data and resource forks, Finder information) written
// through the File Manager. The image is attached and its volumes mounted
// under the current platform root while they are filled, then unmounted and
// detached again.
#pragma once

#include <string>
#include <vector>

#include "platform/toolbox/ToolboxTypes.h"

struct SampleDiskOptions {
  UInt64 diskBytes = 64ull << 20;  // the whole image
  UInt64 hfsBytes = 16ull << 20;   // the HFS volume; the HFS Plus one takes the rest
  // Files in a folder "Letters" of the HFS Plus volume ("Letter 1" ...):
  // a few dozen give its catalog index nodes, for damage to reach.
  UInt32 letters = 0;
};

struct SampleVolume {
  int mapIndex = 0;
  std::string name;
  bool hfsPlus = false;
  UInt64 startBytes = 0;
  UInt64 lengthBytes = 0;
  std::vector<std::string> items;  // paths written, ':' between names, folders ending with ':'
};

// 0, or the error of the step that failed; *problem says which step.
OSErr MakeSampleDisk(const std::string& path, const SampleDiskOptions& options, std::vector<SampleVolume>* volumes,
                     std::string* problem);
