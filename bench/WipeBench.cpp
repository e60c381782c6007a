// The wipe engine's overwrite against the usual tools, on one image file,
// in the same run:
//
//   one zero pass of the whole-volume wipe's path (WipeVolume: a plain
//   ZIOWiper over the volume's store, progress shown) against
//     dd if=/dev/zero of=IMAGE bs=1M count=N conv=notrunc,fdatasync
//   a secure three-pass wipe (WipeVolume through YBSecureWiper) against
//     shred -n 2 -z IMAGE          (three passes too)
//
//   bench_WipeBench [image] [--size MiB] [--repeats n] [--keep]
//
// Without an image a file is made in $TMPDIR (removed afterwards unless
// --keep); it must live on a real disk for the syncs to mean anything.
// Ratios are the reference's time over ours: above 1.0 we are faster.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/BenchSupport.h"
#include "storage/io/ZBSDFileIO.h"
#include "volumes/hfs/HFSFormatter.h"
#include "volumes/hfs/ZMacFsVolume.h"
#include "wipe/engine/WipeProgress.h"
#include "wipe/engine/WipeVolume.h"

namespace {

// The progress window as the wipes see it, without a window.
class QuietWindow : public WipeProgress {
 public:
  UInt32 GetItemCount() override { return 0; }
  OSErr SetItemCount(UInt32) override { return noErr; }
  OSErr SetItemText(ConstStr255Param) override { return noErr; }
  OSErr SetItemText(const HFSUniStr255&) override { return noErr; }

 protected:
  void ShowBar(UInt32, UInt32) override {}
};

// An HFS Plus volume over the whole image, opened on its file.
ZMacFsVolume* OpenVolume(const std::string& image, ZIORef* store) {
  const int fd = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) bench::Die("cannot open " + image);
  store->Adopt(new ZBSDFileIO(fd, true));
  HFSFormatOptions options;
  options.name = "Bench";
  HFSFormatter formatter(options);
  if (formatter.Format(store->Get(), 0, store->Get()->GetLength()) != noErr) bench::Die(formatter.GetProblem());
  ZMacFsVolume* volume = ZMacFsVolume::CreateForIO(store->Get(), true);
  if (volume == nullptr) bench::Die("no volume on " + image);
  return volume;
}

double WipeSeconds(const std::string& image, bool secure, UInt64* units) {
  ZIORef store;
  ZMacFsVolume* volume = OpenVolume(image, &store);
  QuietWindow window;
  window.SetMaximum(~0ull);
  const double seconds = bench::Seconds([&] {
    if (WipeVolume(volume, &window, secure) != noErr) bench::Die("the wipe failed");
  });
  *units = window.GetCount();
  volume->Release();
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  std::string image;
  unsigned long long mib = 1024;
  int repeats = 2;
  bool keep = false;
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    if (a == "--size" && i + 1 < argc)
      mib = std::strtoull(argv[++i], nullptr, 10);
    else if (a == "--repeats" && i + 1 < argc)
      repeats = std::max(1, std::atoi(argv[++i]));
    else if (a == "--keep")
      keep = true;
    else
      image = a;
  }
  const bool made = image.empty();
  if (made) {
    const char* tmp = std::getenv("TMPDIR");
    image = std::string(tmp && *tmp ? tmp : "/tmp") + "/halvik-wipe-" + std::to_string(mib) + "m.img";
  }
  bench::Run({"dd", "if=/dev/zero", "of=" + image, "bs=1M", "count=" + std::to_string(mib), "conv=fdatasync",
              "status=none"});

  double dd = 1e30, shred = 1e30, zero = 1e30, secure = 1e30;
  UInt64 zeroUnits = 0, secureUnits = 0;
  for (int r = 0; r < repeats; r++) {
    dd = std::min(dd, bench::Seconds([&] {
                    bench::Run({"dd", "if=/dev/zero", "of=" + image, "bs=1M", "count=" + std::to_string(mib),
                                "conv=notrunc,fdatasync", "status=none"});
                  }));
    zero = std::min(zero, WipeSeconds(image, false, &zeroUnits));
    shred = std::min(shred, bench::Seconds([&] { bench::Run({"shred", "-n", "2", "-z", image}); }));
    secure = std::min(secure, WipeSeconds(image, true, &secureUnits));
  }
  if (zeroUnits != mib * 2048 || secureUnits != 3 * mib * 2048) bench::Die("the wipes did not cover the image");

  std::printf("image %s, %llu MiB, best of %d\n", image.c_str(), mib, repeats);
  std::printf("%-58s %9s %9s %7s\n", "", "ours s", "ref. s", "ratio");
  std::printf("%-58s %9.2f %9.2f %7.2f\n", "one zero pass vs dd bs=1M conv=notrunc,fdatasync", zero, dd, dd / zero);
  std::printf("%-58s %9.2f %9.2f %7.2f\n", "secure three passes vs shred -n 2 -z", secure, shred, shred / secure);
  std::printf("(ratio: reference time / our time; 1.0 or more is as fast as the reference)\n");
  if (made && !keep) ::unlink(image.c_str());
  return 0;
}
