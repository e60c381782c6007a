#include "platform/resources/SystemResources.h"

namespace {

// The generic file, folder, application and volume icons keep the IDs the
// system's own icons had; the others follow them.
const SystemIconEntry kIcons[] = {
    {FourCC("docu"), -4000, "generic file"},
    {FourCC("fldr"), -3999, "generic folder"},
    {FourCC("APPL"), -3996, "generic application"},
    {FourCC("hdsk"), -3995, "hard disk and generic volume"},
    {FourCC("help"), -3980, "help"},
    {FourCC("asnd"), -3979, "sort ascending"},
    {FourCC("dsnd"), -3978, "sort descending"},
    {FourCC("lock"), -3977, "locked"},
    {FourCC("stop"), 0, "stop alert"},
    {FourCC("note"), 1, "note alert"},
    {FourCC("caut"), 2, "caution alert"},
};

}  // namespace

const SystemIconEntry* SystemIcons(size_t* count) {
  *count = sizeof kIcons / sizeof kIcons[0];
  return kIcons;
}

const SystemIconEntry* FindSystemIcon(OSType type) {
  for (const SystemIconEntry& e : kIcons)
    if (e.type == type) return &e;
  return nullptr;
}
