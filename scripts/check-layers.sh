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
set -u
cd "$(dirname "$0")/.."
floors='
 1 platform/toolbox
 2 formats
 3 platform/posix
 4 platform/text
 5 platform/files
 6 platform/resources
6.5 platform/ui/canvas
 8 platform/system
 9 platform/disks
10 platform/helper
11 platform/events
11.2 platform/ui/core
11.5 platform/ui
11.7 platform/ui/terminal
12 platform/diskimage
30 foundation
40 storage/io
41 storage/cache
42 storage/btree
50 devices/privileged
51 devices
60 volumes/hfs
61 volumes/hfsmount
70 snapshot
71 recovery/engine
79 appframework
80 ui
85 infowindows
90 blockeditor/app
90 blockeditor/data
90 blockeditor/sector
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
95 tools/shells
'
git ls-files -- '*.cpp' '*.h' '*.c' | awk -v floors="$floors" '
BEGIN {
  n = split(floors, rows, "\n")
  for (i = 1; i <= n; i++) {
    if (split(rows[i], f, " ") == 2) { floor[f[2]] = f[1] + 0; folders[++count] = f[2] }
  }
}
function owner(path,   i, best) {
  best = ""
  for (i = 1; i <= count; i++)
    if (index(path, folders[i] "/") == 1 && length(folders[i]) > length(best)) best = folders[i]
  return best
}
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
  }
  close(file)
}
END { if (bad) exit 1; print "layers: every include points down" }
'
