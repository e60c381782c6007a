// rez: compiles text resource sources into a resource file (data fork).
//   rez -o OUTPUT SOURCE...
//   rez --resource-fork TYPE CREATOR -o OUTPUT SOURCE...
// The second form writes the resources into OUTPUT's resource fork (its
// AppleDouble companion, stamped with TYPE and CREATOR) and leaves its data
// fork empty: a resource file as another program finds it by type and
// creator. The output is written only when every source compiles; errors go
// to standard error as file:line:column: message.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files/AppleDouble.h"
#include "platform/resources/rez/RezCompiler.h"
#include "platform/resources/rez/RezToken.h"
#include "platform/toolbox/BigEndian.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: rez [--resource-fork TYPE CREATOR] -o OUTPUT SOURCE...\n");
  return 2;
}

uint32_t Code(const char* s) {
  return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
         uint8_t(s[3]);
}

// An empty data fork at `temp` with `bytes` as its resource fork and the
// type and creator in its companion.
bool WriteForkFile(const std::string& temp, const std::vector<uint8_t>& bytes, const char* type,
                   const char* creator) {
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out.flush()) return false;
  }
  uint8_t finderInfo[appledouble::kFinderInfoSize] = {};
  PutBE32(finderInfo, Code(type));
  PutBE32(finderInfo + 4, Code(creator));
  return appledouble::WriteWholeResourceFork(temp, bytes) == 0 &&
         appledouble::WriteFinderInfo(temp, finderInfo) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string output;
  std::vector<std::string> sources;
  const char* forkType = nullptr;
  const char* forkCreator = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
      output = argv[++i];
    } else if (std::strcmp(argv[i], "--resource-fork") == 0 && i + 2 < argc) {
      forkType = argv[++i];
      forkCreator = argv[++i];
      if (std::strlen(forkType) != 4 || std::strlen(forkCreator) != 4) return Usage();
    } else if (argv[i][0] == '-') {
      return Usage();
    } else {
      sources.push_back(argv[i]);
    }
  }
  if (output.empty() || sources.empty()) return Usage();

  RezCompiler compiler;
  try {
    for (const std::string& source : sources) compiler.AddFile(source);
  } catch (const RezError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  std::vector<uint8_t> bytes;
  if (OSErr err = compiler.BuildFork(&bytes)) {
    std::fprintf(stderr, "rez: the resources do not fit one resource file (error %d)\n", err);
    return 1;
  }
  // Write beside the output and rename, so that a failed run leaves no half file.
  std::string temp = output + ".tmp";
  if (forkType != nullptr) {
    if (!WriteForkFile(temp, bytes, forkType, forkCreator) || appledouble::RenameCompanion(temp, output) != 0 ||
        std::rename(temp.c_str(), output.c_str()) != 0) {
      std::fprintf(stderr, "rez: cannot write %s\n", output.c_str());
      appledouble::RemoveCompanion(temp);
      std::remove(temp.c_str());
      return 1;
    }
    return 0;
  }
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out.flush()) {
      std::fprintf(stderr, "rez: cannot write %s\n", temp.c_str());
      std::remove(temp.c_str());
      return 1;
    }
  }
  if (std::rename(temp.c_str(), output.c_str()) != 0) {
    std::fprintf(stderr, "rez: cannot write %s\n", output.c_str());
    std::remove(temp.c_str());
    return 1;
  }
  return 0;
}
