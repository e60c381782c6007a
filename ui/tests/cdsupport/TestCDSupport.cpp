// A support bundle's executable for the start-up tests: each call of its
// entry point appends one line to the file HALVIK_TEST_CDSUPPORT_LOG names,
// so the count survives the object being unloaded.
#include <cstdio>
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) int CDSupportMain() {
  const char* log = std::getenv("HALVIK_TEST_CDSUPPORT_LOG");
  if (log == nullptr) return 0;
  if (FILE* f = std::fopen(log, "a")) {
    std::fputs("called\n", f);
    std::fclose(f);
  }
  return 1;
}
