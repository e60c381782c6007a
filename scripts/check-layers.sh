#!/usr/bin/env bash
# Every include points down: a folder's code includes headers of its own
# folder or of folders on lower floors only. Tests and benchmarks may use any
# floor (they build fixtures from the layers above what they test); product
# code never includes test code.
#
# The floors, from the bottom up: one line a folder, its floor first. Folders
# on one floor are independent of each other. A file belongs to the longest
# folder of the table that holds it: devices/bus has no line, it is part of
# devices (whose store factory makes every bus's store).
#
# The towers: the disk tower (the platform below the user interface, the
# on-disk formats, foundation, storage, devices, volumes with the wipers,
# snapshots, the recovery engine's disk side, the wipe engine and the disk
# programs) never includes the user-interface tower, on whatever floor: a
# program that reads and writes disks needs no screen. A folder belongs to
# the tower of the longest folder of that table that holds it.
#
# With --links BUILD (a Ninja build folder) the disk tower's programs are
# also checked to link no library of the user-interface tower.
set -u
links=""
if [ "${1:-}" = "--links" ]; then
  links=$(realpath -m -- "${2:?"usage: $0 [--links BUILD]"}")
fi
cd "$(dirname "$0")/.."
floors='
 1 platform/toolbox
 2 formats
 3 platform/posix
 4 platform/text
 5 platform/files
 6 platform/resources
 8 platform/system
 9 platform/disks
10 platform/helper
10.5 platform/diskimage
10.7 platform/ui/canvas
11 platform/events
11.2 platform/ui/core
11.5 platform/ui
11.7 platform/ui/terminal
30 foundation
31 foundation/ui
40 storage/io
41 storage/cache
42 storage/btree
50 devices/privileged
51 devices
60 volumes/hfs
61 volumes/hfsmount
65 wipe/engine
70 snapshot
71 recovery/engine
72 recovery/engine/ui
79 appframework
80 ui
85 infowindows
86 blockeditor/base
87 wipe/model
87 blockeditor/data
88 blockeditor/templates
89 blockeditor/search
90 blockeditor/sector
91 blockeditor/records
92 blockeditor/fork
93 blockeditor/browser
94 blockeditor/app
90 recovery/app
90 previewplugin
90 wipe
90 compatcheck
95 tools/hdiutil
95 tools/newfs_hfs
95 tools/sampledisk
95 tools/uidump
95 tools/uigallery
95 tools/halvik-ae
95 tools/treecheck
95 tools/shells
'
towers='
disk platform/toolbox
disk platform/posix
disk platform/text
disk platform/files
disk platform/resources
disk platform/system
disk platform/disks
disk platform/helper
disk platform/diskimage
disk formats
disk foundation
disk storage
disk devices
disk volumes
disk wipe/engine
disk snapshot
disk recovery/engine
disk previewplugin
disk tools/hdiutil
disk tools/newfs_hfs
disk tools/sampledisk
disk tools/treecheck
ui platform/ui
ui platform/events
ui foundation/ui
ui recovery/engine/ui
ui appframework
ui ui
ui infowindows
ui blockeditor
ui wipe/model
'
# The disk tower's programs (Ninja target names), and the wipe engine's test
# programs, which link the engine alone.
disk_programs='hdiutil newfs_hfs Snapwarden make-sample-disk treecheck VekHelper QELPlugin DiskImages wipe_engine_host_tests wipe_engine_tests'

tables='
BEGIN {
  n = split(floors, rows, "\n")
  for (i = 1; i <= n; i++) {
    if (split(rows[i], f, " ") == 2) { floor[f[2]] = f[1] + 0; folders[++count] = f[2] }
  }
  n = split(towers, rows, "\n")
  for (i = 1; i <= n; i++) {
    if (split(rows[i], f, " ") == 2) { tower[f[2]] = f[1]; towered[++towerCount] = f[2] }
  }
}
function owner(path,   i, best) {
  best = ""
  for (i = 1; i <= count; i++)
    if (index(path, folders[i] "/") == 1 && length(folders[i]) > length(best)) best = folders[i]
  return best
}
# The tower of a folder of the floors table, "" for none.
function towerof(folder,   i, best) {
  best = ""
  for (i = 1; i <= towerCount; i++)
    if (index(folder "/", towered[i] "/") == 1 && length(towered[i]) > length(best)) best = towered[i]
  return best == "" ? "" : tower[best]
}
'

