// What the volume browser does to the items of its selection: delete with
// a question per item, unmount or put away a volume, Finder events, get-info
// windows, and a sector editor at a file's first allocation block. Each
// action takes its items (a volume row is its volume, parent ID 1 and the
// volume's name) and tells the window through callbacks where rows must go;
// failures deep inside are thrown and end the action (the window shows its
// command's error alert).
#pragma once

#include <functional>
#include <vector>

#include "platform/events/AppleEvents.h"
#include "platform/files/FilesTypes.h"
#include "platform/system/ProcessManager.h"
#include "platform/ui/core/UModelTypes.h"

class LCommander;
class LListener;
class ZBasicDeviceList;
class ZMacFsVolume;
class ZPartitionDriver;

// The question dialog of a deletion and its buttons' messages.
constexpr ResIDT kQXDeleteDialogID = 135;
enum : PaneIDT { kQXDeleteNoPane = 4, kQXDeleteAllPane = 5, kQXDeleteTextPane = 6 };
enum : MessageT {
  msg_QXDeleteYes = FourCC("%YES"),
  msg_QXDeleteNo = FourCC("%%NO"),
  msg_QXDeleteAll = FourCC("%ALL"),
  msg_QXDeleteCancel = FourCC("%CNL"),
};

// Alerts of the actions; ^0 the error number or the count.
enum : SInt16 {
  kQXDeleteErrorAlertID = 3202,
  kQXItemBusyAlertID = 3206,
  kQXItemOpenAlertID = 3207,
  kQXUnmountErrorAlertID = 3209,
  kQXDeletedCountAlertID = 3212,
};

// Items of STR# 2001 (the block editor's messages) the actions show.
enum : SInt16 {
  kQXDeleteQuestionItem = 18,
  kQXItemDeletedItem = 19,
  kQXVolumeUnmountedItem = 20,
  kQXVolumePutAwayItem = 21,
  kQXBothForksEmptyItem = 22,
  kQXUnmountQuestionItem = 23,
};

// The Finder's signature, and the events sent to it.
constexpr OSType kQXFinderSignature = FourCC("MACS");
constexpr AEEventClass kQXFinderEventClass = FourCC("FNDR");
enum : AEEventID {
  kQXFinderPutAway = FourCC("sput"),
  kQXFinderReveal = FourCC("srev"),
  kQXFinderShowInfo = FourCC("sinf"),
};

enum class QXDeleteAnswer { kUnasked, kYes, kNo, kAll, kCancel };

// Delete (command 3200): a question per item unless All was answered;
// volume roots are skipped. The deleted items are appended to the list;
// under All one notice gives their number. Answers the number deleted.
UInt32 DeleteItems(const std::vector<FSSpec>& selection, std::vector<FSSpec>* outDeleted);
// Asks (unless the answer is All) and deletes on Yes or All. The answer is
// updated; 0 when the item was deleted, 1 when it was not asked for.
OSErr ConfirmAndDeleteItem(const FSSpec& item, QXDeleteAnswer& answer, Boolean several);
// The question (dialog 135): panes 4 and 5 (No and All) are hidden for a
// single item.
void AskDeleteItem(const HFSUniStr255& name, QXDeleteAnswer& answer, Boolean several);
// Deletes a file or an empty folder: a notice of success unless under All,
// alert 3207 (open) or 3206 for a busy item, 3202 for other errors.
OSErr DeleteItem(const FSSpec& item, QXDeleteAnswer answer);

// Unmount ('UNmt'): exactly one item; asks, unmounts through the volume
// object found on the device list (null: one is made for the call), then
// `unmounted` (the window removes the row, and rescans for a volume root)
// and the notice. Alert 3209 on failure. Answers the error (-128 when the
// user said no).
OSErr UnmountVolume(const std::vector<FSSpec>& selection, ZBasicDeviceList* devices,
                    const std::function<void(const FSSpec&)>& unmounted);
// The question; true when the user chose to unmount.
Boolean ConfirmUnmount(const HFSUniStr255& name);

// Put away ('PTay'): exactly one item; the Finder's event, then `removed`
// (the row goes at once) and the notice.
void PutAwayVolume(const std::vector<FSSpec>& selection, const std::function<void(const FSSpec&)>& removed);
// 'srev' for each item below a volume root.
void RevealInFinder(const std::vector<FSSpec>& selection);
// 'sinf' for each item, then the Finder comes to the front.
void ShowFinderInfo(const std::vector<FSSpec>& selection);
// Sends the event with the item's 70-byte FSSpec as direct object, without
// waiting; a volume's root (its name, parent 2) is sent as the volume
// (parent 1). Failures are thrown.
void SendFinderEvent(const FSSpec& item, AEEventID eventID);
OSErr MakeFinderAddress(AEAddressDesc* outAddress);
// The first running process with the signature 'MACS'; procNotFound (-600)
// when none runs.
OSErr FindFinderProcess(ProcessSerialNumber* outProcess);
OSErr BringFinderToFront();

// Get info ('GTif'): a window per item, an open one brought to the front;
// `listener` (the browser) listens to the windows it opens.
void GetInfoOnItems(const std::vector<FSSpec>& selection, LListener* listener, LCommander* application,
                    ZBasicDeviceList* devices);
void OpenInfoWindowForItem(const FSSpec& item, LListener* listener, LCommander* application,
                           ZBasicDeviceList* devices);
void OpenInfoWindowForVolume(ZPartitionDriver* partition, LListener* listener, LCommander* application,
                             ZBasicDeviceList* devices);

// 'GoTo': a sector editor on the item's volume at the first allocation
// block of its data fork (of its resource fork when the data fork is
// empty). Folders do nothing; a file with both forks empty says so. A null
// device list: one is made for the call.
OSErr GoToFirstBlockOfItem(const FSSpec& item, ZBasicDeviceList* devices);
// The start block of the first extent of the fork, from the catalog.
UInt32 GetFirstForkBlock(ZMacFsVolume* volume, const FSSpec& item, Boolean dataFork);
