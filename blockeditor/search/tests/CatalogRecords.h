// HFS Plus catalog leaf records built in a test: keys, folders and threads.
#pragma once

#include <string>
#include <vector>

#include "formats/HFSFormat.h"

namespace catalogtest {

// Builds the bytes of catalog leaf records: an encoded key with the record's data right behind it.
// The folder and thread builders fill a record struct, make a key for it and hand both to one
// shared template, which appends the encoded data.
typedef std::vector<UInt8> Bytes;

inline Bytes PlusKey(UInt32 parent, const std::u16string& name) {
  // Sized for the longest key first, because the builder writes into this buffer; its return value
  // then becomes the size.
  Bytes key(kHFSPlusCatalogKeyMaxLength + 2, 0);
  const std::vector<UniChar> units(name.begin(), name.end());
  key.resize(BuildHFSPlusCatalogKey(parent, units.data(), UInt32(units.size()), key.data()));
  return key;
}

// The key, then the record's data encoded after it.
template <class Record, class Encode>
Bytes WithData(Bytes key, const Record& data, UInt32 size, Encode encode) {
  const size_t at = key.size();
  key.resize(at + size);
  encode(data, key.data() + at);
  return key;
}

inline Bytes PlusFolder(UInt32 parent, const std::u16string& name, UInt32 id) {
  HFSPlusCatalogFolder folder;
  folder.folderID = id;
  return WithData(PlusKey(parent, name), folder, kHFSPlusFolderRecordSize, EncodeHFSPlusCatalogFolder);
}

// A thread is keyed by the item's own ID and an empty name; the parent and the name go in the
// data.
inline Bytes PlusThread(UInt32 id, UInt32 parent, const std::u16string& name) {
  HFSPlusCatalogThread thread;
  thread.parentID = parent;
  thread.nodeName.length = UInt16(name.size());
  std::copy(name.begin(), name.end(), thread.nodeName.unicode);
  return WithData(PlusKey(id, u""), thread, HFSPlusThreadRecordSize(thread.nodeName.length),
                  EncodeHFSPlusCatalogThread);
}

}  // namespace catalogtest