git ls-files -- '*.cpp' '*.h' '*.c' | awk -v floors="$floors" -v towers="$towers" "$tables"'
function testcode(path) {
  return path ~ /(^|\/)tests\// || path ~ /^bench\// || path ~ /(^|\/)fuzz\//
}
{
  file = $0
  mine = owner(file)
  if (mine == "" && !testcode(file)) { print file ": folder has no floor in scripts/check-layers.sh"; bad = 1 }
  line = 0
  while ((getline text < file) > 0) {
    line++
    if (text !~ /^[ \t]*#[ \t]*include[ \t]*"/) continue
    inc = text; sub(/^[^"]*"/, "", inc); sub(/".*$/, "", inc)
    if (inc !~ /\//) { print file ":" line ": include not written from the repository root: " inc; bad = 1; continue }
    if (testcode(file)) continue
    if (testcode(inc)) { print file ":" line ": product code includes test code: " inc; bad = 1; continue }
    theirs = owner(inc)
    if (theirs == "") { print file ":" line ": included folder has no floor: " inc; bad = 1; continue }
    if (theirs != mine && !(floor[theirs] < floor[mine])) {
      print file ":" line ": " mine " (floor " floor[mine] ") includes " inc " (" theirs ", floor " floor[theirs] ")"
      bad = 1
    }
    if (towerof(mine) == "disk" && towerof(theirs) == "ui") {
      print file ":" line ": " mine " (disk tower) includes " inc " (" theirs ", user-interface tower)"
      bad = 1
    }
  }
  close(file)
}
END { if (bad) exit 1; print "layers: every include points down, the disk tower includes no user interface" }
' || exit 1

# Every folder of the floors is named in the README's Layout section: its
# top folder ("wipe/") and the rest of its path ("model", "ui/core").
layout=$(sed -n '/^## Layout/,/^## [^L]/p' README.md)
unnamed=0
while read -r _ folder; do
  [ -n "$folder" ] || continue
  top=${folder%%/*}
  rest=${folder#"$top"}
  rest=${rest#/}
  for name in "$top/" "$rest"; do
    [ -n "$name" ] || continue
    if ! grep -Eq "(^|[^[:alnum:]_-])$name([^[:alnum:]_-]|$)" <<<"$layout"; then
      echo "README.md: the Layout section does not name $folder ($name)"
      unnamed=1
    fi
  done
done <<<"$floors"
((unnamed == 0)) || exit 1

[ -n "$links" ] || exit 0
if [ ! -f "$links/build.ninja" ]; then
  echo "$links: no Ninja build to read the link lines from"
  exit 1
fi
# One line a program and library (or object) its link line names, paths
# from the build folder.
for program in $disk_programs; do
  line=$(ninja -C "$links" -t commands "$program" 2>/dev/null | tail -n 1)
  [ -n "$line" ] || { echo "$program none"; continue; }
  for word in $line; do
    case $word in *.a | *.so | *.o) echo "$program ${word#./}" ;; esac
  done
done | awk -v floors="$floors" -v towers="$towers" -v programs="$disk_programs" "$tables"'
$2 == "none" { print $1 ": no link line in the build"; reported[$1] = 1; bad = 1; next }
{
  seen[$1] = 1
  if (towerof(owner($2)) == "ui" && !(($1, $2) in said)) {
    said[$1, $2] = 1
    print $1 " links " $2 " (user-interface tower)"
    bad = 1
  }
}
END {
  n = split(programs, list, " ")
  for (i = 1; i <= n; i++) if (!(list[i] in seen) && !(list[i] in reported)) { print list[i] ": links nothing the check can read"; bad = 1 }
  if (bad) exit 1
  print "links: " programs " link no user interface"
}
'
