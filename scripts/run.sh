#!/usr/bin/env bash
# The suite's main job on a sample disk it makes itself: the snapshot tool,
# run as a user runs it, then the recovery of a damaged volume. The sample
# disk (an Apple-partitioned image with an HFS Plus and an HFS volume) gets
# a few dozen files on its HFS volume (hfsutils), so that the catalog has
# index nodes; after the snapshot that catalog is damaged (its root index
# node cut to one record, the first leaf's forward link lost): the volume
# still mounts, read-only for its damage, but its files no longer list. Morrowby, given the volume's
# mount path and a file of answers for the dialogs on the road, scans it
# and rebuilds its catalog onto the disk; the files list again with their
# contents and the checker passes both trees. Everything lives in BUILD/run:
# the image, a copy of it as it was damaged and the private platform root
# the suite is installed and the disk mounted under. It stays there to be
# looked at; the next run starts afresh. Any step that fails stops the
# script with a non-zero status.
set -u
build=$(cd "${1:-build}" && pwd)
src=$(cd "$(dirname "$0")/.." && pwd)
run="$build/run"
image="$run/sample.img"
hdiutil="$build/tools/hdiutil/hdiutil"
tool="$build/snapshot/Snapwarden"
treecheck="$build/tools/treecheck/treecheck"

if [ "$(id -u)" != 0 ]; then
  echo "make run: the snapshot tool runs as root; run make run as root." >&2
  exit 1
fi
for program in mmls fls istat hmount hls hcopy hmkdir; do
  command -v "$program" >/dev/null || { echo "make run: $program is missing (make deps installs it)" >&2; exit 1; }
done

rm -rf "$run"
mkdir -p "$run/root"
export HALVIK_ROOT="$run/root"
hfshome="$run/hfsutils"  # hfsutils keeps its current volume under HOME
mkdir -p "$hfshome"

