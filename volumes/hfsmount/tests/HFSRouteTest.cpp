// The POSIX seam on files of volumes the suite mounted: paths under the
// mount point and the descriptors opened there reach the HFS back-end, so
// the suite's byte stores work on such files unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/posix/PosixSeam.h"
#include "volumes/hfs/ZFSFile.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"
#include "volumes/hfsmount/tests/support/HFSTreeCheck.h"

using namespace hfstest;

namespace {

// Runs every test here on a fresh mounted volume of each format. The tests act through the seam's
// POSIX calls under the mount point, and some check the outcome by another way in: the File
// Manager, or the tree checker once the volume is unmounted.
class HFSRoute : public FreshVolumeTest {
 protected:
  HFSRoute() : FreshVolumeTest("Route") {}
  void SetUp() override {
    FreshVolumeTest::SetUp();
    // A fatal failure in the base SetUp only returns from it, so the volume may not be there to
    // ask for its mount point.
    if (!HasFatalFailure()) top = volume->mountPoint;
  }
  // A failed open comes back as a text no test expects, so the comparison fails and shows why.
  std::string ReadAll(const std::string& path) {
    int fd = seam::open(path.c_str(), O_RDONLY);
    if (fd < 0) return "<open failed>";
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = seam::read(fd, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    seam::close(fd);
    return out;
  }
  std::vector<std::string> List(const std::string& path) {
    std::vector<std::string> names;
    DIR* dir = seam::opendir(path.c_str());
    if (!dir) return {"<opendir failed>"};
    while (struct dirent* e = seam::readdir(dir)) names.push_back(e->d_name);
    seam::closedir(dir);
    // Sorted by byte value so that the expected lists do not hang on the catalog's order: 'S'
    // (0x53) comes before 'a' (0x61), and the dot entries come first.
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string top;
};

TEST_P(HFSRoute, DescriptorsReadWriteSeekAndTruncate) {
  std::string path = top + "/notes.txt";
  EXPECT_EQ(seam::open(path.c_str(), O_RDONLY), -1);
  // Errors carry Darwin's numbers, whatever the host's are, so the tests compare with the darwin
  // constants.
  EXPECT_EQ(errno, darwin::kENOENT);
  int fd = seam::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(seam::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644), -1);
  EXPECT_EQ(errno, darwin::kEEXIST);
  ASSERT_EQ(seam::write(fd, "hello, ", 7), 7);
  ASSERT_EQ(seam::write(fd, "volume", 6), 6);
  // The two writes moved the position to 7 + 6 = 13. It must go back to 0 before the read, which
  // asks for 32 bytes and gets the 13 there are.
  EXPECT_EQ(seam::lseek(fd, 0, SEEK_CUR), 13);
  EXPECT_EQ(seam::lseek(fd, 0, SEEK_SET), 0);
  char buf[32] = {};
  ASSERT_EQ(seam::read(fd, buf, sizeof buf), 13);
  EXPECT_EQ(std::string(buf, 13), "hello, volume");
  // A write far past the end: the gap reads as zeros.
  ASSERT_EQ(seam::pwrite(fd, "!", 1, 100000), 1);
  std::string all = ReadAll(path);
  ASSERT_EQ(all.size(), 100001u);
  // The gap runs from 13 up to 100000, which is 99987 bytes.
  EXPECT_EQ(all.substr(13, 99987), std::string(99987, '\0'));
  EXPECT_EQ(seam::pread(fd, buf, 5, 7), 5);
  EXPECT_EQ(std::string(buf, 5), "volum");
  struct stat st;
  ASSERT_EQ(seam::fstat(fd, &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_size, 100001);
  // st_blocks counts units of 512 bytes, so at least 196 are needed. The gap has to be allotted
  // too, as HFS keeps no sparse files.
  EXPECT_GE(st.st_blocks * 512, 100001);
  ASSERT_EQ(seam::ftruncate(fd, 5), 0);
  ASSERT_EQ(seam::fstat(fd, &st), 0);
  EXPECT_EQ(st.st_size, 5);
  EXPECT_EQ(seam::fsync(fd), 0);
  EXPECT_EQ(seam::fdatasync(fd), 0);
  // Appending, and a duplicate sharing the position.
  ASSERT_EQ(seam::fcntl(fd, F_SETFL, long(O_APPEND)), 0);
  EXPECT_NE(seam::fcntl(fd, F_GETFL) & O_APPEND, 0);
  int copy = seam::dup(fd);
  ASSERT_GE(copy, 0);
  ASSERT_EQ(seam::write(copy, "++", 2), 2);
  // pread and pwrite left the position at 13. The append through the copy goes to the end, at 5,
  // and leaves the shared position at 7; a position of its own would still be 13 here.
  EXPECT_EQ(seam::lseek(fd, 0, SEEK_CUR), 7);
  seam::close(copy);
  seam::close(fd);
  EXPECT_EQ(ReadAll(path), "hello++");
  int ro = seam::open(path.c_str(), O_RDONLY);
  EXPECT_EQ(seam::write(ro, "x", 1), -1);
  EXPECT_EQ(errno, darwin::kEBADF);
  seam::close(ro);
  // O_TRUNC empties.
  fd = seam::open(path.c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(fd, 0);
  seam::close(fd);
  EXPECT_EQ(ReadAll(path), "");
}

TEST_P(HFSRoute, PathCallsOnFilesAndFolders) {
  ASSERT_EQ(seam::mkdir((top + "/Folder").c_str(), 0755), 0);
  EXPECT_EQ(seam::mkdir((top + "/Folder").c_str(), 0755), -1);
  EXPECT_EQ(errno, darwin::kEEXIST);
  FSRef folder{};
  ASSERT_EQ(noErr, FSMakeFSRefUnicode(&volume->root, 6, reinterpret_cast<const UniChar*>(u"Folder"), 0, &folder));
  // A catalog name with a '/' shows as ':' in paths, and back.
  MakeFile(folder, u"a/b", "slash");
  MakeFile(folder, u"Second", "2", "resource bytes");
  EXPECT_EQ(List(top + "/Folder"), (std::vector<std::string>{".", "..", "Second", "a:b"}));
  EXPECT_EQ(ReadAll(top + "/Folder/a:b"), "slash");
  EXPECT_EQ(ReadAll(top + "/Folder/Second/..namedfork/rsrc"), "resource bytes");
  struct stat st;
  ASSERT_EQ(seam::stat((top + "/Folder").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  ASSERT_EQ(seam::lstat((top + "/Folder/Second").c_str(), &st), 0);
  // Only the data fork counts: one byte, not the 14 of the resource fork.
  EXPECT_EQ(st.st_size, 1);
  EXPECT_EQ(seam::access((top + "/Folder/Second").c_str(), R_OK | W_OK), 0);
  EXPECT_EQ(seam::access((top + "/Folder/None").c_str(), F_OK), -1);

  // Owners and modes: kept by HFS Plus; HFS lets modes pass and refuses owners.
  EXPECT_EQ(seam::chmod((top + "/Folder/Second").c_str(), 0600), 0);
  ASSERT_EQ(seam::stat((top + "/Folder/Second").c_str(), &st), 0);
  if (plus) {
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // Only root may give a file to another owner, so the check is left out for other users.
    if (geteuid() == 0) {
      EXPECT_EQ(seam::chown((top + "/Folder/Second").c_str(), 1234, 5678), 0);
      ASSERT_EQ(seam::stat((top + "/Folder/Second").c_str(), &st), 0);
      EXPECT_EQ(st.st_uid, 1234u);
      EXPECT_EQ(st.st_gid, 5678u);
    }
  } else {
    // HFS has no place for a mode: the chmod to 0600 succeeded, yet the file still shows 0644.
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(seam::chown((top + "/Folder/Second").c_str(), 1234, 5678), -1);
    EXPECT_EQ(errno, darwin::kENOTSUP);
  }

  EXPECT_EQ(seam::rmdir((top + "/Folder").c_str()), -1);
  EXPECT_EQ(errno, darwin::kENOTEMPTY);
  EXPECT_EQ(seam::unlink((top + "/Folder").c_str()), -1);
  int fd = seam::open((top + "/Folder/Second").c_str(), O_RDONLY);
  // An open descriptor keeps the file from being deleted, unlike on usual POSIX file systems, so
  // it must be closed before the unlink that succeeds.
  EXPECT_EQ(seam::unlink((top + "/Folder/Second").c_str()), -1);
  EXPECT_EQ(errno, darwin::kEBUSY);
  seam::close(fd);
  EXPECT_EQ(seam::unlink((top + "/Folder/Second").c_str()), 0);
  EXPECT_EQ(seam::unlink((top + "/Folder/a:b").c_str()), 0);
  EXPECT_EQ(seam::rmdir((top + "/Folder").c_str()), 0);
  EXPECT_EQ(List(top), (std::vector<std::string>{".", ".."}));
}

TEST_P(HFSRoute, Renames) {
  ASSERT_EQ(seam::mkdir((top + "/A").c_str(), 0755), 0);
  ASSERT_EQ(seam::mkdir((top + "/B").c_str(), 0755), 0);
  int fd = seam::open((top + "/A/one").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_EQ(seam::write(fd, "1", 1), 1);
  seam::close(fd);
  fd = seam::open((top + "/B/two").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_EQ(seam::write(fd, "2", 1), 1);
  seam::close(fd);
  // In place, in case only, to another folder under another name, over an existing file.
  EXPECT_EQ(seam::rename((top + "/A/one").c_str(), (top + "/A/uno").c_str()), 0);
  // Both names are the same to the catalog, which ignores case, so the file must not be taken for
  // an existing target in its own way.
  EXPECT_EQ(seam::rename((top + "/A/uno").c_str(), (top + "/A/UNO").c_str()), 0);
  EXPECT_EQ(List(top + "/A"), (std::vector<std::string>{".", "..", "UNO"}));
  EXPECT_EQ(seam::rename((top + "/A/UNO").c_str(), (top + "/B/moved").c_str()), 0);
  // The target holds "2"; after the rename it must read "1", with a single entry left.
  EXPECT_EQ(seam::rename((top + "/B/moved").c_str(), (top + "/B/two").c_str()), 0);
  EXPECT_EQ(List(top + "/B"), (std::vector<std::string>{".", "..", "two"}));
  EXPECT_EQ(ReadAll(top + "/B/two"), "1");
  EXPECT_EQ(seam::rename((top + "/B").c_str(), (top + "/A/B").c_str()), 0);
  // A now holds B, so this would put a folder inside itself.
  EXPECT_EQ(seam::rename((top + "/A").c_str(), (top + "/A/B/A").c_str()), -1);
  EXPECT_EQ(seam::rename((top + "/A/B/two").c_str(), (dir / "outside").c_str()), -1);
  EXPECT_EQ(errno, darwin::kEXDEV);
  // The checker reads the image file, so the mount ends first.
  volume->Unmount();
  EXPECT_EQ(CheckVolumeTrees(image), "");
}

// A new folder and a new name at once go through an interim name: none is
// left after success, and a step that fails puts back the earlier ones.
TEST_P(HFSRoute, RenameToAnotherFolderAndNameLeavesNoInterimNameAndUndoesOnFailure) {
  ASSERT_EQ(seam::mkdir((top + "/A").c_str(), 0755), 0);
  ASSERT_EQ(seam::mkdir((top + "/A/Sub").c_str(), 0755), 0);
  ASSERT_EQ(seam::mkdir((top + "/B").c_str(), 0755), 0);
  int fd = seam::open((top + "/A/one").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_EQ(seam::write(fd, "1", 1), 1);
  seam::close(fd);
  // What A must list once its file has gone: an interim name left behind would make the list
  // longer.
  const std::vector<std::string> aBefore{".", "..", "Sub"};

  EXPECT_EQ(seam::rename((top + "/A/one").c_str(), (top + "/B/uno").c_str()), 0);
  EXPECT_EQ(List(top + "/A"), aBefore);
  EXPECT_EQ(List(top + "/B"), (std::vector<std::string>{".", "..", "uno"}));
  EXPECT_EQ(ReadAll(top + "/B/uno"), "1");

  // The move fails: a folder into its own subfolder.
  EXPECT_EQ(seam::rename((top + "/A").c_str(), (top + "/A/Sub/Other").c_str()), -1);
  EXPECT_EQ(List(top), (std::vector<std::string>{".", "..", "A", "B"}));
  EXPECT_EQ(List(top + "/A/Sub"), (std::vector<std::string>{".", ".."}));

  // The last step fails: a name longer than HFS keeps.
  if (!plus) {
    // HFS names hold at most 31 characters, so 40 are refused; HFS Plus takes 255, which is why
    // the case is left out there. Whatever was done before the refusal has to be undone, so the
    // file must be back in B as uno with its byte.
    EXPECT_EQ(seam::rename((top + "/B/uno").c_str(), (top + "/A/" + std::string(40, 'n')).c_str()), -1);
    EXPECT_EQ(List(top + "/A"), aBefore);
    EXPECT_EQ(List(top + "/B"), (std::vector<std::string>{".", "..", "uno"}));
    EXPECT_EQ(ReadAll(top + "/B/uno"), "1");
  }
  volume->Unmount();
  EXPECT_EQ(CheckVolumeTrees(image), "");
}

TEST_P(HFSRoute, ByteStoresOfTheSuiteOnVolumeFiles) {
  // The suite's file store opens files by FSRef through the seam.
  FSRef file = MakeFile(volume->root, u"Store", "");
  ZFSFile store(file);
  ASSERT_EQ(noErr, store.Open(2));
  std::string bytes(70000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7);
  UInt32 moved = 0;
  ASSERT_EQ(noErr, store.WriteAt(bytes.data(), 0, UInt32(bytes.size()), &moved));
  EXPECT_EQ(store.GetLength(), bytes.size());
  std::string back(bytes.size(), '\0');
  ASSERT_EQ(noErr, store.ReadAt(back.data(), 0, UInt32(back.size()), &moved));
  EXPECT_EQ(back, bytes);
  ASSERT_EQ(noErr, store.SetLength(10));
  EXPECT_EQ(noErr, store.Flush());
  store.Close();
  // Read through the File Manager, not the store, so it shows what the store's calls left in the
  // file: the first 10 of the 70000 bytes.
  EXPECT_EQ(ReadFork(file, false), bytes.substr(0, 10));
  // The resource fork through its path.
  ZFSFile rsrc(file, ZFSFile::kResourceFork);
  ASSERT_EQ(noErr, rsrc.Open(2));
  ASSERT_EQ(noErr, rsrc.WriteAt("rsrc", 0, 4, &moved));
  rsrc.Close();
  EXPECT_EQ(ReadFork(file, true), "rsrc");
}

// Each format gets its own run of all the tests above; the branches on plus choose what differs
// between them.
INSTANTIATE_TEST_SUITE_P(Formats, HFSRoute,
                         ::testing::Values(VolumeCase{"HFSPlus", HFSVolumeKind::kHFSPlus, 8 << 20},
                                           VolumeCase{"HFS", HFSVolumeKind::kHFS, 4 << 20}),
                         VolumeCaseName);

}  // namespace
