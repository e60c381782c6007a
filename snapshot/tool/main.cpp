// Snapwarden: records the structures of each protected volume into its
// snapshot files. See SnapwardenTool.h.
#include "snapshot/SnapwardenTool.h"

int main(int argc, char** argv) { return SnapwardenMain(argc, argv); }
