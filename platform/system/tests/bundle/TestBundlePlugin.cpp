// The executable of a loadable test bundle: counts its calls.
namespace {
int gCalls = 0;
}

extern "C" __attribute__((visibility("default"))) int HalvikTestBundleCall() { return ++gCalls; }
