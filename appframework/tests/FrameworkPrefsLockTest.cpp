// Preferences on a volume that becomes locked or write-protected while the
// file is open: the write that meets the lock answers 0, the preferences
// turn read-only, and the change it could not store is not stored later
// either, nor read back as if it were.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>

#include "appframework/ZPreferences.h"
#include "platform/files/Files.h"
#include "platform/files/HostVolume.h"
#include "platform/files/VolumeList.h"
#include "tests/fixtures/TestSupport.h"

namespace {

constexpr ResType kTestType = 0x54657374;  // 'Test'

// A fork whose writes meet the volume's lock once it is set.
class LockableFork : public ForkAccess {
 public:
  // The lock is held as a pointer to the volume's own field, so a lock set after the fork was
  // opened is still met. The fork must therefore not outlive the volume.
  LockableFork(std::unique_ptr<ForkAccess> inner, const OSErr* lock) : fInner(std::move(inner)), fLock(lock) {}
  OSErr Read(UInt64 offset, size_t count, void* buffer, size_t* actual) override {
    return fInner->Read(offset, count, buffer, actual);
  }
  OSErr Write(UInt64 offset, size_t count, const void* buffer, size_t* actual) override {
    if (*fLock) {
      // The count is set to 0 along with the error, so a caller that looks at it does not take the
      // bytes for written.
      if (actual) *actual = 0;
      return *fLock;
    }
    return fInner->Write(offset, count, buffer, actual);
  }
  OSErr GetSize(UInt64* size) override { return fInner->GetSize(size); }
  // Changing the length is a change as well and meets the lock; reading, asking for sizes and
  // flushing go through as before.
  OSErr SetSize(UInt64 size) override { return *fLock ? *fLock : fInner->SetSize(size); }
  OSErr GetPhysicalSize(UInt64* size) override { return fInner->GetPhysicalSize(size); }
  OSErr Flush() override { return fInner->Flush(); }

 private:
  std::unique_ptr<ForkAccess> fInner;
  const OSErr* fLock;
};

// A host folder served as a volume of its own, which a test can lock: -44
// (write-protected disk) or -46 (locked volume) for every change from then
// on, with the matching lock bit in the volume's information.
class LockableVolume : public FileVolume {
 public:
  explicit LockableVolume(std::unique_ptr<HostVolume> inner) : fInner(std::move(inner)) {}
  // Passing noErr unlocks again: it is 0, and the methods that make changes test the field for
  // nonzero and answer it as their error.
  void Lock(OSErr err) { fLock = err; }

