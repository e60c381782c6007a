/*
 * Translates between the raw records of a mounted volume's catalog and the entries and threads the
 * rest of the mount code works with, and opens the catalog and extents trees. The logic is written
 * once as a template; the Layout argument supplies the record structures, sizes and field codecs
 * of HFS or HFS Plus. A record is a key followed by its data. Decoding keeps both as raw bytes in
 * the entry, and encoding lays the entry's fields over those bytes, so what the entry does not
 * model survives a round trip. A new entry goes through InitEntry before it is encoded.
 */
#include "volumes/hfsmount/CatalogFormat.h"

#include "volumes/hfsmount/HFSMountedTree.h"

namespace {

constexpr UInt8 kCatalogCacheClass = 3;

}  // namespace

// Open is given a function, not the record itself, so GetShared runs only when Open calls it.
template <class Layout>
OSErr CatalogFormat<Layout>::OpenCatalogTree(ZIOBTree** outTree, ZIO* file) const {
  return HFSMountedTree::Open(
      outTree, file, []() -> ZBTreeRecord* { return Layout::CatalogTree::GetShared(); }, kCatalogCacheClass,
      kVolumeTreeGrowth);
}

template <class Layout>
OSErr CatalogFormat<Layout>::OpenExtentsTree(ZIOBTree** outTree, ZIO* file) const {
  return HFSMountedTree::Open(
      outTree, file, []() -> ZBTreeRecord* { return Layout::ExtentsTree::GetShared(); }, 0, kVolumeTreeGrowth);
}

// Makes the keys of both entries and threads. An empty name is let through because EncodeThread
// depends on it. A refused name leaves *key untouched.
template <class Layout>
OSErr CatalogFormat<Layout>::MakeKey(UInt32 parentID, std::u16string_view name, std::vector<UInt8>* key) const {
  if (name == u"." || name == u"..") return bdNamErr;  // never reached by a path
  return Layout::BuildKey(parentID, name, key);
}

// Reports no error: a record that cannot be split into key and data, or has an unknown type, is
// kOther.
template <class Layout>
HFSVolumeFormat::RecordKind CatalogFormat<Layout>::KindOf(const UInt8* record, UInt32 length) const {
  const UInt8* data = nullptr;
  UInt32 dataLength = 0;
  if (Layout::RecordData(record, length, &data, &dataLength) != noErr) return RecordKind::kOther;
  switch (Layout::RecordType(data, dataLength)) {
    case kCatalogFolderRecord:
      return RecordKind::kFolder;
    case kCatalogFileRecord:
      return RecordKind::kFile;
    case kCatalogFolderThreadRecord:
      return RecordKind::kFolderThread;
    case kCatalogFileThreadRecord:
      return RecordKind::kFileThread;
    default:
      return RecordKind::kOther;
  }
}

// Fails with badMDBErr on a malformed record and on a thread, which is no entry. By then *e may
// already be partly overwritten, so a caller must not use it after an error.
template <class Layout>
OSErr CatalogFormat<Layout>::DecodeEntry(const UInt8* record, UInt32 length, HFSCatalogEntry* e) const {
  const UInt8* data = nullptr;
  UInt32 dataLength = 0;
  // The record type takes two bytes, so shorter data cannot even be classified.
  if (Layout::RecordData(record, length, &data, &dataLength) != noErr || dataLength < 2) return badMDBErr;
  if (!Layout::KeyName(record, length, &e->parentID, &e->name)) return badMDBErr;
  // Must run before TakeFolder or TakeFile, whose values would otherwise be wiped out again.
  Layout::ClearAbsentFields(e);
  const UInt16 type = Layout::RecordType(data, dataLength);
  if (type == kCatalogFolderRecord) {
    typename Layout::Folder folder;
    if (!Layout::DecodeFolder(data, dataLength, &folder)) return badMDBErr;
    e->folder = true;
    Layout::TakeFolder(folder, e);
  } else if (type == kCatalogFileRecord) {
    typename Layout::File file;
    if (!Layout::DecodeFile(data, dataLength, &file)) return badMDBErr;
    e->folder = false;
    e->valence = 0;
    Layout::TakeFile(file, BlockSize(), e);
  } else {
    return badMDBErr;
  }
  // The key is everything from the record's start up to its data, so with data at offset 18 it is
  // 18 bytes, kept exactly as stored.
  e->key.assign(record, data);
  e->data.assign(data, data + dataLength);
  return noErr;
}

