// Finds a damaged volume's snapshot volume files, even when its catalog
// cannot name them: by name first, then by probing 16 bytes of every
// sector of three windows of the volume (the last 2 %, where the index
// usually lies, then the middle, then the first half), and last by reading
// every sector of the whole device. An index leads to both volume files; a
// volume file header found on its own is checked and the file rebuilt from
// the extent table in its header. Every accepted file is one VsResult.
//
// Everything here only reads. Headers come from damaged disks: each field
// is checked before use, and a header that fails gives -43 and is passed
// over; read errors are counted, never fatal.
#pragma once

#include <vector>

#include "platform/toolbox/ToolboxTypes.h"
#include "storage/io/ZIO.h"

class ZBasicDevice;
class ZMacFsVolume;
class ZPartitionDriver;
class KwVolumeHeader;

// One found snapshot volume file. Copies share (retain) the stores.
struct VsResult {
  VsResult() = default;
  VsResult(const VsResult& other);
  VsResult& operator=(const VsResult& other);
  ~VsResult();

  ZIO* fileIO = nullptr;        // the file: a multi-range store over its extents
  ZIO* baseIO = nullptr;        // the store under it
  ZIO* deviceIO = nullptr;      // the whole device, when it can be read raw
  OSType fileType = 0;          // 'VStp'
  UInt64 location = 0;          // first sector on the device (or in the volume without one)
  UInt32 finishDate = 0;        // the save's finish date (sector probes only)
  bool older = false;           // the index's slot that is not current
  ZIO* deviceStream = nullptr;  // the volume's device stream

 private:
  void RetainAll();
  void ReleaseAll();
};

// done, total, errors, user data: non-zero to go on, 0 to cancel.
typedef SInt32 (*SnapshotSearchProgress)(UInt64 done, UInt64 total, UInt32 errors, void* userData);

class JmSnapshotSearch {
 public:
  // State flags.
  enum : UInt32 {
    kIndexFollowed = 0x4,
    kOneFileFound = 0x8,
    kBothFilesFound = 0x18,
    kNameStepDone = 0x20,
    kLastWindowDone = 0x40,
    kAllWindowsDone = 0x80,
    kWindowsExhausted = 0x100,
    kWholeVolumeDone = 0x200,
  };
  enum : int { kFirstWindow = 0, kMiddleWindow = 1, kLastWindow = 2 };
  // The string list naming the snapshot files (items 2 to 4).
  static constexpr SInt16 kFileNamesListID = -1700;
  // Window scans read through a large buffer from this volume size up.
  static constexpr UInt64 kLargeVolumeBytes = 8388608;
  static constexpr UInt32 kLargeBuffer = 131072;
  static constexpr UInt32 kSmallBuffer = 1024;

  // The volume is retained. `device`, when given, is the disk holding the
  // volume; otherwise it is looked up among the devices.
  JmSnapshotSearch(ZMacFsVolume* volume, ZPartitionDriver* partition, SnapshotSearchProgress callback,
                   void* userData, bool mode, ZBasicDevice* device = nullptr);
  ~JmSnapshotSearch();
  JmSnapshotSearch(const JmSnapshotSearch&) = delete;
  JmSnapshotSearch& operator=(const JmSnapshotSearch&) = delete;

  // 1 nothing; 2 by name; 3 last window; 4 windows in turn; 5 all windows;
  // 6 every sector of the device. Any other step: -50.
  OSErr RunStep(SInt16 step);
  // Null until something was found.
  const std::vector<VsResult>* GetFoundFiles() const { return fResults.empty() ? nullptr : &fResults; }
  void Reset();

  OSErr SearchByName();
  OSErr ScanLastWindow(bool countAllWindows);
  OSErr ScanWindowsInTurn();
  OSErr ScanAllWindows();
  OSErr ScanWholeVolume();
  OSErr ScanWindow(int window, bool stopAtFind);
  OSErr FollowIndexAt(UInt64 sector, ZIO* io);
  OSErr CheckIndexHeader(const UInt8* header, ZIO* io);
  OSErr CheckVolumeFileAt(UInt64 sector, ZIO* io, bool older);
  bool ExtentsInsideVolume(const KwVolumeHeader& header, ZIO* io, UInt64 offset);
  OSErr AddResult(const VsResult& result);
  bool CanOpenAsVolumeFile(ZIO* file);
  bool IsDuplicate(ZIO* file);
  UInt64 FindVolumeStart();
  void InitWindows();

  UInt32 GetStateFlags() const { return fState; }
  UInt32 GetErrorCount() const { return fErrors; }
  UInt64 GetVolumeStart() const { return fVolumeStart; }
  UInt64 GetEmbeddedOffset() const { return fEmbeddedOffset; }
  ZIO* GetDeviceIO() const { return fDeviceIO; }
  bool DisabledSpindown() const { return fSpindownDisabled; }
  struct Window {
    UInt64 start = 0;
    UInt64 end = 0;
    UInt64 next = 0;  // the next sector to probe
  };
  const Window& GetWindow(int which) const { return fWindows[which]; }

 private:
  UInt64 VolumeSectors();
  UInt64 SectorsLeft(int window) const;
  bool WindowsExhausted() const;
  // Runs the probe of one sector's first 16 bytes; true when the caller
  // should stop (a find, with `stopAtFind`).
  bool Probe(const UInt8* bytes, UInt64 sector, ZIO* io, bool viaDevice, bool stopAtFind);
  bool Report();
  void FoundVolumeFile();
  // The volume file header checks of a probe and of the name step.
  static bool HeaderAcceptable(const KwVolumeHeader& header);
  OSErr AddNamedFile(ZIO* file, UInt64 location, bool index);

  ZMacFsVolume* fVolume;
  ZIO* fVolumeIO;
  ZIO* fReadIO;
  ZIO* fDeviceIO;
  ZIO* fDeviceStream;
  std::vector<VsResult> fResults;
  Window fWindows[3];
  UInt64 fVolumeStart;
  UInt64 fEmbeddedOffset;
  SnapshotSearchProgress fCallback;
  void* fUserData;
  UInt64 fDone;
  UInt64 fTotal;
  UInt32 fErrors;
  UInt64 fWholeDone;
  bool fMode;
  bool fContinue;
  UInt32 fState;
  bool fSpindownDisabled;
};
