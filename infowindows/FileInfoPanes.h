// Pane IDs of the file, application, folder and volume-root windows,
// besides the common ones of ZGenericGetInfo.h.
#pragma once

#include "platform/ui/core/UModelTypes.h"

enum : PaneIDT {
  // Files.
  kInfoLockedBoxID = 8009,
  kInfoVersionPaneID = 8011,
  kInfoNoInitsBoxID = 8012,
  kInfoOnDeskBoxID = 8013,
  kInfoStationeryBoxID = 8016,
  kInfoSwitchLaunchBoxID = 8017,
  kInfoSharedBoxID = 8018,
  kInfoAliasBoxID = 8020,
  kInfoFileTypeFieldID = 8021,
  kInfoCreatorFieldID = 8022,
  // Files and folders.
  kInfoInvisibleBoxID = 8014,
  kInfoBundleBoxID = 8015,
  kInfoInitedBoxID = 8019,
  // Applications.
  kInfoPreferredSizePaneID = 8023,
  kInfoMinimumSizePaneID = 8024,
  kInfoPreferredKBFieldID = 8025,
  kInfoHas68KCodePaneID = 8026,
  kInfoFirstFragment68KPaneID = 8027,
  kInfoFirstFragmentPPCPaneID = 8028,
  // Folders.
  kInfoFileCountPaneID = 8029,
  kInfoFolderCountPaneID = 8030,
  kInfoExtraCountPaneID = 8033,  // filled by the device windows only
  // Volume roots.
  kInfoWhereFromPaneID = 8036,
  kInfoLockedIndicatorID = 8048,
};
