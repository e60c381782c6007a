// Images for the data-side tests: volumes written by hfsutils and our
// formatter, placed in Apple-partitioned images, read back independently.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/files/FilesTypes.h"
#include "storage/io/ZBSDFileIO.h"
#include "tests/fixtures/ApplePartitionMapBuilder.h"
#include "tests/fixtures/TestSupport.h"
#include "volumes/hfs/ZMacFsVolume.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"

namespace datatest {

inline const std::string kNewfs = std::string(HALVIK_BINARY_DIR) + "/tools/newfs_hfs/newfs_hfs";
inline const std::string kHdiutil = std::string(HALVIK_BINARY_DIR) + "/tools/hdiutil/hdiutil";

// A store over the file (the caller releases it); null when it cannot open.
inline ZIO* FileStore(const std::string& path, bool writable) {
  const int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return new ZBSDFileIO(fd, true);
}

inline std::vector<uint8_t> Bytes(const std::string& path, uint64_t offset, size_t count) {
  return testsupport::ReadFile(path, offset, count);
}

// xorriso's HFS Plus image of one small file, in a map of 2048-byte blocks
// (trees of 2048-byte nodes): its path, or "" when it could not be made.
inline std::string XorrisoImage(const testsupport::TempDir& dir) {
  testsupport::MakeDirs(dir / "src/folder");
  testsupport::WriteFile(dir / "src/folder/file.txt", std::string(5000, 'x'));
  const std::string iso = dir / "x.iso";
  const testsupport::RunResult made = testsupport::RunTool(
      {"xorriso", "-as", "mkisofs", "-hfsplus", "-apm-block-size", "2048", "-o", iso, dir / "src"});
  return made.exitCode == 0 ? iso : std::string();
}

// `hformat -l label` over a new file of that size.
inline bool Hformat(const std::string& path, uint64_t bytes, const std::string& label) {
  testsupport::WriteFile(path, std::vector<uint8_t>(bytes, 0));
  testsupport::TempDir home("hfshome");
  return testsupport::Run({"env", "HOME=" + home.path(), "hformat", "-l", label, path}).exitCode == 0;
}

// Our formatter: HFS Plus, or HFS Plus inside an HFS wrapper.
inline bool Newfs(const std::string& path, uint64_t bytes, const std::string& name, bool wrapped) {
  testsupport::WriteFile(path, std::vector<uint8_t>(bytes, 0));
  std::vector<std::string> argv{kNewfs};
  if (wrapped) argv.push_back("-w");
  argv.insert(argv.end(), {"-v", name, path});
  return testsupport::Run(argv).exitCode == 0;
}

// Copies the volume file's bytes into the image at the byte offset.
inline void Place(std::vector<uint8_t>& image, const std::string& volume, uint64_t offset) {
  const std::vector<uint8_t> bytes = testsupport::ReadFile(volume);
  if (image.size() < offset + bytes.size()) image.resize(offset + bytes.size());
  std::copy(bytes.begin(), bytes.end(), image.begin() + long(offset));
}

// Writes an image holding the volume file as partition 1 (at sector 64,
// map name `partitionName`) of an Apple partition map.
inline void WriteInAppleMap(const std::string& volume, const std::string& image,
                            const std::string& partitionName = "Vol") {
  const uint64_t sectors = testsupport::ReadFile(volume).size() / 512;
  testsupport::ApplePartitionMapBuilder map(512, 64 + sectors + 64);
  map.AddPartition(partitionName, "Apple_HFS", 64, uint32_t(sectors));
  std::vector<uint8_t> bytes = map.Build();
  bytes.resize((64 + sectors + 64) * 512);
  Place(bytes, volume, 64 * 512);
  testsupport::WriteFile(image, bytes);
}

// An ASCII name as a Unicode name.
inline HFSUniStr255 Name(const std::string& text) {
  HFSUniStr255 name{};
  name.length = UInt16(text.size());
  for (size_t i = 0; i < text.size(); ++i) name.unicode[i] = UniChar(text[i]);
  return name;
}

// The whole store read from its start in pieces of that size; the last
// read's result goes to *lastErr.
inline std::string ReadAll(ZIO* io, UInt32 piece, OSErr* lastErr = nullptr) {
  std::string out;
  std::vector<char> buffer(piece);
  io->SetPosition(0);
  for (;;) {
    UInt32 done = 0;
    const OSErr err = io->Read(buffer.data(), piece, &done);
    out.append(buffer.data(), done);
    if (lastErr) *lastErr = err;
    if (err != noErr || done == 0) break;
  }
  return out;
}

// An image attached and mounted by hdiutil, with the mounted volume's
// object (the caller releases it before Detach).
struct MountedImage {
  std::string disk;
  std::string mountPoint;
  std::string output;  // what attach printed, for failure messages
  ZMacFsVolume* volume = nullptr;
};

// False when the image could not be attached, mounted or opened as a volume.
inline bool AttachMounted(const std::string& image, MountedImage* out) {
  testsupport::RunResult attached = testsupport::Run({kHdiutil, "attach", image});
  out->output = attached.out + attached.err;
  if (attached.exitCode != 0) return false;
  out->disk = attached.out.substr(0, attached.out.find('\t'));
  out->mountPoint = testsupport::FirstMountPoint(attached.out);
  const FSVolumeRefNum vRefNum = hfstest::VolumeAt(out->mountPoint);
  if (vRefNum == 0) return false;
  out->volume = ZMacFsVolume::CreateForVRefNum(SInt16(vRefNum));
  return out->volume != nullptr;
}

inline bool Detach(const MountedImage& mounted) {
  return testsupport::Run({kHdiutil, "detach", mounted.disk}).exitCode == 0;
}

}  // namespace datatest
