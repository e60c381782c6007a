#!/usr/bin/env bash
# The block editor stand-in's information windows in a detached tmux session
# of 120 x 40, on a private platform root with the sample disk attached and
# its volumes mounted: Get Info chooses a file on the HFS Plus volume and
# opens its window (the file's icon beside its name); renaming it and
# ticking a flag enables Save, Alt-S saves (Save dims again); closing a
# changed window asks first; a second window opens half a screen right of
# the first; Device Info shows the disk image's window with the volume's
# numbers. Once the stand-in has quit and the disk is detached, sleuthkit's
# fls reads the new name from the image.
#
#   info-tmux.sh <BlockEditorStandIn> <install-suite.sh> <build folder>
# Exits 77 (skipped) without tmux.
set -u
export LC_ALL=C.UTF-8  # columns of the screen counted in characters
editor=$1
install=$2
build=$3
hdiutil="$build/tools/hdiutil/hdiutil"
makedisk="$build/tools/sampledisk/make-sample-disk"
command -v tmux >/dev/null || { echo "no tmux: skipped"; exit 77; }
sock="info-$$"
session=t
failures=0
work=$(mktemp -d "${TMPDIR:-/tmp}/info-tmux.XXXXXX")
root="$work/root"
image="$work/sample.img"
disk=""
tm() { tmux -L "$sock" "$@"; }
# shellcheck source=/dev/null
. "$(dirname "$0")/../../../tests/tmux/session.sh"
detach() {
  [ -n "$disk" ] && HALVIK_ROOT=$root "$hdiutil" detach "$disk" >/dev/null && disk=""
  [ -z "$disk" ]
}
cleanup() { tm kill-server 2>/dev/null; detach; rm -rf "$work"; }
trap cleanup EXIT
mkdir -p "$root"
"$install" "$build" "$root" >/dev/null || { echo "FAILED: the install step"; exit 1; }
HALVIK_ROOT=$root "$makedisk" "$image" >/dev/null || { echo "FAILED: the sample disk"; exit 1; }
attached=$(HALVIK_ROOT=$root "$hdiutil" attach "$image") || { echo "FAILED: attaching the sample disk"; exit 1; }
disk=$(echo "$attached" | awk -F'\t' 'NR == 1 {sub("/dev/", "", $1); print $1}')
echo "$attached" | grep -q '/Volumes/Sample HFS+$' || { echo "FAILED: the HFS Plus volume is not mounted"; exit 1; }

click_text() {  # a click on the second cell of the text where it shows first
  local top col
  top=$(row_of "$1")
  [ -n "$top" ] || return 1
  col=$(col_of "$top" "$1") || return 1
  click "$((col + 1))" "$top"
}
# The chooser's highlighted row (below the menu bar).
chosen() {
  styled | sed -n '3,$p' | grep -oE $'(\e\\[7m|\e\\[48;5;153m|\e\\[48;2;179;217;255m)(\e\\[[0-9;]*m)*[^\e]*' |
    sed -E $'s/\e\\[[0-9;]*m//g' | tail -1
}
keys() {  # each key sent once the chooser's highlight moved for the one before (or five seconds passed)
  local key i previous
  for key in "$@"; do
    previous=$(chosen)
    tm send-keys -t "$session" "$key"
    for i in $(seq 100); do
      [ "$(chosen)" != "$previous" ] && break
      sleep 0.05
    done
  done
}
# The open menu's box: the rows below the bar up to its bottom edge.
menu_box() { screen | sed -n '2,12p' | sed '/└/q'; }
bar_title() { styled | head -1 | grep -oE $'\e\\[7m(\e\\[[0-9;]*m)*[^\e]*' | sed -E $'s/\e\\[[0-9;]*m//g' | head -1; }
menu_shown() { screen | sed -n 2p | grep -q '┌'; }
open_file_menu() {
  local i
  tm send-keys -t "$session" F10
  for i in $(seq 60); do
    [[ $(bar_title) == *File* ]] && menu_shown && return 0
    sleep 0.1
  done
  return 1
}
close_menu() {
  local i
  tm send-keys -t "$session" Escape
  for i in $(seq 50); do
    menu_shown || return 0
    sleep 0.1
  done
  return 1
}
# The highlighted item's text (its key column is highlighted after it).
highlighted() { styled | sed -n '2,12p' | grep -oE $'\e\\[7m(\e\\[[0-9;]*m)*[^\e]*' | sed -E $'s/\e\\[[0-9;]*m//g' | head -1; }
# Moves down the open menu until the highlighted item holds the text, then chooses it.
choose() { walk_menu "$1" Down 20; }
# Whether the File menu's Save item is enabled (drawn dim when not).
save_enabled() {
  local dim=1
  open_file_menu || return 2
  menu_box | grep -q '│ Save' || { close_menu; return 2; }
  styled | sed -n '2,12p' | grep -Eq $'\e\\[2m(\e\\[[0-9;]*m)*Save' && dim=0
  close_menu || return 2
  [ "$dim" = 1 ]
}
save_dim() { save_enabled; [ $? = 1 ]; }
# The column of a window's left edge: the corner on the row of its title.
left_of() {
  local top line before
  top=$(row_of "$1")
  [ -n "$top" ] || return 1
  line=$(row "$top")
  before=${line%%"$1"*}
  [[ $before == *┌* ]] || return 1
  before=${before%┌*}
  echo "${#before}"
}
# Chooses an item of the HFS Plus volume's root (n Downs from the top of the
# list) in the Get Info chooser, which starts in the volumes' list or where
# the last choice was made.
get_info() {
  local downs=$1 i
  open_file_menu && choose 'Get Info' || return 1
  wait_for 'Choose an item to show its information' || return 1
  # The volumes' list (a row of it), or the volume's root ("Where:" and its
  # name above the list).
  wait_for '│Sample HFS\+ |│  Where: Sample HFS\+ ' || return 1
  if ! screen | grep -Eq '│  Where: Sample HFS\+ '; then
    click_text 'Sample HFS+' || return 1
    on_volume() { [[ $(chosen) == *"Sample HFS+"* ]]; }
    wait_until on_volume || return 1
    keys Right
    wait_for '│  Where: Sample HFS\+ ' || return 1
  fi
  for i in $(seq "$downs"); do keys Down; done
  tm send-keys -t "$session" Enter
  wait_gone 'Choose an item to show its information'
}

