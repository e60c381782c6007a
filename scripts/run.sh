#!/usr/bin/env bash
# The suite's main job on a sample disk: the snapshot tool, run as a user
# runs it, on the platform's sample disk (an Apple-partitioned image with an
# HFS Plus and an HFS volume). Everything lives in BUILD/run: the image and
# the private platform root the suite is installed and the disk mounted
# under. It stays there to be looked at; the next run starts afresh.
set -u
build=$(cd "${1:-build}" && pwd)
src=$(cd "$(dirname "$0")/.." && pwd)
run="$build/run"
image="$run/sample.img"
hdiutil="$build/tools/hdiutil/hdiutil"
tool="$build/snapshot/Snapwarden"

if [ "$(id -u)" != 0 ]; then
  echo "make run: the snapshot tool runs as root; run make run as root." >&2
  exit 1
fi

rm -rf "$run"
mkdir -p "$run/root"
export HALVIK_ROOT="$run/root"

echo "== The suite installed under the platform root $HALVIK_ROOT"
"$src/scripts/install-suite.sh" "$build" "$HALVIK_ROOT" || exit 1

echo "== The sample disk: $image"
"$build/tools/sampledisk/make-sample-disk" "$image" || exit 1

echo "== The disk attached and its volumes mounted"
attached=$("$hdiutil" attach "$image") || exit 1
echo "$attached"
disk=$(echo "$attached" | awk -F'\t' 'NR == 1 {sub("/dev/", "", $1); print $1}')

echo "== Snapwarden"
if [ -t 1 ]; then
  "$tool"
  status=$?
else
  # The tool echoes its log lines on a terminal only: give it one.
  script -qec "$(printf '%q' "$tool")" /dev/null
  status=$?
fi
echo "Snapwarden exited with status $status."

# The volumes are written through: the image holds what the tool wrote.
echo "== The snapshot files on each volume"
for program in mmls fls istat hmount hls; do
  command -v "$program" >/dev/null || echo "($program is missing: make deps installs it)"
done
mmls -t mac "$image" 2>/dev/null | awk '$0 ~ /Apple_HFS/ {print $3, $5}' | while read -r start length; do
  start=$((10#$start)); length=$((10#$length))
  signature=$(dd if="$image" bs=512 skip=$((start + 2)) count=1 status=none | head -c 2)
  if [ "$signature" = "H+" ]; then
    echo "-- HFS Plus volume at sector $start (sleuthkit):"
    fls -o "$start" -p "$image" | grep 'Halvik KW' | while IFS=$'\t' read -r entry name; do
      inode=${entry#* }; inode=${inode%%:*}; inode=${inode%%-*}
      size=$(istat -o "$start" "$image" "$inode" | awk -F'\t' '$1 == "Size:" {print $2}')
      printf '   %-20s %8s bytes\n' "$name" "$size"
    done
  elif [ "$signature" = "BD" ]; then
    echo "-- HFS volume at sector $start (hfsutils, hidden files shown):"
    volume="$run/hfs-$start.img"
    dd if="$image" of="$volume" bs=512 skip="$start" count="$length" status=none
    home=$(mktemp -d)
    HOME=$home hmount "$volume" >/dev/null && HOME=$home hls -a -l | grep 'Halvik KW' | sed 's/^/   /'
    HOME=$home humount >/dev/null 2>&1
    rm -rf "$home" "$volume"
  fi
done

if [ -n "$disk" ]; then "$hdiutil" detach "$disk" >/dev/null; fi
echo "== Kept in $run: the disk image and the platform root (attach it again with"
echo "   HALVIK_ROOT=$HALVIK_ROOT $hdiutil attach $image)"
exit "$status"
