#!/usr/bin/env bash
# Builds every libFuzzer target with clang into build-fuzz (or FUZZ_BUILD, such
# as CI's sanitizer build, which holds them already) and runs each on a copy of
# its seed corpus. The targets run side by side, one per core, and share one
# wall-time budget, FUZZ_TOTAL_SECONDS (default 150), so that a new target adds
# no minutes; FUZZ_SECONDS sets a time per target instead.
# Exits non-zero when a target crashes (or the fuzz build itself fails);
# slow inputs and a missing clang are reported but do not fail.
set -u
cd "$(dirname "$0")/.."
build=${FUZZ_BUILD:-build-fuzz}
total=${FUZZ_TOTAL_SECONDS:-150}
jobs=$(nproc)

if ! command -v clang++ >/dev/null 2>&1; then
  echo "run-fuzz: clang++ not found; fuzz targets skipped" >&2
  exit 0
fi
rm -rf "$build/fuzz-targets"
if ! CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DHALVIK_FUZZ=ON >/dev/null; then
  echo "run-fuzz: configuring $build failed" >&2
  exit 1
fi
shopt -s nullglob
manifests=("$build"/fuzz-targets/*.txt)
if [ ${#manifests[@]} -eq 0 ]; then
  echo "run-fuzz: no fuzz targets"
  exit 0
fi
targets=()
for m in "${manifests[@]}"; do targets+=("$(basename "$m" .txt)"); done
seconds=${FUZZ_SECONDS:-$((total * jobs / ${#manifests[@]}))}
[ "$seconds" -ge 2 ] || seconds=2
if ! cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"; then
  echo "run-fuzz: building the fuzz targets failed" >&2
  exit 1
fi

status=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/fuzz-artifacts"
# One target: its exit status is that of the fuzzer, its log in $work.
fuzz_one() {
  local m=$1 name program seeds corpus
  name=$(basename "$m" .txt)
  program=$(sed -n 1p "$m")
  seeds=$(sed -n 2p "$m")
  corpus="$work/$name"
  mkdir -p "$corpus"
  # New inputs go to the copy, never into the source tree.
  if [ -n "$seeds" ] && [ -d "$seeds" ]; then cp -r "$seeds"/. "$corpus"/; fi
  "$program" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
    -timeout_exitcode=70 -error_exitcode=77 \
    -artifact_prefix="$build/fuzz-artifacts/$name-" "$corpus" >"$work/$name.log" 2>&1
}
report() {
  local name=$1 rc=$2
  case $rc in
    0) echo "run-fuzz: $name: no crash ($(grep -o 'Done [0-9]* runs' "$work/$name.log" | cut -d' ' -f2) runs)" ;;
    70) echo "run-fuzz: $name: an input ran too long (see $build/fuzz-artifacts)" >&2 ;;
    *)
      echo "run-fuzz: $name crashed (exit $rc); reproducer in $build/fuzz-artifacts" >&2
      tail -n 40 "$work/$name.log" >&2
      status=1
      ;;
  esac
}
echo "run-fuzz: ${#manifests[@]} targets for ${seconds}s each, $jobs at a time"
declare -A running=()
wait_one() {
  local pid rc
  wait -n -p pid "${!running[@]}"
  rc=$?
  report "${running[$pid]}" "$rc"
  unset "running[$pid]"
}
for m in "${manifests[@]}"; do
  [ "${#running[@]}" -lt "$jobs" ] || wait_one
  fuzz_one "$m" &
  running[$!]=$(basename "$m" .txt)
done
while [ "${#running[@]}" -gt 0 ]; do wait_one; done
exit $status