tm new-session -d -s "$session" -x 120 -y 40 "bash --norc --noprofile"
tm set-option -t "$session" -g status off >/dev/null

started() {
  tm send-keys -t "$session" "clear; HALVIK_ROOT='$root' '$editor'; echo \"ENDED \$?\"" Enter
  wait_for 'Block Editor Stand-in' && wait_for '^ +File +Window'
}
check "the block editor stand-in starts on the installed root" started

# ---- a file's window -------------------------------------------------------------
# The volume's root lists Applications, Documents, Empty Folder, Read Me.
# The window shows the file's name beside its icon (a cell of its own).
file_window() {
  get_info 4 || return 1
  wait_for '┌ ×.*File Info' && wait_for '│ +▣ +Read Me +│' && wait_for 'Kind: +document' && wait_for 'Type: +[│┃]?TEXT'
}
check "Get Info opens the chosen file's window" file_window
first_left=$(left_of 'File Info')
unchanged() { save_dim; }
check "Save is disabled while nothing is changed" unchanged
edited() {
  # The name field is the window's target: its text goes, the new name comes.
  tm send-keys -t "$session" End
  for i in $(seq 12); do tm send-keys -t "$session" BSpace; done
  tm send-keys -t "$session" -l "Renamed Note"
  wait_for '│ +▣ +Renamed Note +│' || return 1
  click_text '☐ Stationery' && wait_gone '☐ Stationery' || return 1
  save_enabled
}
check "renaming the file and ticking a flag mark the window changed" edited
saved() {
  tm send-keys -t "$session" M-s
  local i
  for i in $(seq 30); do
    save_dim && return 0
    sleep 0.2
  done
  return 1
}
check "Alt-S saves: Save is disabled again" saved
asks() {
  click_text '☐ Shared' && wait_gone '☐ Shared' || return 1
  save_enabled || return 1
  local top col
  top=$(row_of 'File Info')
  col=$(col_of "$top" '×') || return 1
  click "$col" "$top"
  wait_for 'Save the changes made to the information' || return 1
  # Cancel: the window stays, still changed.
  tm send-keys -t "$session" Escape
  wait_gone 'Save the changes made to the information' && wait_for '┌ ×.*File Info'
}
check "closing a changed window asks first; Cancel keeps it" asks

# ---- a second window, staggered --------------------------------------------------
second() {
  # Now: Applications, Documents, Empty Folder, Renamed Note.
  get_info 2 || return 1
  wait_for 'Folder Info' || return 1
  local left
  left=$(left_of 'Folder Info')
  # Half of the 960-pixel screen: 60 columns of 8 pixels.
  [ -n "$first_left" ] && [ "$left" = $((first_left + 60)) ] && [ "$(row_of 'Folder Info')" = "$(row_of 'File Info')" ]
}
check "a second Get Info window opens half a screen right of the first" second
second_closed() {
  local top col
  top=$(row_of 'Folder Info')
  col=$(col_of "$top" '×') || return 1
  click "$col" "$top"
  wait_gone 'Folder Info' && ! screen | grep -q 'Save the changes made'
}
check "an unchanged window closes without asking" second_closed
first_closed() {
  local top col
  top=$(row_of 'File Info')
  col=$(col_of "$top" '×') || return 1
  click "$col" "$top"
  wait_for 'Save the changes made to the information' || return 1
  click_text "Don't Save" && wait_gone 'File Info'
}
check "Don't Save closes the changed window" first_closed

# ---- the device window ---------------------------------------------------------
device_window() {
  open_file_menu && choose 'Device Info' || return 1
  wait_for 'Disk Image Info' || return 1
  local blocks=$(($(stat -c %s "$image") / 512))
  wait_for "Device blocks: +$blocks( |$)" && wait_for 'Map entries: +[1-9]' && wait_for 'Capacity: +[0-9]' &&
    wait_for 'Block size: +[1-9]'
}
check "Device Info shows the disk image's window: blocks, map entries, capacity, block size" device_window
ended() {
  tm send-keys -t "$session" M-q
  wait_for 'ENDED 0'
}
check "the stand-in quits" ended

check "the disk detaches" detach
on_disk() {
  if ! command -v fls >/dev/null; then
    echo "(no fls: the name on the disk is not checked)"
    return 0
  fi
  # The HFS Plus volume is the map's first Apple_HFS partition.
  local start
  start=$(mmls -t mac "$image" 2>/dev/null | awk '$0 ~ /Apple_HFS/ { print $3; exit }')
  [ -n "$start" ] || start=64
  fls -r -o "$((10#$start))" "$image" | grep -q $'\tRenamed Note$' &&
    ! fls -r -o "$((10#$start))" "$image" | grep -q $'\tRead Me$'
}
check "fls reads the new name from the HFS Plus partition" on_disk

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "all passed"
