// Volumes for the tests of the enumerators and the copy engine, and trees
// built and compared through the File Manager alone, so that the same tests
// run on every kind of volume the File Manager serves.
//
// Kinds: "Host" (a private folder of a Linux file system), "HFSPlus" and
// "HFS" (a folder of a volume image our formatter made, attached and
// mounted by the suite under a private platform root and served by the
// File Manager's HFS back-end); each kind skips when it cannot be made here.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/files/Files.h"
#include "tests/fixtures/TestSupport.h"

namespace testvolumes {

// An empty folder on a volume of one kind, alive as long as the object.
class TestVolume {
 public:
  virtual ~TestVolume() = default;
  // Independently of the File Manager, where the kind allows: adds a
  // failure for every difference between the trees below `a` and `b`, and
  // between each and what the File Manager reads (HFS Plus: sleuthkit; HFS:
  // hfsutils). Host volumes compare with diff through hostPath instead.
  virtual void ExpectReadersSeeSameTrees(const FSRef& a, const FSRef& b) { (void)a, (void)b; }
  FSVolumeRefNum vRefNum = 0;
  UInt32 folderID = 0;
  FSRef folder{};
  // HFS (standard) keeps no owners or modes.
  bool keepsPermissions = true;
  // The folder's POSIX path on a Linux file system, else empty.
  std::string hostPath;
};

std::vector<std::string> Kinds();
// Null (and *why set) when the kind cannot be made here.
std::unique_ptr<TestVolume> Make(const std::string& kind, std::string* why);

// ---- building -------------------------------------------------------------

struct FileSpec {
  std::u16string name;
  std::string data;
  std::string rsrc;
  OSType type = 0;
  OSType creator = 0;
  UInt16 finderFlags = 0;
  Point location{0, 0};
  bool locked = false;
  // Seconds since 1970; 0 leaves the date as creation made it.
  SInt64 created = 0;
  SInt64 modified = 0;
  SInt64 backedUp = 0;
};

inline FileSpec Plain(std::u16string name, std::string data = "") {
  FileSpec s;
  s.name = std::move(name);
  s.data = std::move(data);
  return s;
}

FSRef MakeFolder(const FSRef& parent, const std::u16string& name);
FSRef MakeFile(const FSRef& parent, const FileSpec& spec);
// Sets a folder's Finder flags and dates (0 leaves one alone); done last,
// after its contents, so that the modification date stays.
void SetFolderInfo(const FSRef& folder, UInt16 finderFlags, SInt64 created, SInt64 modified);

// ---- reading --------------------------------------------------------------

struct Item {
  std::u16string name;
  FSRef ref{};
  FSCatalogInfo info{};
};

std::vector<Item> List(const FSRef& folder);
std::string ReadFork(const FSRef& item, bool resourceFork);
FSRef Child(const FSRef& folder, const std::u16string& name);
bool Exists(const FSRef& folder, const std::u16string& name);
UInt32 NodeIDOf(const FSRef& ref);
std::string Narrow(const std::u16string& name);

// Adds a failure for every difference between two trees: names, kinds,
// forks, Finder information, dates (seconds) and permission modes.
void ExpectSameTree(const FSRef& a, const FSRef& b, const std::string& where = "");

// Runs the test once per kind of volume.
class OnEveryVolume : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    std::string why;
    fVolume = Make(GetParam(), &why);
    if (!fVolume) GTEST_SKIP() << GetParam() << ": " << why;
  }
  std::unique_ptr<TestVolume> fVolume;
};

}  // namespace testvolumes
