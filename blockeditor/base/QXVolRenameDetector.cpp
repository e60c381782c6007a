/*
 * Polls the listed volumes and tells listeners about new names and vanished volumes. SpendTime
 * starts CheckAll once the interval has passed; CheckAll hands a copy of each entry to CheckVolume
 * and stores the copy back if it changed. CheckVolume broadcasts a loss itself, while CheckAll
 * broadcasts a rename.
 */
#include "blockeditor/base/QXVolRenameDetector.h"

#include <cstring>

#include "platform/toolbox/Clock.h"
#include "platform/toolbox/ToolboxException.h"
#include "volumes/hfs/ZVolume.h"

QXVolRenameDetector::QXVolRenameDetector(LListener* listener, Boolean startRepeating) : fLastCheck(TickCount()) {
  AddListener(ThrowIfNil(listener));
  if (startRepeating) StartRepeating();
}

void QXVolRenameDetector::AddVolume(ZVolume* volume) {
  Entry entry{};
  entry.volume = ThrowIfNil(volume);
  // The name is read before the entry is added, so a failed read leaves the table as it was.
  ThrowIfOSErr(volume->GetName(entry.name));
  fEntries.push_back(entry);
}

void QXVolRenameDetector::RemoveVolume(ZVolume* volume) {
  for (auto it = fEntries.begin(); it != fEntries.end(); ++it) {
    if (it->volume == volume) {
      fEntries.erase(it);
      return;
    }
  }
}

void QXVolRenameDetector::RemoveAllVolumes() { fEntries.clear(); }

void QXVolRenameDetector::CheckAll() {
  // By index: a listener may remove entries while it hears a broadcast.
  // The slot of one removed then holds the next entry, checked in turn
  // (two volumes of one disk go together).
  for (size_t i = 0; i < fEntries.size();) {
    if (fEntries[i].gone) {
      ++i;
      continue;
    }
    // A copy, because a listener that removes entries during CheckVolume would leave a reference
    // into the vector dangling.
    Entry entry = fEntries[i];
    const Boolean changed = CheckVolume(entry);
    // The slot now holds another volume or none, so the copy must not be written back; the index
    // stays put.
    if (i >= fEntries.size() || fEntries[i].volume != entry.volume) continue;
    if (changed) {
      // Stored before the broadcast, so listeners find the new name in the table.
      fEntries[i] = entry;
      if (!entry.gone) BroadcastMessage(msg_QXVolumeRenamed, entry.volume);
    }
    ++i;
  }
}

Boolean QXVolRenameDetector::CheckVolume(Entry& entry) {
  ZVolume* volume = ThrowIfNil(entry.volume);
  Str255 name = {0};
  const OSErr err = volume->GetName(name);
  if (err == volOffLinErr) {
    entry.gone = true;
    BroadcastMessage(msg_QXVolumeGone, volume);
    return true;
  }
  // Other errors leave the entry unchanged, to be tried again at the next check.
  if (err != noErr) return false;
  if (name[0] == entry.name[0] && std::memcmp(name + 1, entry.name + 1, name[0]) == 0) return false;
  std::memcpy(entry.name, name, size_t(name[0]) + 1);
  return true;
}

UInt32 QXVolRenameDetector::TicksUntilDue() const {
  // Unsigned subtraction stays right when the tick count wraps past zero.
  const UInt32 since = TickCount() - fLastCheck;
  return since >= kQXVolumeCheckTicks ? 0 : kQXVolumeCheckTicks - since;
}

void QXVolRenameDetector::SpendTime(const EventRecord&) {
  const UInt32 now = TickCount();
  if (now - fLastCheck < kQXVolumeCheckTicks) return;
  fLastCheck = now;
  CheckAll();
}
