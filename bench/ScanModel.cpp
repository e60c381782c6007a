// The plain C model of the scan's data path (bench/ScanModel.h) as a
// program of its own, for ScanBench's whole-program rows: it needs no C++
// runtime, so its start-up is a C program's, as dd's is.
//
//   bench_ScanModel IMAGE WINDOW CATALOGNODE EXTENTSNODE
//
// Prints the steps it took for leaves. With --load-only it ends at once.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "bench/ScanModel.h"

int main(int argc, char** argv) {
  if (argc == 2 && strcmp(argv[1], "--load-only") == 0) return 0;
  if (argc != 5) {
    fprintf(stderr, "usage: bench_ScanModel IMAGE WINDOW CATALOGNODE EXTENTSNODE\n");
    return 1;
  }
  const long long leaves = bench::ModelScan(argv[1], uint32_t(strtoul(argv[2], nullptr, 10)),
                                            uint32_t(strtoul(argv[3], nullptr, 10)),
                                            uint32_t(strtoul(argv[4], nullptr, 10)));
  if (leaves < 0) {
    perror(argv[1]);
    return 1;
  }
  printf("%lld leaves\n", leaves);
  return 0;
}
