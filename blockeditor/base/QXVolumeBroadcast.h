// The volume-change broadcast of the block editor ('RSBS' from the
// application): while the device list mounts or unmounts a volume itself
// it suppresses the broadcast, and a change that arrives meanwhile is kept
// pending for it to send later.
#pragma once

#include "platform/ui/core/UModelTypes.h"

constexpr MessageT msg_QXVolumesChanged = FourCC("RSBS");

extern Boolean gVolumeBroadcastSuppressed;
extern Boolean gVolumeBroadcastPending;
