// rez: compiles text resource sources into a resource file (data fork).
//   rez -o OUTPUT SOURCE...
// The output is written only when every source compiles; errors go to
// standard error as file:line:column: message.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/resources/rez/RezCompiler.h"
#include "platform/resources/rez/RezToken.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: rez -o OUTPUT SOURCE...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string output;
  std::vector<std::string> sources;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc)
      output = argv[++i];
    else if (argv[i][0] == '-')
      return Usage();
    else
      sources.push_back(argv[i]);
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
