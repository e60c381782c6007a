// Disk-image plug-ins and the framework link no library of the suite: the
// process that loads them provides the platform's calls they make. Calling
// this from the loader keeps every one of those calls in the program, and
// halvik_plugin_host (CMake) exports them to the loaded libraries.
#pragma once

void KeepPlugInHostSymbols();
