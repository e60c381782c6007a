/*
 * Defines the two shared flags; both start out false.
 */
#include "blockeditor/base/QXVolumeBroadcast.h"

Boolean gVolumeBroadcastSuppressed = false;
Boolean gVolumeBroadcastPending = false;
