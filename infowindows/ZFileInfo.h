// The information window of a file ('Zfin', layout 25200): kind, fork
// sizes, dates, version, the locked attribute, eleven Finder flags, type
// and creator. A save writes the name, the flags (the ones without a box
// keep their values), type and creator and the lock.
//
// The lock is lifted for the save and put back on every failure after that
// when it was set and its box is still checked; a save whose Finder
// information cannot be read fails (the window stays changed).
#pragma once

#include "infowindows/FileInfoFacts.h"
#include "infowindows/FileInfoPanes.h"
#include "infowindows/ZGenericGetInfo.h"

class LPane;
class ZEditField;


class ZFileInfo : public ZGenericGetInfo {
 public:
  static constexpr ClassIDT class_ID = FourCC("Zfin");

  explicit ZFileInfo(LStream* stream);
  ~ZFileInfo() override;

  void LoadItem(const FSSpec& spec) override;
  Boolean SaveChanges() override;
  void GetItemFSSpec(FSSpec& specOut) const override;
  void FinishCreateSelf() override;

  // Operations of their own, in this order.
  // The name field, every check box and both fields.
  virtual void DisableEditing();
  // String 4 for 'cdev' and 'capp', 5 for 'INIT', 6 for any other type.
  virtual void SetKindFromType(OSType fileType);
  // The kept name as a length-prefixed string in the window's encoding.
  virtual void GetNameString(Str255 nameOut) const;

  // The first four characters of a field, zero bytes after a shorter text;
  // the four characters of a code into a field.
  OSType GetFileType() const;
  void SetFileType(OSType type);
  OSType GetCreator() const;
  void SetCreator(OSType creator);

  TextEncoding GetTextEncodingHint() const { return fTextEncodingHint; }
  void SetTextEncodingHint(TextEncoding hint) { fTextEncodingHint = hint; }
  // What LoadItem read of the resource fork.
  const FileResourceFacts& GetResourceFacts() const { return fFacts; }

 protected:
  struct FlagBox {
    PaneIDT paneID;
    UInt16 flag;
  };
  static const FlagBox kFileFlagBoxes[11];

  UInt16 ApplyFlagBoxes(UInt16 flags) const;
  void ShowFlagBoxes(UInt16 flags);
  // A decimal number into a text pane (nothing when missing).
  void SetPaneNumber(PaneIDT paneID, SInt32 value);
  // The file's lock (the node-locked flag); the call's result.
  OSErr SetFileLocked(Boolean locked);
  // The name, the Finder information and the lock, then the flush; each
  // failure alerts. The application window saves its memory size first.
  Boolean SaveFileInformation();

  FSSpec fSpec{};
  TextEncoding fTextEncodingHint = 0;
  FileResourceFacts fFacts;
  LControl* fLockedBox = nullptr;
  LPane* fVersionPane = nullptr;
  ZEditField* fTypeField = nullptr;
  ZEditField* fCreatorField = nullptr;
};
