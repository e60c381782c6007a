// Every fixed system location the suite names (/tmp, /Library/..., /Volumes,
// /etc/halvik, /var/run, the user's home, /sys/block) is reached through
// PlatformPath, which puts it under the platform root: the environment
// variable HALVIK_ROOT, or "/" when it is unset or empty.
#pragma once

#include <string>
#include <string_view>

// The root folder without a trailing slash ("" for "/").
std::string PlatformRoot();
// A system path (absolute) under the platform root.
std::string PlatformPath(std::string_view systemPath);
// A folder of the real user's (getuid) home under the platform root:
// `below` is "" or starts with '/' ("/Library/Preferences"). The home is the
// password database's, "/" when it names none.
std::string RealUserFolder(std::string_view below);
// Why the platform root cannot be used, or "" when it can: unset or empty
// (the system's "/"), or an absolute path naming an existing folder. Every
// program checks it at start-up: a relative root would put mount points and
// the disk table wherever the program happens to run.
std::string PlatformRootProblem();
// Overrides HALVIK_ROOT for this process (the privileged helper uses it when
// it must not trust its caller's environment); an empty string clears it.
void SetPlatformRootOverride(const std::string& root);
