// How the preview image reaches the disk-image tool: as root our hdiutil
// (an argument vector and its exit status, never a shell), for an ordinary
// user the privileged helper (requests 25 and 12). Tests stand in a tool of
// their own to script failures.
#pragma once

#include <string>

#include "platform/toolbox/ToolboxTypes.h"

class PreviewDiskTool {
 public:
  virtual ~PreviewDiskTool();
  // Attaches a description file (host path) read-only and mounts its
  // volumes: 0 with the number of the disk made, or the failure (-1 when
  // the tool did not say why).
  virtual OSErr Attach(const std::string& path, int* diskNumber) = 0;
  // Force-ejects a whole disk ("disk3"): 0 when the request was accepted.
  virtual OSErr Eject(const std::string& bsdName) = 0;
  // The number of the disk holding a File Manager volume, 0 when unknown.
  virtual int DiskOfVolume(SInt16 vRefNum);
  // Whether any volume of a disk is still in the mount list.
  virtual bool IsDiskMounted(int diskNumber);
};

// The tool in use (the system's unless a test stood one in).
PreviewDiskTool& GetPreviewDiskTool();
// Stands a tool in (null: the system's again); answers the one replaced.
PreviewDiskTool* SetPreviewDiskTool(PreviewDiskTool* tool);
