/*
 * Presents a noted, unfinished partition wipe as an object whose Wipe finishes it, and words the
 * texts about it. The constructor copies the note and derives the short name from it. Wipe passes
 * the note to FinishUnfinishedWipe and gets back a result code and a problem text: the text
 * decides whether an alert is shown, the result whether the disk list is refreshed.
 */
#include "wipe/model/YBUnfinishedWipe.h"

#include "appframework/AlertsAndErrors.h"
#include "foundation/NumberFormatting.h"
#include "platform/resources/TextResources.h"
#include "platform/text/CFString.h"
#include "wipe/model/YBAppState.h"

namespace {

const UInt8 kNoName[1] = {0};

// "/images/disk.img" gives "disk.img"; a path without a slash comes back whole.
std::string LastComponent(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The progress window's name: "partition 2 of disk.img", in Mac OS Roman.
void ShortName(const UnfinishedWipe& note, Str255 out) {
  const std::string utf8 = "partition " + std::to_string(note.partition) + " of " + LastComponent(note.backing);
  out[0] = 0;
  if (CFStringRef s = CFStringCreateWithUTF8(utf8)) {
    // A failed conversion leaves an empty name, not a partial one.
    if (!CFStringGetPascalString(s, out, 256, kCFStringEncodingMacRoman)) out[0] = 0;
    CFRelease(s);
  }
}

std::string ListText(SInt16 index) {
  Str255 text;
  text[0] = 0;
  GetIndString(text, kUnfinishedWipeTextsID, index);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

}  // namespace

// Partition 2 of an image, starting at block 64 of 512 bytes, reads "partition 2 of the disk image
// disk.img (", its size, then " from byte 32768)". A block disk keeps its full backing path.
std::string DescribeUnfinishedWipe(const UnfinishedWipe& note) {
  Str255 size;
  size[0] = 0;
  FormatByteSize(note.length, size);
  const std::string disk = note.kind == DiskRecord::Kind::kBlock ? "disk " + note.backing
                                                                   : "disk image " + LastComponent(note.backing);
  return "partition " + std::to_string(note.partition) + " of the " + disk + " (" +
         std::string(reinterpret_cast<const char*>(size + 1), size[0]) + " from byte " + std::to_string(note.start) +
         ")";
}

YBUnfinishedWipe::YBUnfinishedWipe(const UnfinishedWipe& note)
    : YBObject(nullptr, kWipeKindDisk, kNoName), fNote(note) {
  // The base is built with an empty name, which is replaced here.
  ShortName(note, fName);
}

OSErr YBUnfinishedWipe::Wipe(WipeProgress* window, bool, const std::string&) {
  std::string problem;
  const OSErr result = FinishUnfinishedWipe(fNote, window, &problem);
  YBAppState* state = YBAppState::Current();
  if (!problem.empty()) {
    CFStringRef where = CFStringCreateWithUTF8(DescribeUnfinishedWipe(fNote));
    CFStringRef why = CFStringCreateWithUTF8(problem);
    (void)ShowCFParamAlert(kUnfinishedWipeTextsID, 6, where, why, nullptr, nullptr, kAlertLayoutOneButton,
                           kAlertIconCaution);
    // CFRelease must not be given null, and either string may have failed to be created.
    if (where) CFRelease(where);
    if (why) CFRelease(why);
    if (state) state->NoteErrorShown(result);
  }
  // The new volume is listed once it is mounted.
  if (result == noErr && state) state->RefreshDiskList();
  return result;
}

std::string UnfinishedWipePassesText(bool secure) { return ListText(secure ? 5 : 4); }
