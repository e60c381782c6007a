// QELCompatibilityCheck: run by a log-in shell's hook on its terminal, or
// started without a terminal, when it waits for console log-ins itself.
#include <unistd.h>

#include "compatcheck/CompatibilityCheck.h"

int main() { return RunCompatibilityCheck(::isatty(0) && ::isatty(1)); }
