// Compiles rez sources into one resource file (see README.md for the
// source syntax). Sources are added one by one; the resources of all of
// them go into one fork, types in order of first appearance and resources
// in source order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/resources/rez/RezResource.h"
#include "platform/toolbox/ToolboxTypes.h"

class RezCompiler {
 public:
  // Compiles `text`, named `file` in messages. Throws RezError; a duplicate
  // type and ID, also across sources, is an error.
  void AddSource(const std::string& file, const std::string& text);
  // Reads and compiles a source file. Throws RezError.
  void AddFile(const std::string& path);

  const std::vector<RezResource>& Resources() const { return fResources; }
  // The resource file's bytes.
  OSErr BuildFork(std::vector<uint8_t>* out) const;

 private:
  std::vector<RezResource> fResources;
};
