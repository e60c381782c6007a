/*
 * Gives the info windows their failure alerts, date conversion, check box reading, list strings
 * and item renaming, as free functions that keep no state between calls.
 */
#include "infowindows/FileInfoSupport.h"

#include "appframework/AlertsAndErrors.h"
#include "infowindows/ZGenericGetInfo.h"
#include "foundation/UnicodeStrings.h"
#include "platform/files/Files.h"
#include "platform/resources/TextResources.h"
#include "platform/toolbox/Clock.h"
#include "platform/ui/core/LPane.h"

namespace fileinfo {

namespace {
// The one-button layout the save failures use.
constexpr AlertLayout kSaveFailedLayout = 13;
}  // namespace

void AlertRenameFailed() {
  ShowListTextAlert(kInfoStringsID, kInfoStrRenameFailed, kSaveFailedLayout, kAlertIconCaution);
}

void AlertSaveFailed() {
  ShowListTextAlert(kInfoStringsID, kInfoStrSaveFailed, kSaveFailedLayout, kAlertIconCaution);
}

UInt32 LocalSeconds(const UTCDateTime& date) {
  // Answered before the conversion, so that an unset date is not turned into a real-looking one by
  // the time zone arithmetic.
  if (IsZeroUTCDateTime(date)) return 0;
  return UnixToMacLocalTime(UTCDateTimeToUnix(date));
}

Boolean IsChecked(const LPane* pane) { return pane && pane->GetValue() != 0; }

void GetInfoString(Str255 text, SInt16 index) {
  // Leaves an empty string if the lookup writes nothing.
  text[0] = 0;
  GetIndString(text, kInfoStringsID, index);
}

OSErr RenameItem(FSSpec& spec, HFSUniStr255& kept, const HFSUniStr255& name, TextEncoding hint) {
  if (CompareUnicodeStringsBinary(&name, &kept) == 0) return noErr;
  FSRef ref;
  // Without a reference the item cannot be renamed; nothing is tried.
  if (FSpMakeFSRef(&spec, &ref) != noErr) return noErr;
  FSRef renamed;
  if (OSErr err = FSRenameUnicode(&ref, name.length, name.unicode, hint, &renamed)) return err;
  FSSpec newSpec{};
  // The rename makes the old spec stale, so later calls need the one looked up from the new
  // reference.
  if (FSGetCatalogInfo(&renamed, kFSCatInfoNone, nullptr, nullptr, &newSpec, nullptr) == noErr) spec = newSpec;
  // Reached only after a successful rename; after a failure the old name stays, and the next call
  // sees the difference again.
  kept = name;
  return noErr;
}

}  // namespace fileinfo