// A stored key wins over parentID and name: after changing either, the caller must empty e.key or
// the record keeps its old place. *record is written only at the end, so a failure leaves it as it
// was.
template <class Layout>
OSErr CatalogFormat<Layout>::EncodeEntry(const HFSCatalogEntry& e, std::vector<UInt8>* record) const {
  std::vector<UInt8> key = e.key;
  if (key.empty())
    if (OSErr err = MakeKey(e.parentID, e.name, &key)) return err;
  // Fields the entry does not carry (reserved words, an HFS file's clump
  // size and type byte, an HFS Plus folder count not kept) and bytes past
  // the record stay as stored; a new record starts from zeros.
  std::vector<UInt8> data = e.data;
  const UInt32 size = e.folder ? Layout::kFolderDataSize : Layout::kFileDataSize;
  // Only ever grows the data, so the codecs below have a full structure to work on and a longer
  // record keeps its tail.
  if (data.size() < size) data.resize(size, 0);
  if (e.folder) {
    typename Layout::Folder folder;
    // Decoding the old bytes first gives PutFolder a structure in which the fields it does not set
    // already hold their stored values.
    Layout::DecodeFolder(data.data(), data.size(), &folder);
    Layout::PutFolder(e, &folder);
    Layout::EncodeFolder(folder, data.data());
  } else {
    typename Layout::File file;
    Layout::DecodeFile(data.data(), data.size(), &file);
    if (OSErr err = Layout::PutFile(e, BlockSize(), &file)) return err;
    Layout::EncodeFile(file, data.data());
  }
  record->assign(key.begin(), key.end());
  record->insert(record->end(), data.begin(), data.end());
  return noErr;
}

// The caller sets e->folder first, since it decides the data size and flags. The key, name and
// parentID are left alone.
template <class Layout>
void CatalogFormat<Layout>::InitEntry(HFSCatalogEntry* e) const {
  e->data.assign(e->folder ? Layout::kFolderDataSize : Layout::kFileDataSize, 0);
  const UInt32 now = Now();
  e->createDate = e->modifyDate = now;
  e->attributeModDate = e->accessDate = Layout::kKeepsAccessDates ? now : 0;
  e->backupDate = 0;
  e->flags = e->folder ? 0 : Layout::kNewFileFlags;
  e->valence = 0;
  e->folderCount = 0;
  e->textEncoding = 0;  // Mac OS Roman
  for (HFSForkInfo& f : e->forks) f = HFSForkInfo();
}

// The outputs are set only on success. Whether the thread is a folder's or a file's is not
// returned; KindOf tells that.
template <class Layout>
OSErr CatalogFormat<Layout>::DecodeThread(const UInt8* record, UInt32 length, UInt32* parentID,
                                          std::u16string* name) const {
  const UInt8* data = nullptr;
  UInt32 dataLength = 0;
  typename Layout::Thread thread;
  if (Layout::RecordData(record, length, &data, &dataLength) != noErr || !Layout::DecodeThread(data, dataLength, &thread))
    return badMDBErr;
  *parentID = thread.parentID;
  *name = Layout::ThreadName(thread);
  return noErr;
}

// A thread is filed under the node's own ID with an empty name, and its data points back to the
// entry. For folder 20 named "a" in folder 2, the key is (20, "") and the data holds 2 and "a".
template <class Layout>
OSErr CatalogFormat<Layout>::EncodeThread(UInt32 nodeID, bool folder, UInt32 parentID, std::u16string_view name,
                                          std::vector<UInt8>* record) const {
  std::vector<UInt8> key;
  if (OSErr err = MakeKey(nodeID, u"", &key)) return err;
  typename Layout::Thread thread;
  if (OSErr err = Layout::SetThreadName(name, &thread)) return err;
  thread.recordType = folder ? kCatalogFolderThreadRecord : kCatalogFileThreadRecord;
  thread.parentID = parentID;
  record->assign(key.begin(), key.end());
  // Sized only once the name is set, so that ThreadSize can take it into account.
  record->resize(key.size() + Layout::ThreadSize(thread));
  Layout::EncodeThread(thread, record->data() + key.size());
  return noErr;
}

// The member templates are defined in this source file, so a further layout needs its own
// instantiation here or its users will not link.
template class CatalogFormat<HFSCatalogLayout>;
template class CatalogFormat<HFSPlusCatalogLayout>;
