#!/usr/bin/env bash
# Product code calls the seam's POSIX functions only through seam:: (see
# platform/posix/PosixSeam.h). Tests, benchmarks and the platform layer itself
# may call them directly; so may the File Manager's HFS back-end, which joins
# the seam from volumes/hfsmount, and the platform's programs in tools/.
set -u
cd "$(dirname "$0")/.."
calls='open|read|write|pread|pwrite|lseek|fstat|stat|lstat|fcntl|fsync|fdatasync|ftruncate|chown|lchown|fchown|chmod|fchmod|unlink|rename|mkdir|rmdir|opendir|readdir|closedir|access|dup'
hits=$(git ls-files -- '*.cpp' '*.h' '*.c' \
  | grep -v -E '^(platform/|volumes/hfsmount/|tools/|bench/|tests/)|/tests/' \
  | xargs -r grep -n -E "(^|[^A-Za-z0-9_.>:])(::|std::)?($calls)[[:space:]]*\(" \
  | grep -v -E '^[^:]+:[0-9]+:[[:space:]]*(//|\*)' || true)
if [ -n "$hits" ]; then
  echo "POSIX calls outside the seam (use seam::):"
  echo "$hits"
  exit 1
fi
echo "posix seam: clean"
