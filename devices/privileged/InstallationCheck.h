// The start-up check that the suite's privileged components are installed
// safely: the private file system's extension (owned by root, not writable
// by group or others, not set-id) and, for a user who is not root, the
// helper tool (owned by root, set-uid, readable and executable by all).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>

#include "platform/toolbox/ToolboxTypes.h"

constexpr const char* kPrivateFsExtensionExecutable = "/System/Library/Extensions/vekfs.kext/Contents/MacOS/vekfs";

// What a program does when this answers false: ShowMissingComponentsAlertAndQuit
// (ui/ZAppStartup.h).
bool IsInstallationComplete();

// Platform extras for tests.
using InstallationStat = std::function<int(const char* path, struct stat* st)>;
// The check with another stat and effective user.
bool IsInstallationCompleteWith(const InstallationStat& statFunction, uid_t effectiveUser);
