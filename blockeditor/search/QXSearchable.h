// The part of an editor window that owns its Find: the current search, the
// I/O searched (retained), the Find dialog and the window's device. The
// window answers where it stands and shows what was found.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

class LCommander;
class QXDevice;
class QXSearch;
class QXSearchDialogBox;
class ZIO;

enum : SInt32 { kQXCmdFind = 4200, kQXCmdFindAgain = 4220 };

class QXSearchable {
 public:
  QXSearchable() = default;
  virtual ~QXSearchable();
  QXSearchable(const QXSearchable&) = delete;
  QXSearchable& operator=(const QXSearchable&) = delete;

  // Go to the sector and select bytes offset .. offset + length - 1 there.
  virtual void ShowFound(UInt64 sector, Boolean select, UInt32 offset, UInt16 length) = 0;
  // The sector the window shows.
  virtual UInt64 GetCurrentBlock() = 0;
  virtual QXDevice* GetDevice() const { return fDevice; }
  virtual void SetDevice(QXDevice* device) { fDevice = device; }
  // Once only: the dialog (when this window is its commander), the search
  // and the I/O go.
  virtual void ReleaseSearch();

  void SetIO(ZIO* io);
  ZIO* GetSearchIO() const { return fIO; }
  void SetSearch(QXSearch* search);
  QXSearch* GetSearch() const { return fSearch; }
  QXSearchDialogBox* GetSearchDialog() const { return fDialog; }

  // Find and Find Again; other commands are not handled (false).
  Boolean FindCommandStatus(SInt32 command, Boolean& enabled, Boolean& usesMark, UInt16& mark, Str255 name);
  Boolean ObeyCommand(SInt32 command);

 protected:
  // The window as the dialog's commander (null: the application's).
  virtual LCommander* GetSearchCommander() { return nullptr; }

 private:
  void MakeDialog();

  enum : UInt8 { kOwnsDialog = 0x80, kReleased = 0x40 };
  QXSearch* fSearch = nullptr;
  ZIO* fIO = nullptr;
  QXSearchDialogBox* fDialog = nullptr;
  UInt8 fFlags = 0;
  QXDevice* fDevice = nullptr;
};
