// The scan's data path as plain C, for the figure the machine allows: the
// image read in pieces of the scan's window size, every 512-byte step
// looked at as the block loop looks at it (the snapshot signature, the
// node kind and height, the first record's offset at the end of a node of
// either tree's size). What
// this reaches against dd is the cap for the scan itself.
#pragma once

#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace bench {

inline uint32_t ModelBE16(const unsigned char* p) { return uint32_t(p[0]) << 8 | p[1]; }

// The steps that look like leaf nodes of either size or carry the snapshot
// signature, or -1 when the image cannot be read.
inline long long ModelScan(const char* path, uint32_t window, uint32_t catalogNode, uint32_t extentsNode) {
  const uint32_t nodeSize = catalogNode > extentsNode ? catalogNode : extentsNode;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  // Room for a node that runs past the piece, as the scan's window has.
  unsigned char* buffer = static_cast<unsigned char*>(malloc(size_t(window) + nodeSize));
  if (buffer == nullptr) {
    close(fd);
    return -1;
  }
  long long leaves = 0, signatures = 0;
  off_t at = 0;
  uint32_t kept = 0;
  for (;;) {
    const ssize_t got = pread(fd, buffer + kept, window, at);
    if (got <= 0) break;
    at += got;
    const uint32_t valid = kept + uint32_t(got);
    uint32_t step = 0;
    for (; step + nodeSize <= valid; step += 512) {
      const unsigned char* node = buffer + step;
      if (node[0] == 'K' && node[1] == 'W' && node[2] == '0' && node[3] == '5') signatures++;
      if (node[8] == 0xFF && node[9] == 1 &&
          (ModelBE16(node + catalogNode - 2) == 14 || ModelBE16(node + extentsNode - 2) == 14))
        leaves++;
    }
    kept = valid - step;
    memmove(buffer, buffer + step, kept);
  }
  free(buffer);
  close(fd);
  return leaves + signatures;
}

}  // namespace bench
