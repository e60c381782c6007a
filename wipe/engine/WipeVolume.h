// The whole-volume wipe: the volume is unmounted, every byte of its
// partition overwritten, a new empty volume written in its place by the
// suite's formatter (no script, no shell: the formatter runs in this
// process), and the partition mounted again.
#pragma once

#include <string>

#include "platform/toolbox/ToolboxTypes.h"

class WipeProgress;
class ZMacFsVolume;
class ZIO;
class ZProgress;

// String list of the program's names: item 1 the preferences folder, item
// 2 the preferences file, item 3 the default name of a new volume.
constexpr SInt16 kWipeNamesListID = 128;
constexpr SInt16 kDefaultVolumeNameItem = 3;

// Overwrites the volume's whole store (its partition) by the pass rule,
// progress in device blocks; the partition driver checks for a cancel
// between the chunks of a long transfer.
OSErr WipeVolume(ZMacFsVolume* volume, ZProgress* progress, bool secure);
// -44 for a write-protected volume; otherwise unmounts the volume (21007,
// its alert shown at once, when it stays in use) and reads its header into
// a new 512-byte handle. The handle is handed back also when the read
// fails; the caller disposes of it.
OSErr ReadVolumeHeaderForWipe(ZMacFsVolume* volume, Handle* outHeader);
// The progress maximum of a whole-volume wipe from its header, in device
// blocks: the volume's blocks (three times when secure) and a sixteenth.
UInt64 VolumeWipeMaximum(const UInt8* header, UInt32 deviceBlockSize, bool secure);
// Unmounts the volume and overwrites it; it stays unmounted.
OSErr WipeVolumeDevice(ZMacFsVolume* volume, WipeProgress* progress, bool secure);
// paramErr unless the format holds the name whole: HFS 1 to 27 Mac OS
// Roman bytes, HFS Plus 1 to 255 UTF-16 units, neither a ':'.
OSErr CheckNewVolumeName(const std::string& utf8, bool hfsPlus);
// The whole-volume wipe with its new volume: the name (UTF-8; empty: the
// default name) checked for the format, the volume wiped, a new empty
// volume written over its store and mounted again. `*outWrittenName` is
// the new volume's name once the store was written under, empty when the
// wipe ended before (a refused name, a volume in use or still mounted).
OSErr WipeAndReinitializeVolume(ZMacFsVolume* volume, WipeProgress* window, bool secure, const std::string& newName,
                                std::string* outWrittenName);
// Writes a new empty volume over the volume's store: HFS Plus inside an
// HFS wrapper for an HFS Plus volume, HFS for an HFS one. The volume
// object's cached structures are dropped first, never written.
OSErr ReinitializeVolume(ZMacFsVolume* volume, const std::string& utf8Name);
// A new empty volume over the whole store (HFS Plus in an HFS wrapper, or
// HFS), flushed.
OSErr FormatNewVolume(ZIO* store, bool hfsPlus, const std::string& utf8Name);