fail() { echo "make run: $*" >&2; exit 1; }
be() {  # be OFFSET COUNT: the big-endian number of COUNT bytes of the image at OFFSET
  local hex
  hex=$(od -An -tx1 -v -j "$1" -N "$2" "$image" | tr -d ' \n')
  echo $((16#${hex:-0}))
}
hfs_volume() {  # the HFS volume's start and length in bytes, from the partition map
  local start length
  while read -r start length; do
    start=$((10#$start)); length=$((10#$length))
    if [ "$(dd if="$image" bs=512 skip=$((start + 2)) count=1 status=none | head -c 2)" = "BD" ]; then
      echo "$((start * 512)) $((length * 512))"
      return 0
    fi
  done < <(mmls -t mac "$image" 2>/dev/null | awk '$0 ~ /Apple_HFS/ {print $3, $5}')
  return 1
}
hfs_copy_out() { dd if="$image" of="$run/hfs.img" bs=512 skip=$((hfsStart / 512)) count=$((hfsLength / 512)) status=none; }
hfs_copy_in() {
  dd if="$run/hfs.img" of="$image" bs=512 seek=$((hfsStart / 512)) conv=notrunc status=none && rm -f "$run/hfs.img"
}
letters=40
hfs_listing() {  # hls -R of the HFS volume (the disk detached), then with "sums" each letter's checksum
  hfs_copy_out || return 1
  HOME=$hfshome hmount "$run/hfs.img" >/dev/null || { rm -f "$run/hfs.img"; return 1; }
  HOME=$hfshome hls -R -1
  local status=$? i sum
  if [ "${1:-}" = sums ]; then
    for i in $(seq 1 "$letters"); do
      sum=$(set -o pipefail; HOME=$hfshome hcopy -r ":Letters:Letter $i" - | sha256sum | cut -c1-16) || status=1
      echo "Letter $i: $sum"
    done
  fi
  HOME=$hfshome humount >/dev/null 2>&1
  rm -f "$run/hfs.img"
  return $status
}

echo "== The suite installed under the platform root $HALVIK_ROOT"
"$src/scripts/install-suite.sh" "$build" "$HALVIK_ROOT" || exit 1

echo "== The sample disk: $image"
"$build/tools/sampledisk/make-sample-disk" "$image" || exit 1
read -r hfsStart hfsLength < <(hfs_volume) || fail "the sample disk has no HFS volume"

echo "== A few dozen files added to its HFS volume (hfsutils)"
hfs_copy_out || fail "cannot copy the HFS volume out"
HOME=$hfshome hmount "$run/hfs.img" >/dev/null || fail "hmount refused the HFS volume"
HOME=$hfshome hmkdir ":Letters" || fail "hmkdir failed"
for i in $(seq 1 "$letters"); do
  printf 'Letter %d of the sample disk.\n%s\n' "$i" "$(seq -s ' ' 1 "$((i * 7))")" >"$run/letter.txt"
  HOME=$hfshome hcopy -r "$run/letter.txt" ":Letters:Letter $i" || fail "hcopy failed"
done
rm -f "$run/letter.txt"
HOME=$hfshome humount >/dev/null
hfs_copy_in || fail "cannot copy the HFS volume back"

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

if [ -n "$disk" ]; then "$hdiutil" detach "$disk" >/dev/null || fail "cannot detach the disk"; fi
[ "$status" = 0 ] || fail "the snapshot tool failed"

echo "== The HFS volume's files before the damage (hls -R, then the letters' checksums)"
hfs_listing sums >"$run/before.txt" || fail "hls or hcopy failed on the sound volume"
cat "$run/before.txt"

echo "== Its catalog damaged: the root index node cut to one record, the first leaf unlinked"
mdb=$((hfsStart + 1024))
blockSize=$(be $((mdb + 0x14)) 4)
firstBlock=$(be $((mdb + 0x1C)) 2)
catalogStart=$(be $((mdb + 0x96)) 2)
catalog=$((hfsStart + firstBlock * 512 + catalogStart * blockSize))
depth=$(be $((catalog + 14)) 2)
root=$(be $((catalog + 16)) 4)
firstLeaf=$(be $((catalog + 24)) 4)
nodeSize=$(be $((catalog + 32)) 2)
[ "$depth" -ge 2 ] || fail "the catalog has no index node to damage (depth $depth)"
printf '\x00\x01' | dd of="$image" bs=1 seek=$((catalog + root * nodeSize + 10)) conv=notrunc status=none
printf '\x00\x00\x00\x00' | dd of="$image" bs=1 seek=$((catalog + firstLeaf * nodeSize)) conv=notrunc status=none
echo "catalog at byte $catalog, depth $depth, root node $root, first leaf $firstLeaf, nodes of $nodeSize bytes"
echo "-- hls -R now:"
hfs_listing >"$run/damaged.txt" 2>&1
listed=$?
cat "$run/damaged.txt"
echo "-- ($(grep -c . "$run/damaged.txt") lines, hls -R status $listed)"
cmp -s "$run/before.txt" "$run/damaged.txt" && fail "the damage left the listing whole"
# A copy of the damaged disk, to recover by hand (README).
cp --sparse=always "$image" "$run/damaged.img" || fail "cannot keep a copy of the damaged disk"

echo "== The disk attached again"
attached=$("$hdiutil" attach "$image") || fail "cannot attach the damaged disk"
echo "$attached"
disk=$(echo "$attached" | awk -F'\t' 'NR == 1 {sub("/dev/", "", $1); print $1}')
node=$(echo "$attached" | awk -F'\t' '$3 ~ /Sample HFS$/ {print $1}')
mountPoint=$(echo "$attached" | awk -F'\t' '$3 ~ /Sample HFS$/ {print $3}')
[ -n "$mountPoint" ] || fail "the damaged HFS volume did not mount"

echo "== Morrowby on $mountPoint, its dialogs answered from $run/answers"
cat >"$run/answers" <<'ANSWERS'
131 900     # the comparison window: OK
132 1301    # the options window: rebuild onto the disk
2005 900    # rebuild onto the disk? OK
2003 900    # done: OK
quit
ANSWERS
# Without a terminal it runs headless; the answers stand in for a person.
HALVIK_ANSWERS="$run/answers" timeout 900 setsid "$HALVIK_ROOT/Applications/Halvik Utilities/Morrowby/Morrowby" \
  "$mountPoint" </dev/null >/dev/null 2>"$run/morrowby.log"
status=$?
echo "-- what Morrowby wrote to standard error:"
cat "$run/morrowby.log"
[ "$status" = 124 ] && fail "Morrowby did not end within 15 minutes"
[ "$status" = 0 ] || fail "Morrowby ended with status $status"
grep -q 'as nobody would' "$run/morrowby.log" && fail "Morrowby showed a window its answers did not expect"
grep -q 'answers: quit' "$run/morrowby.log" || fail "Morrowby did not come to the end of its answers"

echo "== The checker on the volume ($node)"
"$treecheck" "$node" || fail "the checker refused the rebuilt trees"
"$hdiutil" detach "$disk" >/dev/null || fail "cannot detach the disk"

echo "== The HFS volume's files after the recovery (hls -R, then the letters' checksums)"
hfs_listing sums >"$run/after.txt" || fail "hls or hcopy failed on the recovered volume"
cat "$run/after.txt"
diff "$run/before.txt" "$run/after.txt" || fail "the recovered files differ from those before the damage"
echo "== Recovered: the listing and the letters' contents equal those before the damage."
echo "== Kept in $run: the disk image, its damaged copy damaged.img and the platform"
echo "   root (attach one with HALVIK_ROOT=$HALVIK_ROOT $hdiutil attach IMAGE; the"
echo "   README says how to recover the damaged copy by hand)"
