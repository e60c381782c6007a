// How the programs tell volumes of one name apart in words: a size
// ("640.0 MB") and where a volume lies ("disk3s2 on a 640.0 MB copy.img"),
// its names shown as text only (control characters replaced).
#pragma once

#include <string>

#include "devices/VolumeLocation.h"
#include "platform/toolbox/ToolboxTypes.h"

std::string SizeText(UInt64 bytes);
// The drive a volume lies on: a disk image by its file, which tells images
// of one size apart where their drive names read alike ("Disk Image").
std::string DriveText(const VolumeLocation& place);
// Item `placeItem` of the program's 'STR#' `listID` with ^0 the node, ^1
// the disk's size and ^2 the drive (DriveText); item
// `unknownItem` when the disk is not known.
std::string VolumeLocationText(const VolumeLocation& place, SInt16 listID, SInt16 placeItem, SInt16 unknownItem);
