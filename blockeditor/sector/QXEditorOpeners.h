// The calls that open sector editor windows: through the device picker, on
// the volume of a device or partition object, on a volume object, and at a
// block or catalog node of a volume (the other windows' way in).
#pragma once

#include "platform/ui/core/LCommander.h"

class QXWindow;
class ZBlockedDevice;
class ZMacFsVolume;

// The picker, then a window on the choice; null when cancelled.
QXWindow* OpenEditorWithPicker(LCommander* super);
// A window on the volume of the object (an HFS wrapper opens as its HFS
// Plus volume); null when it holds none. A null super means the top
// commander.
QXWindow* OpenEditorOnVolumeOf(ZBlockedDevice* device, LCommander* super);
QXWindow* OpenEditorOnVolume(ZMacFsVolume* volume, LCommander* super);
// A window on the mounted volume, or on the partition object's volume,
// showing that sector. Throws 'nilP' when no window opens and -1 (no
// window left open) for a sector past the volume's end.
QXWindow* OpenEditorAtBlock(SInt16 vRefNum, UInt64 sector);
QXWindow* OpenEditorAtBlockOfVolume(ZBlockedDevice* partition, UInt64 sector);
// A window on the volume showing the catalog node of the tree position
// (node number in the high half).
QXWindow* OpenEditorAtCatalogNode(ZMacFsVolume* volume, UInt32 treePosition);
// The application's New: the picker (0), or a window on that mounted volume.
LCommander* NewEditorForApplication(LCommander* super, SInt16 vRefNum);
// Registers the window's layout classes.
void RegisterSectorWindowClasses();
