// The system actions the suite once ran as commands (loading and unloading
// its kernel extension, restarting the machine) as logged state changes
// under the platform root. Nothing here runs a program or a shell.
//
// State: var/run/vek-platform/extensions (one loaded bundle identifier a
// line). Log: var/log/halvik/system.log (one action a line).
#pragma once

#include <string>
#include <vector>

constexpr const char* kSystemActionLogPath = "/var/log/halvik/system.log";
constexpr const char* kLoadedExtensionsPath = "/var/run/vek-platform/extensions";

// Loads the extension bundle at a path: its identifier is read from the
// bundle's Contents/Info.plist ("CFBundleIdentifier"), else the bundle's
// folder name without ".kext". 0, or an errno value.
int KextLoad(const std::string& bundlePath);
// Unloads by bundle identifier; unloading one that is not loaded is 0.
int KextUnload(const std::string& bundleIdentifier);
bool IsKextLoaded(const std::string& bundleIdentifier);
std::vector<std::string> LoadedKexts();

// Records a restart request; the machine is never restarted.
void RequestSystemRestart(const std::string& requester);

// Appends one line to the action log (best effort).
void LogSystemAction(const std::string& line);
std::vector<std::string> ReadSystemActionLog();
