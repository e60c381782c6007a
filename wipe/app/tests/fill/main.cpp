// Fills a mounted volume for the wipe program's walk-through, through the
// File Manager: files whose bytes repeat a marker (so that a search of the
// image shows whether any are left), folders, and deletions that leave the
// bytes behind in free space.
//
//   wipe-fill MOUNTPOINT file PATH SIZE MARKER
//   wipe-fill MOUNTPOINT folder PATH
//   wipe-fill MOUNTPOINT delete PATH
//   wipe-fill MOUNTPOINT hold PATH     the file's data fork open until
//                                      standard input ends ("held" once open)
//   wipe-fill IMAGE count MARKER       prints how often the marker occurs in
//                                      the image file
//
// PATH is relative to the volume's root, '/' between names.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files/Files.h"

namespace {

std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }

int Fail(OSErr err, const char* what) {
  std::fprintf(stderr, "wipe-fill: %s: %d\n", what, int(err));
  return 1;
}

bool Ref(const std::string& path, FSRef* ref) {
  return FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), ref, nullptr) == noErr;
}

// The occurrences of the marker in the file, read in large pieces: an image
// has few newlines, so line-based tools hold it whole or crawl.
int Count(const char* file, const std::string& marker) {
  std::FILE* in = std::fopen(file, "rb");
  if (in == nullptr || marker.empty()) return 2;
  std::vector<char> buffer(marker.size() - 1 + (8 << 20));
  size_t kept = 0, count = 0;
  for (;;) {
    const size_t n = std::fread(buffer.data() + kept, 1, buffer.size() - kept, in);
    if (n == 0) break;
    const char* end = buffer.data() + kept + n;
    const char* at = buffer.data();
    while (const char* hit = static_cast<const char*>(memmem(at, size_t(end - at), marker.data(), marker.size()))) {
      ++count;
      at = hit + marker.size();
    }
    // The last bytes may start a marker that the next piece ends.
    kept = std::min(size_t(end - at), marker.size() - 1);
    std::memmove(buffer.data(), end - kept, kept);
  }
  const bool failed = std::ferror(in) != 0;
  std::fclose(in);
  if (failed) return 1;
  std::printf("%zu\n", count);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const std::string mount = argv[1], verb = argv[2], path = argv[3];
  if (verb == "count") return Count(argv[1], argv[3]);
  const size_t slash = path.rfind('/');
  const std::string parentPath = mount + (slash == std::string::npos ? "" : "/" + path.substr(0, slash));
  const std::u16string leaf = U(slash == std::string::npos ? path : path.substr(slash + 1));
  FSRef parent{};
  if (!Ref(parentPath, &parent)) return Fail(fnfErr, "parent folder");
  const auto* name = reinterpret_cast<const UniChar*>(leaf.data());
  if (verb == "folder") {
    FSRef folder{};
    OSErr err = FSCreateDirectoryUnicode(&parent, leaf.size(), name, kFSCatInfoNone, nullptr, &folder, nullptr, nullptr);
    return err == noErr ? 0 : Fail(err, "folder");
  }
  if (verb == "delete") {
    FSRef item{};
    if (!Ref(mount + "/" + path, &item)) return Fail(fnfErr, "item");
    OSErr err = FSDeleteObject(&item);
    return err == noErr ? 0 : Fail(err, "delete");
  }
  if (verb == "hold") {
    FSRef item{};
    if (!Ref(mount + "/" + path, &item)) return Fail(fnfErr, "item");
    FSIORefNum refNum = 0;
    OSErr err = FSOpenFork(&item, 0, nullptr, fsRdPerm, &refNum);
    if (err != noErr) return Fail(err, "open");
    std::printf("held\n");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    FSCloseFork(refNum);
    return 0;
  }
  if (verb != "file" || argc != 6) return 2;
  const size_t size = size_t(std::strtoull(argv[4], nullptr, 10));
  const std::string marker = argv[5];
  if (marker.empty()) return 2;
  std::string bytes;
  while (bytes.size() < size) bytes += marker;
  bytes.resize(size);
  FSRef file{};
  OSErr err = FSCreateFileUnicode(&parent, leaf.size(), name, kFSCatInfoNone, nullptr, &file, nullptr);
  if (err != noErr) return Fail(err, "create");
  FSIORefNum refNum = 0;
  if ((err = FSOpenFork(&file, 0, nullptr, fsRdWrPerm, &refNum)) != noErr) return Fail(err, "open");
  ByteCount done = 0;
  for (size_t at = 0; at < size; at += 1 << 20) {
    const size_t n = size - at < (1u << 20) ? size - at : (1u << 20);
    if ((err = FSWriteFork(refNum, fsFromStart, SInt64(at), n, bytes.data() + at, &done)) != noErr) {
      FSCloseFork(refNum);
      return Fail(err, "write");
    }
  }
  FSCloseFork(refNum);
  return 0;
}
