#!/usr/bin/env bash
# The gallery's structure templates page on the suite's sample disk in a
# detached tmux session of 80 x 24, the smallest terminal the suite runs in:
# the file dialog starts on the Desktop, where the image lies; the whole
# device shows the driver descriptor map at sector 0; 1 and Return in the
# sector field show the map's first entry; the HFS Plus partition shows its
# volume header at sector 2 with the block size; the Moves menu's catalog
# header (Alt-1) shows the B-tree header node; Alt-J shows the hex page and
# Alt-J again the header template; the sector bar's right arrow steps one
# node, a catalog leaf that shows its records as rows; by keyboard alone a
# file row's button opens the record window, the creator is typed into its
# field, Write ends in the write-error alert and Alt-W asks before Return
# reverts and closes it; a write ends in the write-error alert and the
# image is unchanged.
#
#   gallery-templates-tmux.sh <uigallery> <make-sample-disk>
# Exits 77 (skipped) without tmux.
set -u
export LC_ALL=C.UTF-8
gallery=$1
makedisk=$2
command -v tmux >/dev/null || { echo "no tmux: skipped"; exit 77; }
sock="uigallery-templates-$$"
session=t
failures=0
root=$(mktemp -d "${TMPDIR:-/tmp}/uigallery-root.XXXXXX")
work=$(mktemp -d "${TMPDIR:-/tmp}/uigallery-work.XXXXXX")
home="$root$(getent passwd "$(id -u)" | cut -d: -f6)"
mkdir -p "$home/Desktop"
tm() { tmux -L "$sock" "$@"; }
# shellcheck source=/dev/null
. "$(dirname "$0")/../../../tests/tmux/session.sh"
cleanup() { tmux_kill_server; rm -rf "$root" "$work"; }
trap cleanup EXIT

HALVIK_ROOT="$work" "$makedisk" "$home/Desktop/sample.img" >/dev/null || { echo "FAILED: the sample disk"; exit 1; }
before=$(sha256sum "$home/Desktop/sample.img" | cut -d' ' -f1)

tm new-session -d -s "$session" -x 80 -y 24 "bash --norc --noprofile"
tm set-option -t "$session" -g status off >/dev/null

start_gallery() {
  tm send-keys -t "$session" "clear; HALVIK_ROOT='$root' '$gallery'" Enter
  wait_for 'Controls' && row_of 'File  Pages' | grep -qx 0
}
check "the gallery starts on a private root" start_gallery

# open_image <key>: the page, the image chosen on the Desktop, then the
# alert's key (Enter the whole device, Escape the HFS partition).
open_image() {
  open_page 'Structure templates' && wait_for 'Where: .*Desktop' && wait_for 'sample\.img' || return 1
  tm send-keys -t "$session" Down
  nap 0.2
  tm send-keys -t "$session" Enter
  wait_for 'Open the image as a whole device' || return 1
  tm send-keys -t "$session" "$1"
  wait_gone 'Open the image as a whole device'
}

whole_device() {
  open_image Enter && wait_for 'Sector .0 .*of  131072' && wait_for 'sbSig +000 +ER ' &&
    wait_for 'sbBlkSize +002 +512 ' && wait_for 'No volume header'
}
check "the whole device shows the driver descriptor map at sector 0" whole_device

map_entry() {
  tm send-keys -t "$session" BSpace 1 Enter
  wait_for 'pmSig +000 +PM ' && wait_for 'pmParType +030 +Apple_partition_map ' && wait_gone 'sbSig'
}
check "1 and Return in the sector field show the map entry of Apple_partition_map" map_entry

close_window() {
  tm send-keys -t "$session" M-w
  wait_gone 'pmSig'
}
check "Alt-W closes the window" close_window

volume_header() {
  open_image Escape && wait_for 'HFS Plus volume header' || return 1
  tm send-keys -t "$session" BSpace 2 Enter
  wait_for 'signature +000 +H\+ ' && wait_for 'version +002 +4 ' && wait_for 'blockSize +028 +4096 '
}
check "the HFS Plus partition shows the volume header at sector 2 with its block size" volume_header

catalog_header() {
  tm send-keys -t "$session" M-1
  wait_for 'Node.0 ' && wait_for '─ +Catalog +└' && wait_for 'kind +008 +1 ' && wait_for 'nodeSize +020 +4096 ' &&
    wait_gone 'signature'
}
check "Alt-1 moves to the catalog's header node, shown by the header template" catalog_header

