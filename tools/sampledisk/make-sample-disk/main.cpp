// make-sample-disk: writes the suite's sample disk image.
//
//   make-sample-disk [-size MEGABYTES] [-hfs MEGABYTES] [-letters N] IMAGE
//
// IMAGE gets an Apple partition map with an HFS Plus and an HFS volume,
// each filled through the File Manager (the image is attached and mounted
// under the platform root meanwhile); -letters adds a folder of N files to
// the HFS Plus volume. Prints each volume and its items.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/system/ProgramFrontDoor.h"
#include "platform/text/ShownText.h"
#include "platform/toolbox/PlatformRoot.h"
#include "tools/sampledisk/SampleDisk.h"

namespace {

const ProgramFrontDoor kDoor{"make-sample-disk",
                             "usage: make-sample-disk [-size MEGABYTES] [-hfs MEGABYTES] [-letters N] IMAGE\n"};

int Usage() { return kDoor.UsageError(); }

bool Megabytes(const char* text, UInt64* bytes) {
  char* end = nullptr;
  unsigned long long n = std::strtoull(text, &end, 10);
  if (end == text || *end != 0 || n == 0 || n > (1ull << 20)) return false;
  *bytes = UInt64(n) << 20;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (int answered = kDoor.AnswerHelpOrVersion(argc, argv); answered >= 0) return answered;
  if (std::string problem = PlatformRootProblem(); !problem.empty()) {
    std::fprintf(stderr, "make-sample-disk: %s\n", problem.c_str());
    return 1;
  }
  SampleDiskOptions options;
  std::string image;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    const bool valued = a == "-size" || a == "-hfs" || a == "-letters";
    if (valued && i + 1 == argc) return kDoor.UsageError("option " + a + " needs a value");
    if (a == "-size" || a == "-hfs") {
      const std::string value = argv[++i];
      if (!Megabytes(value.c_str(), a == "-size" ? &options.diskBytes : &options.hfsBytes))
        return kDoor.UsageError("bad " + a + " \"" + ShownText(value) + "\": a whole number of megabytes, 1 to 1048576");
    } else if (a == "-letters") {
      const std::string value = argv[++i];
      unsigned long n = 0;
      if (!WholeNumberArgument(value, 10000, &n))
        return kDoor.UsageError("bad -letters \"" + ShownText(value) + "\": a whole number, 1 to 10000");
      options.letters = UInt32(n);
    } else if (LooksLikeOption(a)) {
      return kDoor.UsageError("unknown option " + a);
    } else if (image.empty()) {
      image = a;
    } else {
      return Usage();
    }
  }
  if (image.empty()) return Usage();
  std::vector<SampleVolume> volumes;
  std::string problem;
  if (OSErr err = MakeSampleDisk(image, options, &volumes, &problem)) {
    std::fprintf(stderr, "make-sample-disk: %s (%d)\n", problem.c_str(), int(err));
    return 1;
  }
  for (const SampleVolume& v : volumes) {
    std::printf("%s\t%s\tpartition %d\t%llu bytes at %llu\n", v.name.c_str(), v.hfsPlus ? "HFS Plus" : "HFS",
                v.mapIndex, static_cast<unsigned long long>(v.lengthBytes),
                static_cast<unsigned long long>(v.startBytes));
    for (const std::string& item : v.items) std::printf("\t%s\n", item.c_str());
  }
  return 0;
}
