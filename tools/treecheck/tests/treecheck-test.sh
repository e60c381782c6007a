#!/usr/bin/env bash
# treecheck on the sample disk: every tree of both volumes passes (exit 0);
# with the HFS Plus catalog's first leaf node overwritten it fails (exit 1)
# and names that tree; the HFS volume copied out alone is checked as the
# partition it presents, entry 1; a file that holds no volume gives exit 2.
#
#   treecheck-test.sh <treecheck> <make-sample-disk>
set -u
treecheck=$1
makedisk=$2
command -v mmls >/dev/null || { echo "no sleuthkit: skipped"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/treecheck.XXXXXX")
trap 'rm -rf "$work"' EXIT
image="$work/disk.img"
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
"$makedisk" -size 64 "$image" >/dev/null || { echo "FAILED: the sample disk"; exit 1; }
out=$("$treecheck" "$image"); rc=$?
[ $rc = 0 ] && [ "$(echo "$out" | grep -c ': passes (0)$')" = 5 ] || fail "a sound disk: rc $rc: $out"

# The HFS Plus volume header (partition start + 1024): block size at 40, the
# catalog's first extent at 272 + 16; the header node gives the first leaf.
start=$(mmls -t mac "$image" | awk '$2 == "001" { print $3 + 0 }')
be32() { od -An -tu1 -j "$1" -N4 "$image" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }'; }
be16() { od -An -tu1 -j "$1" -N2 "$image" | awk '{ print $1 * 256 + $2 }'; }
header=$((start * 512 + 1024))
block=$(be32 $((header + 40)))
catalog=$((start * 512 + $(be32 $((header + 272 + 16))) * block))
nodesize=$(be16 $((catalog + 14 + 18)))
leaf=$(be32 $((catalog + 14 + 10)))
[ "$leaf" -gt 0 ] || fail "no first leaf node in the catalog header"
head -c "$nodesize" /dev/urandom | dd of="$image" bs=1 seek=$((catalog + leaf * nodesize)) conv=notrunc status=none
out=$("$treecheck" "$image"); rc=$?
[ $rc = 1 ] && echo "$out" | grep -q 'Sample HFS+): catalog tree: fails' &&
  echo "$out" | grep -q 'Sample HFS): catalog tree: passes' || fail "a damaged catalog: rc $rc: $out"

hfs=$(mmls -t mac "$image" | awk '$6 == "Apple_HFS" { print $3 + 0, $5 + 0 }' | tail -1)
set -- $hfs
dd if="$image" of="$work/alone.img" bs=512 skip="$1" count="$2" status=none
out=$("$treecheck" "$work/alone.img"); rc=$?
[ $rc = 0 ] && [ "$(echo "$out" | grep -c '^entry 1 (Sample HFS): .* passes (0)$')" = 2 ] ||
  fail "a volume alone: rc $rc: $out"
out=$("$treecheck" "$work/alone.img" 1); rc=$?
[ $rc = 0 ] || fail "a volume alone, entry 1: rc $rc: $out"
out=$("$treecheck" "$work/alone.img" 2 2>&1); rc=$?
[ $rc = 2 ] || fail "a volume alone, entry 2: rc $rc: $out"

head -c 65536 /dev/zero > "$work/zeros"
out=$("$treecheck" "$work/zeros" 2>&1); rc=$?
[ $rc = 2 ] || fail "no volume: rc $rc: $out"
[ $failures = 0 ] && echo "all passed"
exit $((failures > 0))