  std::u16string Name() override { return u"Lockable"; }
  std::string MountPath() override { return fInner->MountPath(); }
  OSErr GetVolumeInfo(FSVolumeInfoBitmap whichInfo, FSVolumeInfo* info) override {
    OSErr err = fInner->GetVolumeInfo(whichInfo, info);
    // The bits are added to what the inner volume reported, and only when it succeeded, since
    // otherwise info may hold nothing usable.
    if (err == noErr && fLock == wPrErr) info->flags |= kFSVolFlagHardwareLockedMask;
    if (err == noErr && fLock == vLckdErr) info->flags |= kFSVolFlagSoftwareLockedMask;
    return err;
  }
  // Stays false even while locked, so that the lock is not announced here and has to be met by a
  // change.
  bool IsReadOnly() override { return false; }
  bool IsNetworkVolume() override { return false; }
  bool HasPersistentIDs() override { return false; }
  OSErr Flush() override { return fInner->Flush(); }
  OSErr Lookup(HFSCatalogNodeID parentID, std::u16string_view name, HFSCatalogNodeID* nodeID) override {
    return fInner->Lookup(parentID, name, nodeID);
  }
  OSErr LookupPath(const std::string& relativePath, HFSCatalogNodeID* nodeID) override {
    return fInner->LookupPath(relativePath, nodeID);
  }
  OSErr GetCatalogInfo(HFSCatalogNodeID nodeID, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* info,
                       std::u16string* name, HFSCatalogNodeID* parentID) override {
    return fInner->GetCatalogInfo(nodeID, whichInfo, info, name, parentID);
  }
  OSErr SetCatalogInfo(HFSCatalogNodeID nodeID, FSCatalogInfoBitmap whichInfo, const FSCatalogInfo& info) override {
    return fLock ? fLock : fInner->SetCatalogInfo(nodeID, whichInfo, info);
  }
  OSErr ListFolder(HFSCatalogNodeID folderID, std::vector<HFSCatalogNodeID>* items) override {
    return fInner->ListFolder(folderID, items);
  }
  OSErr Create(HFSCatalogNodeID parentID, std::u16string_view name, bool isFolder, HFSCatalogNodeID* nodeID) override {
    return fLock ? fLock : fInner->Create(parentID, name, isFolder, nodeID);
  }
  OSErr Delete(HFSCatalogNodeID nodeID) override { return fLock ? fLock : fInner->Delete(nodeID); }
  OSErr Rename(HFSCatalogNodeID nodeID, std::u16string_view newName) override {
    return fLock ? fLock : fInner->Rename(nodeID, newName);
  }
  OSErr Move(HFSCatalogNodeID nodeID, HFSCatalogNodeID newParentID) override {
    return fLock ? fLock : fInner->Move(nodeID, newParentID);
  }
  OSErr PathOf(HFSCatalogNodeID nodeID, std::string* path) override { return fInner->PathOf(nodeID, path); }
  OSErr OpenFork(HFSCatalogNodeID nodeID, ForkKind kind, bool forWriting,
                 std::unique_ptr<ForkAccess>* fork) override {
    std::unique_ptr<ForkAccess> inner;
    // Opening for writing is not refused under a lock; the error comes with the first write or
    // change of length.
    if (OSErr err = fInner->OpenFork(nodeID, kind, forWriting, &inner)) return err;
    // Each fork gets the address of the same field, which is how one call of Lock reaches forks
    // that are already open.
    fork->reset(new LockableFork(std::move(inner), &fLock));
    return noErr;
  }

 private:
  std::unique_ptr<HostVolume> fInner;
  OSErr fLock = noErr;
};

class LockTestPrefs : public ZPreferences {
 public:
  LockTestPrefs() : ZPreferences(0x52576876 /* 'RWhv' */, 0x50726566 /* 'Pref' */) {}
  void GetFileName(Str63 fileName, Str63 folderName) override {
    static const char kName[] = "Locked Prefs";
    // sizeof counts the closing zero, which a Pascal string does not have: 13 - 1 gives the length
    // byte 12 for "Locked Prefs".
    fileName[0] = sizeof kName - 1;
    std::memcpy(fileName + 1, kName, sizeof kName - 1);
    // With an empty folder name the file lies directly in Preferences, which is where Companion
    // looks for it.
    folderName[0] = 0;
  }
};

class FrameworkPrefsLock : public ::testing::Test {
 protected:
  void SetUp() override {
    // On a volume other than the system disk the Preferences folder is only found and never made,
    // so it has to be there before a test calls Locate.
    testsupport::MakeDirs(dir.path() + "/Library/Preferences");
    HostVolume::Description description;
    description.mountPath = dir.path();
    description.source = "lockable";
    description.fileSystemType = "test";
    std::unique_ptr<HostVolume> host = HostVolume::Open(description);
    ASSERT_NE(nullptr, host);
    // The fixture keeps its own share of the volume beside the list's, so a test can lock it while
    // the preferences use it.
    volume = std::make_shared<LockableVolume>(std::move(host));
    vRefNum = VolumeList::Instance().Add(volume);
  }
  void TearDown() override { VolumeList::Instance().Remove(vRefNum); }