hex_and_back() {
  tm send-keys -t "$session" M-j
  wait_for ' 000   00000000 00000000 01000003' && wait_gone 'treeDepth' || return 1
  tm send-keys -t "$session" M-j
  wait_for 'treeDepth +00E +1 ' && wait_gone ' 000   00000000 00000000 01000003'
}
check "Alt-J shows the hex page and Alt-J again the header template" hex_and_back

leaf_rows() {
  tm send-keys -t "$session" M-2
  wait_for 'Node.1 ' && wait_for '─ +Catalog +└' && wait_for 'Rec +Offset +KLen +Parent +Name +CNID' &&
    wait_for ' 5 +[0-9A-F]+ +[0-9]+ +2 +Read Me +16 ' && wait_for ' 6 +[0-9A-F]+ +6 +2 +Read Me +16 '
}
check "Alt-2 moves to the catalog's root, a leaf that shows its records as rows" leaf_rows

# focus_row_field <row (basic regex)> <column>: Tab until the cursor stands
# in that row at that column (the field's insertion point; * for any column
# of a row with one field), read once the
# screen has settled after each Tab (a busy machine draws late).
cursor_at() { tm display -p -t "$session" '#{cursor_x} #{cursor_y}'; }
focus_row_field() {
  local i r at
  for i in {1..200}; do
    at=$(cursor_at)
    nap 0.15
    while [ "$(cursor_at)" != "$at" ]; do
      at=$(cursor_at)
      nap 0.15
    done
    r=$(row_of "$1")
    [ -n "$r" ] && [[ "$at" == $2" $r" ]] && return 0
    tm send-keys -t "$session" Tab
    nap 0.1
  done
  return 1
}

open_record() {
  # The row's CNID field, then its button.
  focus_row_field '^│ 5  *[0-9A-F]*  *[0-9]*  *2  *Read Me  *16 ' 68 || return 1
  # The page scrolls across to the focused button: the row's type beside it.
  tm send-keys -t "$session" Tab
  wait_for ' 16 +File +Go' || return 1
  tm send-keys -t "$session" Space
  wait_for 'File record 5 of node 1' && wait_for 'nodeName +[0-9A-F]+ +Read Me ' && wait_for 'fileID +[0-9A-F]+ +16 '
}
check "Tab to a file row's button and Space open its record window" open_record

type_creator() {
  focus_row_field 'fdCreator' '*' && wait_for 'fdCreator +[0-9A-F]+ +ttxt ' || return 1
  tm send-keys -t "$session" a b c d Enter
  wait_for 'fdCreator +[0-9A-F]+ +abcd '
}
check "the creator is typed into its field" type_creator

record_write_refused() {
  tm send-keys -t "$session" M-s
  wait_for 'could not be written' || return 1
  tm send-keys -t "$session" Enter
  wait_gone 'could not be written' && wait_for 'File record 5 of node 1' &&
    [ "$(sha256sum "$home/Desktop/sample.img" | cut -d' ' -f1)" = "$before" ]
}
check "Write of the record ends in the write-error alert and the image is unchanged" record_write_refused

record_close_asks() {
  tm send-keys -t "$session" M-w
  wait_for 'Record 5 has changes that are not' || return 1
  tm send-keys -t "$session" Enter
  wait_gone 'File record 5 of node 1' && wait_for ' 16 +File +Go'
}
check "Alt-W asks about the changed record, Return reverts and closes it" record_close_asks

back_to_header() {
  tm send-keys -t "$session" M-1
  wait_for 'Node.0 ' && wait_for 'treeDepth +00E +1 '
}
check "Alt-1 moves back to the catalog's header node" back_to_header

# The sector bar is the scroller's bottom bar; its right arrow is the last
# cell before the grow box.
bar_arrow() {
  local row col
  row=$(row_of '◢')
  [ -n "$row" ] || return 1
  col=$(col_of "$row" '◢') || return 1
  click $((col - 2)) "$row"
  wait_for 'Sector .120 ' && wait_for 'Node.1 '
}
check "the sector bar's right arrow steps one node" bar_arrow

write_refused() {
  tm send-keys -t "$session" M-s
  wait_for 'could not be written' || return 1
  tm send-keys -t "$session" Enter
  wait_gone 'could not be written' &&
    [ "$(sha256sum "$home/Desktop/sample.img" | cut -d' ' -f1)" = "$before" ]
}
check "a write ends in the write-error alert and the image is unchanged" write_refused

quit_gallery() {
  tm send-keys -t "$session" M-q
  wait_gone 'File  Pages'
}
check "the gallery quits" quit_gallery

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
