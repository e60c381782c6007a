// Wiping an image file through the wiper over a file store, against dd
// writing the same bytes with one sync at the end, in the same run:
//
//   dd if=/dev/zero of=IMG bs=1M count=N conv=fdatasync
//
//   bench_WipeBench [image] [--size MiB] [--repeats n] [--keep]
//
// Without an image the file is made in $TMPDIR (removed afterwards unless
// --keep); it must live on a real disk for the syncs to mean anything.
// Figures are ratios of dd's time (times the pass count) to ours: 1.0 means
// as fast as dd; the wiper syncs after every buffer, dd once. dd as above
// first truncates the file; the second reference column is dd overwriting
// in place (conv=notrunc,fdatasync), as the wiper does.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/MemoryUtilities.h"
#include "foundation/ZProgress.h"
#include "storage/io/ZBSDFileIO.h"
#include "volumes/hfs/ZIOWiper.h"

namespace {

double Seconds(const std::function<bool()>& run) {
  auto t0 = std::chrono::steady_clock::now();
  if (!run()) {
    std::fprintf(stderr, "run failed\n");
    std::exit(1);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// dd with an argument vector, its output discarded.
bool RunDd(const std::string& image, unsigned long long mib, bool inPlace) {
  std::vector<std::string> args = {"dd", "if=/dev/zero", "of=" + image, "bs=1M",
                                   "count=" + std::to_string(mib),
                                   inPlace ? "conv=notrunc,fdatasync" : "conv=fdatasync"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The secure wipe's three passes: a first-pass byte, its complement, then a
// user pattern.
class ThreePassWiper : public ZIOWiper {
 public:
  OSErr WipeAll() override {
    for (fPass = 0; fPass < 3; fPass++) {
      OSErr err = FillBuffer();
      if (err == noErr) err = WipeRange(0, fStore->GetLength());
      if (err != noErr) return err;
    }
    return noErr;
  }
  OSErr FillBuffer() override {
    static const UInt8 kUser[] = {0x92, 0x49, 0x24};
    for (UInt32 i = 0; i < fBufferSize; i++)
      fBuffer[i] = fPass == 0 ? 0xB3 : fPass == 1 ? UInt8(~0xB3) : kUser[i % 3];
    return noErr;
  }

 private:
  int fPass = 0;
};

class CountingProgress : public ZProgress {
 public:
  OSErr SetMax(UInt32 m) override {
    fMax = m;
    fValue = 0;
    return noErr;
  }
  OSErr Reset() override {
    fValue = 0;
    return noErr;
  }
  UInt32 GetMax() override { return fMax; }
  UInt32 GetValue() override { return fValue; }
  OSErr SetValue(UInt32 v) override {
    fValue = v;
    return noErr;
  }
  OSErr Finish() override {
    fValue = fMax;
    return noErr;
  }

 private:
  UInt32 fMax = 0, fValue = 0;
};

bool Wipe(const std::string& image, ZIOWiper& wiper, ZProgress* progress, UInt32* bufferSize) {
  int fd = open(image.c_str(), O_RDWR);
  if (fd < 0) return false;
  ZIORef file(new ZBSDFileIO(fd, true), false);
  if (wiper.Init(file, progress, 1048576, 0xFFFFFFFFu) != noErr) return false;
  *bufferSize = wiper.GetBufferSize();
  return wiper.WipeAll() == noErr;
}

}  // namespace

int main(int argc, char** argv) {
  std::string image;
  unsigned long long mib = 1024;
  int repeats = 2;
  bool keep = false;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (a == "--size" && i + 1 < argc)
      mib = std::strtoull(argv[++i], nullptr, 10);
    else if (a == "--repeats" && i + 1 < argc)
      repeats = std::atoi(argv[++i]);
    else if (a == "--keep")
      keep = true;
    else
      image = a;
  }
  bool made = image.empty();
  if (made) {
    const char* tmp = std::getenv("TMPDIR");
    image = std::string(tmp && *tmp ? tmp : "/tmp") + "/halvik-wipe-" + std::to_string(mib) + "m.img";
  }
  if (repeats < 1) repeats = 1;

  double dd = 1e30, ddInPlace = 1e30, zero = 1e30, three = 1e30, withProgress = 1e30;
  UInt32 zeroBuffer = 0, threeBuffer = 0, progressBuffer = 0;
  for (int r = 0; r < repeats; r++) {
    dd = std::min(dd, Seconds([&] { return RunDd(image, mib, false); }));
    ddInPlace = std::min(ddInPlace, Seconds([&] { return RunDd(image, mib, true); }));
    zero = std::min(zero, Seconds([&] {
                      ZIOWiper wiper;
                      return Wipe(image, wiper, nullptr, &zeroBuffer);
                    }));
    three = std::min(three, Seconds([&] {
                       ThreePassWiper wiper;
                       return Wipe(image, wiper, nullptr, &threeBuffer);
                     }));
    withProgress = std::min(withProgress, Seconds([&] {
                              CountingProgress progress;
                              ZIOWiper wiper;
                              return Wipe(image, wiper, &progress, &progressBuffer);
                            }));
  }

  std::printf("image %s, %llu MiB, best of %d\n", image.c_str(), mib, repeats);
  std::printf("reference: dd bs=1M conv=fdatasync %.0f MiB/s, in place %.0f MiB/s\n",
              double(mib) / dd, double(mib) / ddInPlace);
  std::printf("%-48s %8s %8s %9s\n", "", "MiB/s", "vs dd", "in place");
  auto row = [&](const char* what, UInt32 buffer, int passes, double s) {
    char label[96];
    std::snprintf(label, sizeof label, "%s (%u KiB writes)", what, unsigned(buffer / 1024));
    std::printf("%-48s %8.0f %8.2f %9.2f\n", label, double(mib) * passes / s, dd * passes / s,
                ddInPlace * passes / s);
  };
  row("one zero pass", zeroBuffer, 1, zero);
  row("three passes", threeBuffer, 3, three);
  row("one zero pass, progress shown", progressBuffer, 1, withProgress);
  std::printf("(ratios: dd time x passes / our time; buffer limit %u KiB)\n",
              unsigned(GetMaxBufferSize() / 1024));
  if (made && !keep) unlink(image.c_str());
  return 0;
}
