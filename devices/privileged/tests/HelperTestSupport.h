// Installing a helper tool (the real one or the scripted stand-in) under a
// test's platform root, where the client looks for it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace helpertest {

std::string RealHelperBinary();
std::string FakeHelperBinary();
// Copies a program to the tool's path under the platform root (mode 0755).
void InstallTool(const std::string& platformRoot, const std::string& program);
std::string ToolPath(const std::string& platformRoot);
// A 4 MiB Apple-partitioned image whose second partition holds an HFS
// volume named `label`; false when parted or hfsutils are missing.
bool MakeVolumeImage(const std::string& path, const std::string& label = "Vol");

// Points a set-uid tool at a platform root through /etc/halvik/root for
// the life of the object, then puts the file back as it was. Tests of
// several processes take turns (an exclusive lock) since there is one file.
class ScopedEtcRootFile {
 public:
  explicit ScopedEtcRootFile(const std::string& platformRoot);
  ~ScopedEtcRootFile();
  ScopedEtcRootFile(const ScopedEtcRootFile&) = delete;
  ScopedEtcRootFile& operator=(const ScopedEtcRootFile&) = delete;

 private:
  int fLock = -1;
  bool fHad = false;
  bool fHadFolder = false;
  std::vector<uint8_t> fBytes;
};

}  // namespace helpertest
