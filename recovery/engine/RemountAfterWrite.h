// Mounting a disk's volumes again after the engine wrote to it behind
// their backs (a restore, a rebuild onto the disk).
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

class ZBasicDevice;
class ZBlockedDevice;
class ZIO;
class ZPartitionDriver;

// The window the engine asks whether to mount the disk's volumes again.
constexpr SInt16 kRemountPromptID = 1009;
// The user chose to stop there.
constexpr OSErr kRemountStoppedErr = 4999;

// The volume partition of the disk, mounted or not, whose first ten sectors
// equal the ten at `sector` of `io` (an embedded volume's are compared from
// its wrapper's start); a new driver the caller releases, or null.
ZPartitionDriver* FindPartitionHolding(ZBasicDevice* disk, ZIO* io, UInt64 sector);

// `device` a partition driver: mounts it again. A whole disk: mounts the
// partition holding `sector` of `io` (handed out through `partition` when
// given; one mounted already is only handed out), else, unless `quiet`,
// asks (900 go on, 901 stop: 4999), re-reads the disk's map and mounts
// every volume of it that is not mounted.
// readOnly: every volume is mounted for reading only (after a preview the
// damaged volume must not change before a rebuild is confirmed).
OSErr RemountAfterWrite(ZBlockedDevice* device, ZPartitionDriver** partition, ZIO* io, UInt64 sector, bool quiet,
                        bool readOnly = false);
