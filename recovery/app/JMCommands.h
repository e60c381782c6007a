// The recovery program's commands, which its menus, its windows and its
// application object share, and the busy cursor its long work shows.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"
#include "platform/ui/core/UModelTypes.h"

enum : CommandT {
  cmd_JMQuit = 10,
  cmd_JMPreferences = 27,
  cmd_JMInfo = FourCC("Info"),
  cmd_JMEject = FourCC("Ejec"),
  cmd_JMScanCatalog = FourCC("RecC"),
  cmd_JMScanWhole = FourCC("RecF"),
  cmd_JMSearch = FourCC("Reco"),
  cmd_JMSearchStart = FourCC("StKW"),
  cmd_JMRebuild = FourCC("Rebu"),
  cmd_JMQuickSearch = FourCC("QiKW"),
  cmd_JMPartialSearch = FourCC("PaKW"),
  cmd_JMDeepSearch = FourCC("DeKW"),
  cmd_JMQuickRebuild = FourCC("QiRb"),
  cmd_JMPartialRebuild = FourCC("PaRB"),
  cmd_JMStop = FourCC("Stop"),
  cmd_JMAddDisk = FourCC("AdDk"),
  cmd_JMShowDisk = FourCC("ShDk"),
};

constexpr SInt16 kJMScanCursorID = 22800;
