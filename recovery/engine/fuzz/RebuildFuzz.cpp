// The catalog rebuild on arbitrary scan trees: folders, files, placeholders,
// folder threads and extents as a damaged disk could make the scan file
// them, rebuilt onto a small memory volume of either format (onto the store,
// or into the preview store laid over a copy of it). Whatever the rebuild
// returns, nothing may crash, and a rebuild that says it succeeded must
// leave both trees sound for our checker.
//
// Byte 0: bit 0 HFS Plus, bit 1 preview. Then 8-byte items; the first byte's
// low two bits pick the kind (folder, file, placeholder or thread, extent).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/ZCompactStringList.h"
#include "platform/resources/ResourceManager.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/ToolboxException.h"
#include "recovery/engine/JMHFSPlusVolume.h"
#include "recovery/engine/JMHFSVolume.h"
#include "recovery/engine/JMVirtualRebuild.h"
#include "recovery/engine/JmHfsCatalogRebuild.h"
#include "recovery/engine/JmHfsPlusCatalogRebuild.h"
#include "recovery/engine/ScanRecords.h"
#include "recovery/engine/tests/support/TestRecoveryHost.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/btree/ZMemoryBTree.h"
#include "storage/io/ZHandleIO.h"
#include "volumes/hfs/HFSFormatter.h"
#include "volumes/hfs/ZHFSPlusVolume.h"
#include "volumes/hfs/ZHFSVolume.h"

namespace {

constexpr UInt64 kVolumeBytes = 2u << 20;

// A fresh volume of each format, made once.
const std::vector<UInt8>& Template(bool hfsPlus) {
  static std::vector<UInt8> images[2];
  std::vector<UInt8>& image = images[hfsPlus];
  if (image.empty()) {
    ZHandleIO* store = new ZHandleIO(0);
    store->SetLength(kVolumeBytes);
    HFSFormatOptions options;
    options.kind = hfsPlus ? HFSVolumeKind::kHFSPlus : HFSVolumeKind::kHFS;
    options.name = "Fuzzed";
    options.blockSize = hfsPlus ? 4096 : 1024;
    options.createTime = 0x60000000;
    HFSFormatter formatter(options);
    if (formatter.Format(store, 0, kVolumeBytes) != noErr) std::abort();
    image.resize(kVolumeBytes);
    UInt32 moved = 0;
    store->ReadAt(image.data(), 0, UInt32(kVolumeBytes), &moved);
    store->Release();
  }
  return image;
}

void OpenResourcesOnce() {
#ifdef HALVIK_RECOVERY_RESOURCES
  static bool opened = OpenResFileAtPath(HALVIK_RECOVERY_RESOURCES, kResFileDataFork, fsRdPerm) > 0;
  (void)opened;
#endif
}

// Both trees of the volume in the store pass the checker.
void CheckTrees(ZIO* store, bool hfsPlus) {
  ZMacFsVolume* volume = nullptr;
  if (hfsPlus) {
    ZHFSPlusVolume* v = nullptr;
    if (ZHFSPlusVolume::CreateOnIO(&v, store) != noErr) std::abort();
    volume = v;
  } else {
    ZHFSVolume* v = nullptr;
    if (ZHFSVolume::CreateOnIO(&v, store) != noErr) std::abort();
    volume = v;
  }
  ZIOBTree* tree = nullptr;
  if (volume->GetCatalogTree(&tree, nullptr) != noErr || tree->Verify(nullptr) != noErr) std::abort();
  if (volume->GetExtentsTree(&tree, nullptr) != noErr || tree->Verify(nullptr) != noErr) std::abort();
  volume->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 8 * 400 + 1) return 0;
  const bool hfsPlus = data[0] & 1, preview = data[0] & 2;
  OpenResourcesOnce();
  const std::vector<UInt8>& image = Template(hfsPlus);
  const UInt32 blockSize = hfsPlus ? 4096 : 1024;
  const UInt32 totalBlocks = UInt32(kVolumeBytes / blockSize);

