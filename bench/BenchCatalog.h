// HFS Plus catalog records for the benchmarks that fill a catalog: keys,
// file and thread records by Unicode name, and whole items (record and
// thread) inserted into a tree by an 8-bit name.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "formats/HFSFormat.h"
#include "storage/btree/CatalogLookups.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/btree/ZLargeCatalogRecord.h"

namespace bench {

typedef std::vector<UInt8> Bytes;

inline Bytes CatalogKey(UInt32 parent, const std::u16string& name) {
  Bytes key(kHFSPlusCatalogKeyName + 2 * name.size(), 0);
  const std::vector<UniChar> units(name.begin(), name.end());
  BuildHFSPlusCatalogKey(parent, units.data(), UInt32(units.size()), key.data());
  return key;
}

// A file record that the catalog's descriptor accepts: no forks.
inline Bytes FileRecord(UInt32 parent, const std::u16string& name, UInt32 id) {
  Bytes record = CatalogKey(parent, name);
  const size_t at = record.size();
  record.resize(at + kHFSPlusFileRecordSize);
  HFSPlusCatalogFile file;
  file.fileID = id;
  EncodeHFSPlusCatalogFile(file, record.data() + at);
  return record;
}

inline Bytes ThreadRecord(UInt32 parent, const std::u16string& name, UInt32 id, bool folder = false) {
  Bytes record = CatalogKey(id, u"");
  const size_t at = record.size();
  HFSPlusCatalogThread thread;
  thread.recordType = folder ? kCatalogFolderThreadRecord : kCatalogFileThreadRecord;
  thread.parentID = parent;
  thread.nodeName.length = UInt16(std::min<size_t>(name.size(), kHFSPlusMaxNameLength));
  std::copy(name.begin(), name.begin() + thread.nodeName.length, thread.nodeName.unicode);
  record.resize(at + HFSPlusThreadRecordSize(thread.nodeName.length));
  EncodeHFSPlusCatalogThread(thread, record.data() + at);
  return record;
}

inline std::u16string FileName(UInt32 n) {
  char text[32];
  std::snprintf(text, sizeof text, "Document %06u.txt", n);
  std::u16string name;
  for (const char* p = text; *p; p++) name.push_back(char16_t(*p));
  return name;
}

// An 8-bit name read as Latin-1.
inline std::u16string Latin1(const std::string& name) {
  std::u16string units;
  for (char c : name) units.push_back(char16_t(UInt8(c)));
  return units;
}

// The key of (parent, 8-bit name) into `key`; answers its size.
inline size_t Key(UInt8* key, UInt32 parent, const std::string& name) {
  const std::u16string units = Latin1(name);
  const std::vector<UniChar> u(units.begin(), units.end());
  return BuildHFSPlusCatalogKey(parent, u.data(), UInt32(u.size()), key);
}

inline void Insert(ZIOBTree* tree, const Bytes& record) {
  if (OSErr err = tree->Insert(record.data(), UInt32(record.size()), nullptr))
    Die("catalog insert failed: " + std::to_string(err));
}

// A file or folder and its thread, dated alike.
inline void AddItem(ZIOBTree* tree, UInt32 parent, UInt32 id, const std::string& name, bool folder, UInt32 valence) {
  const std::u16string units = Latin1(name);
  Bytes record = CatalogKey(parent, units);
  const size_t at = record.size();
  record.resize(at + (folder ? kHFSPlusFolderRecordSize : kHFSPlusFileRecordSize));
  if (folder) {
    HFSPlusCatalogFolder f;
    f.valence = valence;
    f.folderID = id;
    f.createDate = 0xD0000000;
    EncodeHFSPlusCatalogFolder(f, record.data() + at);
  } else {
    HFSPlusCatalogFile f;
    f.fileID = id;
    f.createDate = 0xD0000000;
    EncodeHFSPlusCatalogFile(f, record.data() + at);
  }
  Insert(tree, record);
  Insert(tree, ThreadRecord(parent, units, id, folder));
}

// Sets the valence of the folder record of (parent, 8-bit name).
inline void SetFolderValence(ZIOBTree* tree, UInt32 parent, const std::string& name, UInt32 valence) {
  UInt8 key[kHFSPlusCatalogKeyName + 2 * kHFSPlusMaxNameLength];
  const size_t keySize = Key(key, parent, name);
  TreePosition position;
  UInt8* record = nullptr;
  UInt32 length = 0;
  HFSPlusCatalogFolder folder;
  if (tree->Search(key, &position, &record, &length) != noErr ||
      !DecodeHFSPlusCatalogFolder(record + keySize, length - keySize, &folder))
    Die("no folder " + name);
  folder.valence = valence;
  EncodeHFSPlusCatalogFolder(folder, record + keySize);
  tree->MarkRecordDirty(position);
}

}  // namespace bench
