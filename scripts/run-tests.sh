#!/usr/bin/env bash
# Runs every test of a build folder: the ordinary ones, then the slow ones
# with bounded sizes (HALVIK_SLOW_SCALE).
set -u
build=${1:-build}
jobs=$(nproc)
cd "$build" || exit 1
status=0
start=$SECONDS
ctest --output-on-failure -j "$jobs" -LE slow --timeout 1500 || status=1
if ctest -N -L slow 2>/dev/null | grep -q 'Test *#'; then
  HALVIK_SLOW_SCALE=${HALVIK_SLOW_SCALE:-1} ctest --output-on-failure -j "$jobs" -L slow --timeout 1500 || status=1
fi
# CI prints the time of each test pass under its step (see .ci/run).
if [ -n "${HALVIK_STEP_TIMES:-}" ]; then
  printf '    %-32s %6d\n' "of which the tests of $build" $((SECONDS - start)) >> "$HALVIK_STEP_TIMES.part"
fi
exit $status