  JmScavengeCatalogRecord* catalogKeys = new JmScavengeCatalogRecord();
  JmScavengeExtentRecord* extentKeys = new JmScavengeExtentRecord();
  ZMemoryBTree* catalog = nullptr;
  ZMemoryBTree* extents = nullptr;
  ZCompactStringList* names = nullptr;
  if (ZMemoryBTree::Create(&catalog, catalogKeys, 32, 2048, 0, 32, 3) ||
      ZMemoryBTree::Create(&extents, extentKeys, 32, 2048, 0, 32, 3) ||
      ZCompactStringList::Create(1024, kCompactUnicodeStrings, 262, &names))
    std::abort();
  std::vector<UInt8> used((totalBlocks + 7) / 8, 0);

  for (size_t at = 1; at + 8 <= size; at += 8) {
    const uint8_t* b = data + at;
    // IDs mostly small (reserved ones too), now and then near the top.
    const UInt32 id = (b[0] & 0x80) ? 0xFFFFFFF0u + (b[1] & 0xF) : b[1];
    const UInt32 parent = (b[0] & 0x40) ? 0xFFFFFFF0u + (b[2] & 0xF) : b[2];
    switch (b[0] & 3) {
      case 0:
      case 1:
      case 2: {
        const UInt16 kinds[] = {ScanCatalogEntry::kFolder, ScanCatalogEntry::kFile,
                                (b[0] & 0x20) ? UInt16(ScanCatalogEntry::kFolderThread)
                                              : UInt16(ScanCatalogEntry::kPlaceholder)};
        ScanCatalogEntry entry(id, ScanCatalogEntry::Kind(kinds[b[0] & 3]));
        const bool placeholder = entry.GetKind() == ScanCatalogEntry::kPlaceholder;
        if (!placeholder) entry.SetParentID(parent);
        // Names 0 to 63 units: letters, now and then ':', NUL or a unit
        // beyond Mac OS Roman.
        const UInt16 length = placeholder ? 0 : b[3] & 0x3F;
        UInt8 stored[2 + 2 * 255];
        PutBE16(stored, length);
        for (UInt16 i = 0; i < length; i++) {
          UInt16 unit = UInt16('a' + (b[4] + i * b[5]) % 26);
          if ((b[4] & 0xC0) == 0xC0 && i % 7 == 3) unit = (b[5] & 1) ? ':' : ((b[5] & 2) ? 0 : 0x00E9 + b[5]);
          PutBE16(stored + 2 + 2 * i, unit);
        }
        UInt32 offset = 0;
        if (names->AppendString(stored, &offset) != noErr) break;
        entry.SetNameOffset(offset);
        entry.SetDate(ScanCatalogEntry::kCreateDate, 0xB0000000u + b[6]);
        entry.SetPosition(b[7] & 1 ? 1 : 2);
        if (entry.GetKind() == ScanCatalogEntry::kFile) {
          entry.SetFlags(b[6] & 0x82);
          entry.SetFork(0, UInt64(b[6]) * 700, 0, b[6] % 5);
          entry.SetFork(0xFF, (b[7] & 0x80) ? 0xFFFFFFFFFFFFull : UInt64(b[7]) * 300, 0, b[7] % 3);
        } else if (entry.GetKind() == ScanCatalogEntry::kFolder) {
          entry.SetValence(SInt32(b[7]) - 4);
        }
        (void)catalog->Insert(entry.Bytes(), entry.Size(), nullptr);
        break;
      }
      case 3: {
        // Extents may run past the volume's end, be empty or overlap.
        const UInt32 first = (UInt32(b[3]) << 2 | (b[4] & 3)) % (totalBlocks + 64);
        const UInt32 count = (b[4] & 0x80) ? 0xFFFFFFFFu - first / 2 : b[5] % 24;
        ScanExtentEntry e(id, (b[0] & 4) ? 0xFF : 0, b[6] % 40, first, count, (b[7] & 1) ? 2 : 0);
        (void)extents->Insert(e.Bytes(), ScanExtentEntry::kSize, nullptr);
        if (b[7] & 2)
          for (UInt64 k = first; k < UInt64(first) + count && k < totalBlocks; k++) used[k / 8] |= UInt8(0x80 >> (k % 8));
        break;
      }
    }
  }

