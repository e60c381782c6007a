// The lock and change counter of one volume the suite mounted, shared by
// every program that serves the volume's files (the File Manager's HFS
// back-end): a small file beside the disk table. A program holds its
// exclusive lock for one File Manager call at a time and counts each call
// that changed the volume, so that the others know when to re-read what
// they keep of it. The file is the mounter's alone (root's, once the
// helper or a root program mounted), since whoever can open it can hold
// the lock against every call on the volume: a program of another user
// gets its descriptor from the helper tool, which hands it only to a user
// who may use the volume's disk (SetOpener). Mounting gives the file a new
// generation; unmounting
// retires it (generation 0), so that a program still holding the volume
// learns that it is gone. Beside it, the intent file holds the writes of
// the call being committed (MountedVolumeIntent.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// One write of a call to a volume's medium: bytes at an offset of its
// disk's backing.
struct MediumWrite {
  uint64_t offset = 0;
  std::vector<uint8_t> bytes;
};

class MountedVolumeLock {
 public:
  MountedVolumeLock() = default;
  ~MountedVolumeLock() { Close(); }
  MountedVolumeLock(const MountedVolumeLock&) = delete;
  MountedVolumeLock& operator=(const MountedVolumeLock&) = delete;

  // The file of the volume mounted from a node ("/dev/disk2s3").
  static std::string PathFor(const std::string& from);
  // The node whose file `path` is: false for any other path.
  static bool NodeOfPath(const std::string& path, std::string* from);
  // Opens a volume's file for a program the file refuses (O_RDONLY or
  // O_RDWR; 0 or an errno, the descriptor a plain one of the host). Set by
  // the programs that can ask the helper tool; null (the default): none.
  using Opener = int (*)(const std::string& path, int accessMode, int* fd);
  static void SetOpener(Opener opener);
  // At mount: a fresh generation and no changes; `clean` notes that the
  // volume was cleanly unmounted before. The state folder must exist (the
  // disk table's first update makes it). 0 or an errno.
  static int Begin(const std::string& from, bool clean, uint64_t* generation);
  // At unmount: once every program's call in progress has ended (or a
  // program of another user has kept the lock a few seconds), runs
  // `finish` under the lock, then writes generation 0. `wasClean`: the
  // volume was clean at mount and no writer died in the middle of a call.
  // `generation` is the mount's, read when its record left the table: once
  // the node was mounted again meanwhile, the file is the new mount's and
  // nothing is done (0 retires whatever is there). 0 or an errno.
  static int Retire(const std::string& from, uint64_t generation,
                    const std::function<void(bool wasClean)>& finish = nullptr);
  // The generation of a mounted volume, 0 when it has none.
  static uint64_t CurrentGeneration(const std::string& from);
  // The same as far as this program can read the file itself, without the
  // helper tool (0 when it cannot): for a caller holding the disk table's
  // lock, which the helper may wait for.
  static uint64_t OwnGeneration(const std::string& from);

  // Opens the file (read-write when it may, else read-only). 0 or an errno.
  int Open(const std::string& from);
  void Close();
  bool IsOpen() const { return fFd >= 0; }
  // The exclusive lock; waits for it while root or this program's user
  // holds it, and gives up with EBUSY once a program of another user has
  // held it for a few seconds (he must not hang root's calls).
  int Lock();
  void Unlock();
  // A file too short to hold them reads as generation 0. `interrupted`: a
  // writer began changing the volume and never finished (it died).
  int ReadState(uint64_t* generation, uint64_t* changes, bool* interrupted = nullptr);
  // Marks a call that changes the volume, before its first write.
  int BeginWriting();
  // Counts a finished change (and ends the mark).
  int WriteChanges(uint64_t changes);

  // Writes one call's changes of the medium whole, under the lock: first
  // all of them into the volume's intent file, then each in place through
  // `write` (0 or an errno), then the intent goes. A program that dies part
  // way leaves either no intent and nothing written in place, or a whole
  // intent that the next program to take the lock writes in place
  // (FinishIntent): no program sees a call half done, as none would of a
  // call the system's kernel served. Without an intent file (one that cannot
  // be written) the writes go in place all the same. 0 or the first errno.
  int Commit(const std::vector<MediumWrite>& writes, const std::function<int(const MediumWrite&)>& write);
  // Writes in place, under the lock and with the state read, the whole
  // intent of this mount that a program which died while committing left
  // behind, and drops it; a cut one is dropped unwritten. One that cannot be
  // written here stays for another program. 0 or an errno.
  int FinishIntent(const std::string& from);
  // The volume's intent file.
  static std::string IntentPathFor(const std::string& from);
  // Called before each write in place of a commit whose intent is kept,
  // with the write's index and the number of writes: tests make a program
  // die part way. Null (the default): none.
  using CommitStepHook = void (*)(size_t index, size_t count);
  static void SetCommitStepHook(CommitStepHook hook);

 private:
  int fFd = -1;
  int fIntentFd = -1;
  uint64_t fGeneration = 0;  // as last read
  uint64_t fFlags = 0;       // as last read
  std::string fFrom;
};

// Which files of the volume programs of the suite have a fork of open: a
// program holds a shared lock on one byte of the volume's lock file per
// such file (past the state, at the file's node ID), taken at its first
// open fork and dropped with its last. The system drops the locks of a
// program that ends, so a program that died holds nothing.
class OpenFileRecord {
 public:
  OpenFileRecord() = default;
  ~OpenFileRecord();
  OpenFileRecord(const OpenFileRecord&) = delete;
  OpenFileRecord& operator=(const OpenFileRecord&) = delete;

  // Counts an open fork of the file. 0 or an errno (nothing counted).
  int Hold(const std::string& from, uint32_t nodeID);
  void Release(uint32_t nodeID);
  // Whether any program, this one included, holds the file. 0 or an errno.
  static int IsHeld(const std::string& from, uint32_t nodeID, bool* held);

 private:
  std::mutex fMutex;
  int fFd = -1;
  std::map<uint32_t, uint32_t> fCounts;
};
