// The resource fork of a File Manager item as the store of an open resource
// file: a fork kept open through the File Manager for as long as the file is
// open, so the resource file follows its item through renames and moves and
// the item cannot be deleted meanwhile.
#pragma once

#include <memory>
#include <string>

#include "platform/files/Files.h"
#include "platform/resources/ResourceForkStore.h"

class FileManagerForkStore : public ResourceForkStore {
 public:
  // fsRdPerm opens for reading; fsCurPerm for writing when allowed, else for
  // reading; the other permissions for writing (the File Manager's error when
  // that is refused). Write opens share the fork, so that the same resource
  // file can be opened twice.
  static OSErr Open(const FSRef* ref, SInt8 permission, std::unique_ptr<ResourceForkStore>* store);
  ~FileManagerForkStore() override;
  FileManagerForkStore(const FileManagerForkStore&) = delete;
  FileManagerForkStore& operator=(const FileManagerForkStore&) = delete;

  OSErr ReadAll(std::vector<uint8_t>* bytes) override;
  OSErr WriteAll(const std::vector<uint8_t>& bytes) override;
  bool IsWritable() const override { return fWritable; }
  std::string Identity() const override { return fIdentity; }
  SInt16 ForkRefNum() const override { return fRefNum; }

 private:
  FileManagerForkStore(FSIORefNum refNum, bool writable, std::string identity);
  FSIORefNum fRefNum;
  bool fWritable;
  std::string fIdentity;
};
