#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/resources/IconResources.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/ui/canvas/IconServices.h"
#include "ui/BundleIcons.h"

namespace {

constexpr OSType kCreator = FourCC("HjmX");

// The program's resources are the files beside its executable.
std::string ResourceFolder() {
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "";
  std::string self(exe, size_t(n));
  return self.substr(0, self.rfind('/'));
}

// An icon family of one small black-and-white member in the resources,
// removed again when the test ends.
class ResourceIcon {
 public:
  explicit ResourceIcon(const std::string& base) : path_(ResourceFolder() + "/" + base + ".icns") {
    IconFamily family;
    std::vector<uint8_t> member(64, 0xFF);  // 16 x 16 image, then its mask
    family.elements.push_back({kSmallMonoIconType, member});
    std::vector<uint8_t> bytes;
    WriteIconFamily(family, &bytes);
    FILE* f = fopen(path_.c_str(), "wb");
    if (f) {
      fwrite(bytes.data(), 1, bytes.size(), f);
      fclose(f);
    }
  }
  ~ResourceIcon() { unlink(path_.c_str()); }

 private:
  std::string path_;
};

TEST(BundleIcons, RegisteredIconsAreFoundByCreatorAndTypeAndAMissingOneHarmsNone) {
  // Per-process names: test processes may share the folder.
  const std::string pid = std::to_string(getpid());
  const std::string first = "scan_icon_a_" + pid, second = "scan_icon_b_" + pid;
  ResourceIcon a(first), b(second);

  struct Case {
    OSType type;
    std::string name;
    OSErr expected;
  } cases[] = {
      {FourCC("Rebu"), first, noErr},
      {FourCC("Sear"), "no_such_icon_" + pid, memFullErr},
      {FourCC("Quit"), second, noErr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A missing file answers the Memory Manager's last error when it has one.
    const OSErr expected = c.expected == memFullErr && MemError() != noErr ? MemError() : c.expected;
    EXPECT_EQ(expected, RegisterBundleIconRef(kCreator, c.type, c.name.c_str()));
    IconRef icon = nullptr;
    OSErr found = GetIconRef(0, kCreator, c.type, &icon);
    if (c.expected == noErr) {
      ASSERT_EQ(noErr, found);
      EXPECT_TRUE(IsValidIconRef(icon));
      ReleaseIconRef(icon);
    } else {
      EXPECT_NE(noErr, found);
    }
  }
  UnregisterIconRef(kCreator, FourCC("Rebu"));
  UnregisterIconRef(kCreator, FourCC("Quit"));
}

}  // namespace
