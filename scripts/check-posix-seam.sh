#!/usr/bin/env bash
# Product code calls the seam's POSIX functions only through seam:: (see
# platform/posix/PosixSeam.h). Tests, fuzz drivers, benchmarks and the platform layer itself
# may call them directly, and so may the platform's stand-alone programs
# (tools/) and the File Manager's HFS back-end (volumes/hfsmount/), which
# serves seam routes of its own.
set -u
cd "$(dirname "$0")/.."
calls='open|read|write|pread|pwrite|lseek|fstat|stat|lstat|fcntl|fsync|fdatasync|ftruncate|posix_fadvise|chown|lchown|fchown|chmod|fchmod|unlink|rename|mkdir|rmdir|opendir|readdir|closedir|access|dup'
hits=$(git ls-files -- '*.cpp' '*.h' '*.c' \
  | grep -v -E '^(platform/|bench/|tests/|tools/|volumes/hfsmount/)|/tests/|/fuzz/' \
  | xargs -r grep -n -E "(^|[^A-Za-z0-9_.>:])(::|std::)?($calls)[[:space:]]*\(" \
  | grep -v -E '^[^:]+:[0-9]+:[[:space:]]*(//|\*)' || true)
if [ -n "$hits" ]; then
  echo "POSIX calls outside the seam (use seam::):"
  echo "$hits"
  exit 1
fi
echo "posix seam: clean"
