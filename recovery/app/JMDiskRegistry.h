// The recovery program's list of every HFS-family volume it can reach: the
// mounted volumes, then the unmounted partitions of every attached device,
// each a JMDisk with a faux volume that reads its structures mounted or
// not. The list is rebuilt (never patched) when it was marked stale and no
// operation runs; after every rebuild and operation no raw descriptor of a
// disk stays open. Entries are shared: a table row that still points at an
// entry of a discarded list keeps it alive until the row goes.
#pragma once

#include <memory>
#include <vector>

#include "foundation/ZSharedObject.h"
#include "platform/files/FilesTypes.h"
#include "platform/ui/core/LBroadcaster.h"
#include "recovery/engine/RecoveryHost.h"

class ZBasicDevice;
class ZBasicDeviceList;
class ZBlockedDevice;
class ZMacFsVolume;
class JmSnapshotSearch;

// 'jmrb': entries were added or removed.
constexpr MessageT msg_DiskListChanged = FourCC("jmrb");

// Entry states; item N of 'STR#' 1001 is the text of state N.
enum : UInt8 {
  kDiskUsable = 1,
  kDiskSnapshotsFound = 5,
  kDiskRestored = 6,
  kDiskRestoreFailed = 7,
  kDiskNoSnapshot = 8,
  kDiskStartupVolume = 9,
  kDiskProgramVolume = 10,
  kDiskWriteProtected = 11,
};
constexpr SInt16 kDiskStateTextsID = 1001;
constexpr SInt16 kDiskNameTextsID = 1002;  // 1: the name of a volume without one
constexpr SInt16 kDiskPlaceTextsID = 1008;  // a row's second line and its parts

class JMDisk : public RecoveryDiskEntry {
 public:
  // Takes a reference on the volume and the device (either may be null).
  JMDisk(ZMacFsVolume* volume, ZBasicDevice* device);
  ~JMDisk() override;
  JMDisk(const JMDisk&) = delete;
  JMDisk& operator=(const JMDisk&) = delete;

  JMFauxVolume* GetFauxVolume() override;
  ZBasicDevice* GetDevice() override { return fDevice; }
  ZMacFsVolume* GetVolume() const { return fVolume; }
  // The volume's reference number (0 when it is not mounted).
  SInt16 GetVRefNum() const;

  // Hardware lock (the driver's drive status, else the device's read-only
  // byte, else the volume's attribute bit 7) or software lock (attribute
  // bit 15, from the File Manager when mounted, else from the volume's own
  // header). True sets state 11.
  bool CheckWriteProtected();

  UInt8 GetState() const { return fState; }
  void SetState(UInt8 state) { fState = state; }
  bool IsPartitionEntry() const { return fPartitionEntry; }
  bool IsMounted() const { return fMounted; }
  SInt16 GetPartitionIndex() const { return fPartitionIndex; }
  const HFSUniStr255& GetName() const { return fName; }
  // The name to show: the volume's own (read from it), else the one kept,
  // as text the terminal shows; empty when there is neither.
  void GetShownName(Str255 out) const;
  void SetName(const HFSUniStr255& name) { fName = name; }
  void SetMounted(bool mounted) { fMounted = mounted; }
  void SetPartition(SInt16 mapIndex) {
    fPartitionEntry = true;
    fPartitionIndex = mapIndex;
  }
  // A mounted volume's place in its device's map, when found.
  void SetMapIndex(SInt16 mapIndex) { fPartitionIndex = mapIndex; }
  JmSnapshotSearch* GetSnapshotSearch() const { return fSnapshotSearch; }
  void SetSnapshotSearch(JmSnapshotSearch* search) { fSnapshotSearch = search; }

 private:
  bool fPartitionEntry = false;
  bool fMounted = false;
  ZMacFsVolume* fVolume;
  ZBasicDevice* fDevice;
  SInt16 fPartitionIndex = 0;
  HFSUniStr255 fName{};
  UInt8 fState = kDiskUsable;
  JmSnapshotSearch* fSnapshotSearch = nullptr;
};

typedef std::vector<std::shared_ptr<JMDisk>> JMDiskArray;

// What the registry asks of the program around it; null members do nothing.
struct DiskRegistryHooks {
  // Whether the program is closing, or an operation runs.
  bool (*closing)() = nullptr;
  bool (*busy)() = nullptr;
  // An event step while partitions are listed (not when quiet).
  void (*eventStep)() = nullptr;
  // The startup volume is write-protected: the preview goes under
  // /private/tmp and the restart takes the direct road.
  void (*startupLocked)() = nullptr;
  // After every rebuild.
  void (*listChanged)() = nullptr;
};

class JMDiskRegistry : public LBroadcaster, public RecoveryDiskList {
 public:
  JMDiskRegistry();
  ~JMDiskRegistry() override;
  JMDiskRegistry(const JMDiskRegistry&) = delete;
  JMDiskRegistry& operator=(const JMDiskRegistry&) = delete;

  static void SetHooks(const DiskRegistryHooks& hooks);
  // Whether a clear or rebuild is under way.
  static bool IsListBusy();

  void MarkStale();
  bool IsStale() const { return fStale; }
  void RefreshIfNeeded(bool quiet);
  OSErr Rebuild();
  OSErr BuildDeviceList();
  OSErr AddMountedVolumes();
  OSErr AddUnmountedPartitions();
  void ClearList();
  const JMDiskArray& GetList() const { return fList; }
  ZBasicDeviceList* GetDeviceList() const { return fDevices; }
  void CloseAllVolumes() override;

  // The reference numbers that make states 9 and 10 (tests set them; the
  // program takes the File Manager's system volume and its own file's).
  static void SetSpecialVolumes(SInt16 startupVRefNum, SInt16 programVRefNum);

 private:
  void Append(std::shared_ptr<JMDisk> disk);
  void RemoveDuplicates();

  JMDiskArray fList;
  bool fStale = false;
  ZBasicDeviceList* fDevices = nullptr;
  bool fQuiet = true;
};

// The block size at which the device's partition map entries lie: 512 when
// the driver descriptor says so, else the spacing at which every entry
// carries the map signature; 0 on any failed read, a descriptor block size
// of 0 or not a multiple of 512, or an entry without the signature. The
// walk never passes the entries the device can hold.
UInt32 GetPartitionMapBlockSize(ZBlockedDevice& device);

// A volume name as a Pascal string in the application's encoding, cut at
// 255 bytes: characters the encoding lacks and control characters become '?'.
void VolumeNameToPString(const HFSUniStr255& name, Str255 out);