  static std::string ReadItem(ZPreferences& prefs) {
    char buffer[64];
    Size size = 0;
    if (!prefs.ReadData(kTestType, 128, buffer, sizeof buffer, &size)) return "<none>";
    return std::string(buffer, size_t(std::min<Size>(size, sizeof buffer)));
  }
  // Sends the same bytes either through a buffer or through a new handle, so that one test body
  // covers both ways of writing.
  static OSErr Write(ZPreferences& prefs, const std::string& bytes, bool withHandle) {
    if (!withHandle) return prefs.WriteData(kTestType, 128, bytes.data(), Size(bytes.size()));
    Handle h = nullptr;
    PtrToHand(bytes.data(), &h, long(bytes.size()));
    return prefs.WriteResource(kTestType, 128, h);
  }
  // The resource fork's bytes are kept in this file beside the data file, so comparing it shows a
  // write whatever the preferences themselves answer.
  std::string Companion() const { return dir.path() + "/Library/Preferences/._Locked Prefs"; }

  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir{"prefs-lock"};
  std::shared_ptr<LockableVolume> volume;
  FSVolumeRefNum vRefNum = 0;
};

TEST_F(FrameworkPrefsLock, AWriteThatMeetsALockAnswersZeroAndStoresNothing) {
  struct Case {
    OSErr lock;
    bool withHandle;
    bool unlockBeforeClose;
  };
  // Not every combination is listed, but each of the two errors is tried with both ways of
  // writing, and both with and without the unlock before closing.
  const Case cases[] = {
      {wPrErr, false, false}, {vLckdErr, false, false}, {wPrErr, true, true}, {vLckdErr, true, true},
      {wPrErr, false, true},  {vLckdErr, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lock << (c.withHandle ? " handle" : " buffer")
                                    << (c.unlockBeforeClose ? " unlocked before close" : ""));
    volume->Lock(noErr);
    {
      LockTestPrefs prefs;
      ASSERT_EQ(noErr, prefs.Locate(vRefNum));
      ASSERT_EQ(noErr, prefs.OpenFile(fsCurPerm));
      ASSERT_EQ(ZPreferences::kReadWrite, prefs.GetState());
      ASSERT_EQ(noErr, Write(prefs, "stored", c.withHandle));
      // Taken while the file is still open. The bytes must not change from here on, yet a later
      // open reads "stored", so the first write has to be in the file by now.
      const auto before = testsupport::ReadFile(Companion());

      volume->Lock(c.lock);
      EXPECT_EQ(noErr, Write(prefs, "lost", c.withHandle));
      EXPECT_EQ(ZPreferences::kReadOnly, prefs.GetState());
      EXPECT_EQ("stored", ReadItem(prefs)) << "what was not stored is not read back";
      // This write finds the preferences already read-only, a different path from the one that met
      // the lock, and it must answer 0 and store nothing as well.
      EXPECT_EQ(noErr, Write(prefs, "lost again", c.withHandle));
      EXPECT_EQ(before, testsupport::ReadFile(Companion()));
      // Once unlocked, a change still pending in memory could be written by Close without an
      // error; the comparison after it would catch that.
      if (c.unlockBeforeClose) volume->Lock(noErr);
      prefs.Close();
      EXPECT_EQ(before, testsupport::ReadFile(Companion())) << "nothing written at close either";
    }
    volume->Lock(noErr);
    // A new object has nothing in memory from before, so what it reads comes from the file.
    LockTestPrefs again;
    ASSERT_EQ(noErr, again.Locate(vRefNum));
    ASSERT_EQ(noErr, again.OpenFile(fsCurPerm));
    EXPECT_EQ("stored", ReadItem(again));
    again.Close();
    FSSpec spec;
    again.GetFileSpec(&spec);
    // The next case starts by making its own file. The volume has to be unlocked by now, since
    // Delete answers the lock too.
    ASSERT_EQ(noErr, FSpDelete(&spec));
  }
}

}  // namespace