  TestRecoveryHost host;
  JmScanResults results;
  results.catalogTree = catalog;
  results.extentsTree = extents;
  results.usedBlockMap = used.data();
  results.usedBlockMapBytes = UInt32(used.size());
  results.nameList = names;

  // One rebuild of the scan onto a fresh copy of the volume.
  UInt32 moved = 0;
  auto rebuildOnto = [&](ZHandleIO* store, bool inPreview, JMVirtualRebuild** outStore) {
    store->WriteAt(image.data(), 0, UInt32(image.size()), &moved);
    ZMacFsVolume* volume = hfsPlus ? static_cast<ZMacFsVolume*>(new JMHFSPlusVolume())
                                   : static_cast<ZMacFsVolume*>(new JMHFSVolume());
    OSErr result = volume->OpenOnIO(store, nullptr);
    if (result != noErr) std::abort();
    if (inPreview) {
      *outStore = new JMVirtualRebuild(volume);
      host.virtualRebuild = *outStore;
    }
    try {
      if (hfsPlus) {
        JmHfsPlusCatalogRebuild rebuild(volume, results);
        result = rebuild.Run(inPreview);
      } else {
        JmHfsCatalogRebuild rebuild(volume, results);
        result = rebuild.Run(inPreview);
      }
    } catch (const ToolboxException&) {
      result = -1;
    } catch (const std::bad_alloc&) {
      result = -1;
    }
    volume->Release();
    return result;
  };

  ZHandleIO* store = new ZHandleIO(0);
  JMVirtualRebuild* virtualStore = nullptr;
  OSErr err = rebuildOnto(store, preview, &virtualStore);
  // REBUILD_FUZZ_VERBOSE=1 says what each input's rebuild returned.
  static const bool verbose = std::getenv("REBUILD_FUZZ_VERBOSE") != nullptr;
  if (verbose) std::fprintf(stderr, "rebuild %s%s: %d\n", hfsPlus ? "HFS Plus" : "HFS", preview ? " preview" : "", err);
  if (preview && err != noErr) {
    // The preview shows what the disk rebuild would write: a scan the disk
    // rebuild takes must preview too.
    ZHandleIO* disk = new ZHandleIO(0);
    const OSErr diskErr = rebuildOnto(disk, false, nullptr);
    disk->Release();
    if (diskErr == noErr) std::abort();
  }

  if (err == noErr) {
    if (preview) {
      // The preview never writes the volume; its sectors lie over a copy.
      std::vector<UInt8> now(image.size());
      store->ReadAt(now.data(), 0, UInt32(now.size()), &moved);
      if (std::memcmp(now.data(), image.data(), image.size()) != 0) std::abort();
      UInt64 first = 0, count = 0;
      for (UInt32 i = 0; virtualStore->GetMapEntry(i, &first, &count) == noErr; i++)
        for (UInt64 s = first; s < first + count; s++) {
          if ((s + 1) * 512 > now.size()) std::abort();
          if (virtualStore->ReadSector(s, now.data() + s * 512) != noErr) std::abort();
        }
      store->WriteAt(now.data(), 0, UInt32(now.size()), &moved);
    }
    CheckTrees(store, hfsPlus);
  }
  host.virtualRebuild = nullptr;
  delete virtualStore;
  store->Release();
  delete catalog;
  delete extents;
  delete names;
  catalogKeys->Release();
  extentKeys->Release();
  return 0;
}
