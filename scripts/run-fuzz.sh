#!/usr/bin/env bash
# Builds every libFuzzer target with clang into build-fuzz (or FUZZ_BUILD, such
# as CI's sanitizer build, which holds them already) and runs each on a copy of
# its seed corpus. The targets share one time budget, FUZZ_TOTAL_SECONDS
# (default 240), so that a new target adds no minutes; FUZZ_SECONDS sets a
# time per target instead.
# Exits non-zero when a target crashes (or the fuzz build itself fails);
# slow inputs and a missing clang are reported but do not fail.
set -u
cd "$(dirname "$0")/.."
build=${FUZZ_BUILD:-build-fuzz}
total=${FUZZ_TOTAL_SECONDS:-240}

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
seconds=${FUZZ_SECONDS:-$((total / ${#manifests[@]}))}
[ "$seconds" -ge 5 ] || seconds=5
if ! cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"; then
  echo "run-fuzz: building the fuzz targets failed" >&2
  exit 1
fi

status=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/fuzz-artifacts"
for m in "${manifests[@]}"; do
  name=$(basename "$m" .txt)
  program=$(sed -n 1p "$m")
  seeds=$(sed -n 2p "$m")
  corpus="$work/$name"
  mkdir -p "$corpus"
  # New inputs go to the copy, never into the source tree.
  if [ -n "$seeds" ] && [ -d "$seeds" ]; then cp -r "$seeds"/. "$corpus"/; fi
  echo "run-fuzz: $name for ${seconds}s"
  "$program" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
    -timeout_exitcode=70 -error_exitcode=77 \
    -artifact_prefix="$build/fuzz-artifacts/$name-" "$corpus" >"$work/$name.log" 2>&1
  rc=$?
  case $rc in
    0) echo "run-fuzz: $name: no crash" ;;
    70) echo "run-fuzz: $name: an input ran too long (see $build/fuzz-artifacts)" >&2 ;;
    *)
      echo "run-fuzz: $name crashed (exit $rc); reproducer in $build/fuzz-artifacts" >&2
      tail -n 40 "$work/$name.log" >&2
      status=1
      ;;
  esac
done
exit $status
