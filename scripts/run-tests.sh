#!/usr/bin/env bash
# Runs every test of a build folder: the ordinary ones, then the slow ones
# with bounded sizes (HALVIK_SLOW_SCALE).
set -u
build=${1:-build}
jobs=$(nproc)
cd "$build" || exit 1
# The one volume a real Mac wrote lives in the shared folder beside the
# checkout; the cases that read it skip without it.
shared=$(sed -n 's/^HALVIK_SHARED_DIR:PATH=//p' CMakeCache.txt 2>/dev/null)
if [ ! -f "${shared:-../shared}/fixtures/mac-hfsplus.raw" ]; then
  echo "== no shared fixture folder at ${shared:-../shared}/fixtures: the cases that read mac-hfsplus.raw will be skipped"
fi
# Page faults are dear on virtual machines, and the tests fill and drop
# buffers of whole disk images: malloc's large blocks on transparent huge
# pages (where the kernel offers them on request) halve the time of such
# tests.
export GLIBC_TUNABLES=${GLIBC_TUNABLES:-glibc.malloc.hugetlb=1}
status=0
start=$SECONDS
# The terminal walk-throughs spend most of their time waiting for the screen:
# they run beside the other tests, in a ctest of their own, instead of holding
# a core each. Their output follows the other tests' output.
walk_jobs=$((jobs / 2 > 2 ? jobs / 2 : 2))
# They share the cores with the other tests, and in a build without
# optimisation or under the sanitizers a screen can take longer than their
# twenty seconds to come: each wait may last a minute (a screen that comes
# sooner ends it at once).
export HALVIK_WALK_WAIT_SCALE=${HALVIK_WALK_WAIT_SCALE:-3}
walk_log=$(mktemp)
# Every case a test program skips is named here (tests/fixtures/TestMain.cpp)
# and listed at the end, so that a run without a tool or a fixture cannot
# pass for a full one.
export HALVIK_SKIP_LOG
HALVIK_SKIP_LOG=$(mktemp)
# Each ctest run's report, with every test's output: a skipped walk-through
# or script is named from it (skipped_tests, below).
reports=$(mktemp -d)
trap 'rm -rf "$walk_log" "$HALVIK_SKIP_LOG" "$reports"' EXIT
ctest --output-on-failure -j "$walk_jobs" -L tmux -LE slow --timeout 1500 --output-junit "$reports/walk.xml" \
  >"$walk_log" 2>&1 &
walk_pid=$!
# The other tests yield the cores to them: a walk-through that waits for a
# screen the program has no core to draw only lengthens the run.
nice -n 10 ctest --output-on-failure -j "$jobs" -LE 'slow|tmux' --timeout 1500 --output-junit "$reports/other.xml" ||
  status=1
wait "$walk_pid" || status=1
echo "== the terminal walk-throughs"
cat "$walk_log"
if ctest -N -L slow 2>/dev/null | grep -q 'Test *#'; then
  HALVIK_SLOW_SCALE=${HALVIK_SLOW_SCALE:-1} ctest --output-on-failure -j "$jobs" -L slow --timeout 1500 \
    --output-junit "$reports/slow.xml" || status=1
fi
# The tests ctest reports skipped (exit 77), from the reports: each named
# with the last line it printed, its reason. A test program's skipped cases
# are in the log already, under their own names; its listing of them is how
# it is told from a walk-through.
skipped_tests() {
  awk '
    function unescaped(s) {
      gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s); gsub(/&apos;/, "\047", s)
      gsub(/&amp;/, "\\&", s)
      return s
    }
    /<testcase / {
      name = $0; sub(/.*<testcase name="/, "", name); sub(/".*/, "", name)
      skipped = 0; cases = 0; last = ""
    }
    /<skipped / && !output { skipped = 1 }
    {
      line = $0
      if (!output && (at = index(line, "<system-out>"))) { output = 1; line = substr(line, at + 12) }
      if (output) {
        if ((at = index(line, "</system-out>"))) { output = 0; line = substr(line, 1, at - 1) }
        if (line ~ /^\[  SKIPPED \]/) cases = 1
        if (line ~ /[^[:space:]]/) last = line
      }
    }
    /<\/testcase>/ && skipped && !cases {
      sub(/^[[:space:]]+/, "", last); sub(/[[:space:]]+$/, "", last)
      print unescaped(name) ": " (last == "" ? "skipped, with no word why" : unescaped(last))
    }
  ' "$reports"/*.xml 2>/dev/null
}
skipped_tests >> "$HALVIK_SKIP_LOG"
if [ -s "$HALVIK_SKIP_LOG" ]; then
  echo "== skipped cases, each with its reason"
  sort -u "$HALVIK_SKIP_LOG" | sed 's/^/  /'
else
  echo "== no case was skipped"
fi
# CI prints the time of each test pass under its step (see .ci/run).
if [ -n "${HALVIK_STEP_TIMES:-}" ]; then
  printf '    %-32s %6d\n' "of which the tests of $build" $((SECONDS - start)) >> "$HALVIK_STEP_TIMES.part"
fi
exit $status
