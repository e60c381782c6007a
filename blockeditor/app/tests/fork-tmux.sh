#!/usr/bin/env bash
# The block editor's fork window and folder-tree snapshots in a detached
# tmux session of 120 x 40, the sample disk attached and mounted under a
# private platform root laid out by the install step, by keyboard alone:
#  - writing to mounted volumes allowed in the preferences, Alt-O on
#    "Documents:Notes" in the browser opens its fork window; two typed bytes
#    and Alt-S change exactly those two bytes of the image, inside the
#    fork's first block (istat), and icat reads them in the file; with
#    two more typed, Alt-W asks first: Escape and Ctrl-C cancel (the hint
#    line says so) and write nothing, Don't Write closes unwritten;
#  - Save Snapshot of the volume writes the snapshot file, its items as
#    fls lists them; after a file is pasted into "Empty Folder", Compare
#    with Snapshot writes a report that names the copy as found on the live
#    side only;
#  - after the snapshot tool saved the disk (as root), Find of the kind
#    "snapshot files" in a sector window shows the block where grep finds
#    the index's header, and with the catalog ticked lists the tool's files.
#
#   fork-tmux.sh <install-suite.sh> <build folder>
# Exits 77 (skipped) without tmux.
set -u
export LC_ALL=C.UTF-8  # columns of the screen counted in characters
install=$1
build=$2
name=fork
# shellcheck source=/dev/null
. "$(dirname "$0")/mounted-sample.sh"
start=$(hfsplus_start)

bar='^ +File +Edit +Go +Block +Templates +Window'
run_editor() {
  key "clear; HALVIK_ROOT='$root' '$editor'; echo \"ENDED \$?\"" Enter
  wait_for "$bar" && wait_for 'Volume Browser 1'
}
started() { run_editor && wait_for 'Sample HFS\+ '; }
quit() { key M-q && wait_for 'ENDED 0' && wait_gone "$bar"; }
# The HFS Plus volume's row selected and expanded.
expanded() {
  click_text 'Sample HFS+' && wait_until shown_selected 'Sample HFS\+' || return 1
  key M-o && wait_for 'Read Me'
}
tm new-session -d -s "$session" -x 120 -y 40 "bash --norc --noprofile"
tm set-option -t "$session" -g status off >/dev/null

