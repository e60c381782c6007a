// Attaching and ejecting the preview image.
#include <atomic>

#include "recovery/engine/JMDiskImage.h"

namespace {
// The stubs answer "not implemented" until the attach and eject exist.
constexpr OSErr kUnimplemented = -4;
std::atomic<bool> gEjecting{false};
}  // namespace

bool JMDiskImage::IsEjecting() { return gEjecting.load(); }

OSErr JMDiskImage::Mount() { return kUnimplemented; }

OSErr JMDiskImage::Unmount() { return kUnimplemented; }
