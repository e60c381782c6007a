// The preview disk-image plug-in (bundle QELPlugin): a backing-store plug-in
// of the disk-image framework for the recovery program's preview description
// files. Sectors inside the file's extents come from the program's sector
// server, all others from the device the file names (PreviewImageReader).
#pragma once

#include "platform/diskimage/DiskImagePlugIn.h"
#include "platform/system/CFBundle.h"
#include "previewplugin/PreviewImageReader.h"

// The plug-in's exports.
extern "C" void* JMPreviewCFPlugInFactory(CFAllocatorRef allocator, CFUUIDRef typeID);
extern "C" CFBundleRef sDiskImagesFrameworkBundleRef;

// A framework function by name, loading the framework bundle from the
// private frameworks folder on first use; null when either is missing.
void* GetDiskImagesFunction(const char* name);