# ---- the fork window: typed bytes written ----------------------------------------
allowed() {
  started && key M-, && wait_for '☐ Write blocks of mounted volumes' ||
    return 1
  key Tab Tab && wait_until shown_selected 'Write blocks' && key Space && wait_for '☒ Write blocks' || return 1
  key Enter && wait_gone 'At start-up, open:'
}
check "the preferences by keys: writing to mounted volumes allowed" allowed
notes_id=$(fls -r -p -o "$start" "$image" | awk -F'\t' '$2 == "Documents/Notes" {sub(/:$/, "", $1); sub(/.* /, "", $1); print $1}')
block_size=$(fsstat -o "$start" "$image" | awk -F': ' '$1 == "Allocation Block Size" {print $2}')
notes_block=$(istat -o "$start" "$image" "$notes_id" | sed -n '/^Data Fork Blocks:/{n;p;q}' | awk '{print $1}')
changed() { cmp -l "$image" "$work/before.img" | awk '{print $1 - 1, $2}'; }
written() {
  [ -n "$notes_block" ] && expanded || return 1
  key Down Down && wait_until shown_selected 'Documents' && key Right && wait_for 'Notes' || return 1
  key Down Down Down && wait_until shown_selected 'Notes' || return 1
  key M-o && wait_for 'Sector .0 +.of +1 ' && wait_for 'Volume sector +[0-9]' && wait_for '^│ 000   ' || return 1
  # The image as it is before the write (the mount may have written it).
  key 4 F 4 B && wait_for '^│ 000   4F4B' && cp "$image" "$work/before.img" || return 1
  key M-s && wait_until eval '[ -n "$(changed)" ]' || { echo "  nothing written"; return 1; }
  local at=$((start * 512 + notes_block * block_size))
  # cmp counts bytes from 1 and shows them in octal: "O" and "K".
  [ "$(changed)" = "$at 117
$((at + 1)) 113" ] || { echo "  changed: $(changed | tr '\n' ' ') (the fork at $at)"; return 1; }
  local text
  text=$(icat -o "$start" "$image" "$notes_id")
  [ "${text:0:2}" = "OK" ] || { echo "  icat: $text"; return 1; }
}
check "Alt-O on Notes, two typed bytes and Alt-S: exactly those bytes of its fork change (icat)" written
# Closing with typed bytes asks; Escape and Ctrl-C are its Cancel, as the
# hint line says, and leave the window and the disk as they were.
unwritten() {
  cp "$image" "$work/before.img" && key 5 A && wait_for '^│ 000   4F4B5A' || return 1
  local cancel
  for cancel in Escape C-c; do
    key M-w && wait_for 'was changed' || return 1
    wait_for 'Return Cancel +Esc Cancel' || { echo "  the hint line: $(row 39)"; return 1; }
    key "$cancel" && wait_gone 'was changed' || return 1
    screen_matches '^│ 000   4F4B5A' || { echo "  $cancel closed the window"; return 1; }
  done
  [ -z "$(changed)" ] || { echo "  written: $(changed | tr '\n' ' ')"; return 1; }
  key M-w && wait_for 'was changed' && click_text "Don't Write" && wait_gone 'Volume sector' &&
    [ -z "$(changed)" ] && quit
}
check "typed bytes and Alt-W: Escape and Ctrl-C cancel, nothing written; Don't Write closes" unwritten

# ---- a folder-tree snapshot and its compare report ---------------------------------
# The highlighted item of the open menu (reverse video).
menu_item() { styled | sed -n '2,32p' | grep -oE $'\e\\[7m(\e\\[[0-9;]*m)*[^\e]*' | sed -E $'s/\e\\[[0-9;]*m//g' | head -1; }
# File's item chosen by stepping Up from the top (it wraps round to Quit).
file_item() {
  local i previous current
  key F10 && wait_until eval 'screen | sed -n 2p | grep -q "┌─"' || return 1
  for i in {1..30}; do
    current=$(menu_item)
    [[ $current == *"$1"* ]] && { key Enter; return 0; }
    previous=$current
    key Up
    wait_until eval '[ "$(menu_item)" != "$previous" ]' || return 1
  done
  return 1
}
# In the file dialog: the platform root's folder ("vda" among the volumes)
# opened by keys; then Down n times.
into_root() {
  wait_for '│vda  ' && key Tab && key Down && wait_until shown_selected 'vda' && key Right && wait_for 'Where: vda' ||
    return 1
}
# The snapshot's items: name, node ID, parent ID and whether the marker
# follows (names of the sample disk are ASCII).
snapshot_items() {
  od -An -tx1 -v "$1" | tr -s ' \n' '\n' | grep . | awk '
    { b[n++] = $1 }
    function hex(h) { return (index("0123456789abcdef", substr(h, 1, 1)) - 1) * 16 + index("0123456789abcdef", substr(h, 2, 1)) - 1 }
    function num(at, count,   v, k) { v = 0; for (k = 0; k < count; k++) v = v * 256 + hex(b[at + k]); return v }
    END {
      for (i = 0; i < n;) {
        units = num(i, 2); i += 2; name = ""
        for (k = 0; k < units; k++) { name = name sprintf("%c", num(i + 1, 1)); i += 2 }
        parent = num(i + 4, 4); id = num(i + 8, 4); i += 52
        mark = b[i] b[i + 1] b[i + 2] b[i + 3]; i += 4
        print name "|" id "|" parent "|" (mark == "78787878" ? "xxxx" : mark)
      }
    }'
}
# The same from fls -r (pre-order), the volume's root first.
fls_items() {
  echo "Sample HFS+|2|1|xxxx"
  fls -r -p -o "$start" "$image" | awk -F'\t' '
    { split($1, f, " "); id = f[2]; sub(/:$/, "", id); path = $2 }
    path ~ /^\$/ { next }
    { ids[path] = id; parent = 2; name = path
      if (match(path, /.*\//)) { parent = ids[substr(path, 1, RLENGTH - 1)]; name = substr(path, RLENGTH + 1) }
      print name "|" id "|" parent "|xxxx" }'
}
snapshot="$root/Snapshot Sample HFS+"
report="$root/Compare Sample HFS+"
snapped() {
  started && expanded && key Up && wait_until shown_selected 'Sample HFS\+' || return 1
  file_item 'Save Snapshot' && wait_for 'Save the snapshot of the folder tree as:' && into_root || return 1
  key Enter && wait_for 'The snapshot was written' && key Enter && wait_gone 'The snapshot was written' || return 1
  [ "$(snapshot_items "$snapshot")" = "$(fls_items)" ] ||
    { echo "  snapshot: $(snapshot_items "$snapshot" | tr '\n' ' ')"; echo "  fls: $(fls_items | tr '\n' ' ')"; return 1; }
}
check "Save Snapshot of the volume: its items in order with IDs, parents and markers as fls lists them" snapped
# "Read Me" copied into "Empty Folder": the report names the copy as found
# on the live side only.
compared() {
  key Down Down Down Down && wait_until shown_selected 'Read Me' && key M-c || return 1
  key Up && wait_until shown_selected 'Empty Folder' && key M-v && key Right &&
    wait_until eval '[ "$(screen | grep -c "▣ Read Me")" = 2 ]' || return 1
  key Up Up Up && wait_until shown_selected 'Sample HFS\+' || return 1
  file_item 'Compare with Snapshot' && wait_for 'Choose what to compare the selected item with\.' && into_root || return 1
  key Down Down Down && wait_until shown_selected 'Snapshot Sample HFS\+' && key Enter || return 1
  wait_for 'Save the compare report as:' && into_root && key Enter || return 1
  wait_for 'The compare report was written' && key Enter && wait_gone 'The compare report was written' || return 1
  local text
  text=$(tr '\r' '\n' < "$report")
  grep -qx 'Only on one side: Sample HFS+:Empty Folder:Read Me' <<< "$text" &&
    [ "$(grep -c '^Only on one side' <<< "$text")" = 1 ] || { echo "  report: $text"; return 1; }
  quit
}
check "after a paste into Empty Folder, Compare with Snapshot reports the copy on one side only" compared

# ---- the Find dialog's snapshot files ------------------------------------------------
# The disk saved by the snapshot tool (it runs as root), then attached
# without mounting: in a sector window on the HFS Plus volume, Find of the
# kind "snapshot files" shows the index file's first block, where grep
# finds its header; with the catalog ticked it lists the tool's files.
snapwarden="$build/snapshot/Snapwarden"
if [ "$(id -u)" = 0 ] && [ -x "$snapwarden" ]; then
  HALVIK_ROOT=$root script -qec "'$snapwarden'" /dev/null >/dev/null 2>&1
  detach &&
    disk=$(HALVIK_ROOT=$root "$hdiutil" attach -nomount "$image" | awk -F'\t' 'NR == 1 {sub("/dev/", "", $1); print $1}')
  # The index's header: its signature, version and file type.
  index_sector=$(LC_ALL=C grep -obUaP 'KW05.{4}IXtp' "$image" | cut -d: -f1 |
    awk -v s=$((start * 512)) '$1 >= s { print int(($1 - s) / 512); exit }')
  sector_is() { screen | sed -n 3p | grep -Eq "Sector .?$1 "; }
  # Down through the open popup until the item shows highlighted, then Return.
  choose() {
    local i previous
    for i in {1..20}; do
      styled | sed -n '2,32p' | grep -Eq -- $'(\e\\[7m|\e\\[48;5;153m)(\e\\[[0-9;]*m)*'"$1" && { key Enter; return 0; }
      previous=$(styled | sed -n '2,32p')
      key Down
      wait_until eval '[ "$(styled | sed -n "2,32p")" != "$previous" ]' || return 1
    done
    return 1
  }
  dimmed() { styled | sed -n '2,32p' | grep -Eq $'\e\\[2m(\e\\[[0-9;]*m)*'"$1"; }
  # A new window's Find dialog by keys: Shift-Tab reaches the kind popup.
  snapshot_kind() {
    run_editor && key M-n && wait_for 'Open Sector Editor' || return 1
    wait_until shown_selected 'Sample HFS\+' && key Enter && wait_for 'Sample HFS\+ : Sector 0 ' || return 1
    key M-f && wait_for 'Hex:' && wait_until eval '! dimmed "Find:"' || return 1
    key BTab && wait_until shown_selected 'Bytes' || return 1
    key Down && wait_for '│ Snapshot files +│' && choose 'Snapshot files' || return 1
    wait_for 'Find: +Snapshot files' && wait_for '☐ Search the catalog'
  }
  index_found() {
    [ -n "$disk" ] && [ -n "$index_sector" ] && snapshot_kind || return 1
    wait_for 'The blocks are searched for snapshot file headers' || return 1
    # Return on the focused kind popup would open it: Tab on to the box.
    key Tab && wait_until shown_selected 'Search the catalog' || return 1
    key Enter && wait_gone 'Search the catalog' && wait_until sector_is "$index_sector" && quit
  }
  check "Find, kind snapshot files: the index's first block, where grep finds its header" index_found
  catalog_listed() {
    snapshot_kind && key Tab && wait_until shown_selected 'Search the catalog' || return 1
    key Space && wait_for '☒ Search the catalog' && wait_for "The catalog is searched for the snapshot tool's files" ||
      return 1
    key Enter && wait_for 'Search Results' && wait_for '▣ Halvik KW Index' && wait_for '▣ Halvik KW Volume' || return 1
    key Escape && wait_gone 'Search Results' && quit
  }
  check "with the catalog ticked: the results list Halvik KW Index and Halvik KW Volume" catalog_listed
else
  echo "skipped: the snapshot files (the snapshot tool runs as root)"
fi

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "all passed"
