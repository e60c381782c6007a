// Opening a path the way a privileged program must: component by component
// from "/", never following a symbolic link anywhere in it, and refusing
// empty, "." and ".." components.
#pragma once

#include <string>

// `flags` are for the last component (O_NOFOLLOW and O_CLOEXEC are added).
// 0 or a Linux errno value (ELOOP when any component is a link).
int OpenWithoutLinks(const std::string& path, int flags, int* fd);
