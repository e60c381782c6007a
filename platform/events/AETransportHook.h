// The transport set with AESetTransport, for the Apple Event Manager's own
// files (members may be null).
#pragma once

#include "platform/events/AppleEvents.h"

const AETransport& AECurrentTransport();
