#!/usr/bin/env bash
# The block editor's information windows, opened from the volume browser in
# a detached tmux session of 120 x 40, on a private platform root with the
# sample disk attached and its volumes mounted: Get Info on a file's row
# opens its window (the file's icon beside its name); a second one, on a
# folder's row, opens half a screen right of the first and closes without
# asking; renaming the file and ticking a flag enable Save (File > Write
# Queued Blocks, the command the window answers), saving dims it again;
# closing a changed window asks first; Get Info on the HFS Plus volume's
# row, in a new browser, shows the disk image's window with the volume's
# numbers. Once the editor has quit and the disk is detached, sleuthkit's
# fls reads the new name from the image.
#
#   info-tmux.sh <install-suite.sh> <build folder>
# Exits 77 (skipped) without tmux.
set -u
export LC_ALL=C.UTF-8  # columns of the screen counted in characters
install=$1
build=$2
name=info
# shellcheck source=/dev/null
. "$(dirname "$0")/mounted-sample.sh"

click_on_row() {  # click_on_row <row text> <text> <cells in>: a click in the text on the row the first shows on
  local top col
  top=$(row_of "$1")
  [ -n "$top" ] || return 1
  col=$(col_of "$top" "$2") || return 1
  click "$((col + $3))" "$top"
}
click_text() { click_on_row "$1" "$1" 1; }  # the second cell of the text where it shows first
# The open File menu's box: the rows below the bar up to its bottom edge
# (the first column's corner: fields of the window behind have corners too).
menu_box() { screen | sed -n '2,32p' | sed -E '/^ ?└/q'; }
bar_title() { styled | head -1 | grep -oE $'\e\\[7m(\e\\[[0-9;]*m)*[^\e]*' | sed -E $'s/\e\\[[0-9;]*m//g' | head -1; }
menu_shown() { screen | sed -n 2p | grep -q '┌─'; }
open_file_menu() {
  local i
  key F10
  for i in {1..60}; do
    [[ $(bar_title) == *File* ]] && menu_shown && return 0
    sleep 0.1
  done
  return 1
}
close_menu() {
  local i
  key Escape
  for i in {1..50}; do
    menu_shown || return 0
    sleep 0.1
  done
  return 1
}
# Moves down the open menu until the highlighted item holds the text, then chooses it.
choose() { walk_menu "$1" Down 30; }
# The information window saves through command 5, File > Write Queued Blocks
# in the block editor's menus: enabled while the front window is changed.
save_item='Write Queued Blocks'
save_enabled() {
  local dim=1
  open_file_menu || return 2
  menu_box | grep -q "│ $save_item" || { close_menu; return 2; }
  styled | sed -n '2,32p' | grep -Eq $'\e\\[2m(\e\\[[0-9;]*m)*'"$save_item" && dim=0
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
close_box() { click_on_row "$1" '×' 0; }  # the close box of the window titled with the text
bar='^ +File +Edit +Go +Block +Templates +Window'

tm new-session -d -s "$session" -x 120 -y 40 "bash --norc --noprofile"
tm set-option -t "$session" -g status off >/dev/null

# The browser is the first window; the HFS Plus volume's row, expanded,
# lists Applications, Documents, Empty Folder and Read Me.
started() {
  key "clear; HALVIK_ROOT='$root' '$editor'; echo \"ENDED \$?\"" Enter
  wait_for "$bar" && wait_for 'Volume Browser 1' && wait_for 'Sample HFS\+ ' || return 1
  click_text 'Sample HFS+' && wait_until shown_selected 'Sample HFS\+' || return 1
  key M-o && wait_for 'Read Me'
}
check "the block editor starts with the browser; Alt-O expands the HFS Plus volume" started

# ---- a file's window -------------------------------------------------------------
# The window shows the file's name beside its icon (a cell of its own).
file_window() {
  click_text 'Read Me' && wait_until shown_selected 'Read Me' || return 1
  key M-i
  wait_for '┌ ×.*File Info' && wait_for '│ +▣ +Read Me +│' && wait_for 'Kind: +document' && wait_for 'Type: +[│┃]?TEXT'
}
check "Get Info (Alt-I) on the file's row opens its window" file_window
first_left=$(left_of 'File Info')
first_top=$(row_of 'File Info')
unchanged() { save_dim; }
check "Save is disabled while nothing is changed" unchanged
# ---- a second window, staggered --------------------------------------------------
second() {
  # A click on the browser's title brings it to the front, over the first
  # window; then Get Info on Documents (before anything is renamed, so that
  # the rows stay as they are).
  click_text 'Volume Browser 1' && wait_gone '┌ ×.*File Info' || return 1
  click_text 'Documents' && wait_until shown_selected 'Documents' || return 1
  key M-i
  wait_for 'Folder Info' || return 1
  local left
  left=$(left_of 'Folder Info')
  # Half of the 960-pixel screen: 60 columns of 8 pixels.
  [ -n "$first_left" ] && [ "$left" = $((first_left + 60)) ] && [ "$(row_of 'Folder Info')" = "$first_top" ]
}
check "a second Get Info window opens half a screen right of the first" second
second_closed() {
  close_box 'Folder Info' && wait_gone 'Folder Info' && ! screen | grep -q 'Save the changes made'
}
check "an unchanged window closes without asking" second_closed
# ---- changes and saving -----------------------------------------------------------
edited() {
  # Alt-W closes the browser in front; the first window shows again.
  key M-w && wait_gone 'Volume Browser 1' && wait_for '┌ ×.*File Info' || return 1
  # The name field is the window's target: its text goes, the new name comes.
  local i
  key End
  for i in {1..12}; do key BSpace; done
  key -l "Renamed Note"
  wait_for '│ +▣ +Renamed Note +│' || return 1
  click_text '☐ Stationery' && wait_gone '☐ Stationery' || return 1
  save_enabled
}
check "renaming the file and ticking a flag mark the window changed" edited
saved() {
  open_file_menu && choose "$save_item" || return 1
  local i
  for i in {1..30}; do
    save_dim && return 0
    sleep 0.2
  done
  return 1
}
check "Save writes the changes: Save is disabled again" saved
asks() {
  click_text '☐ Shared' && wait_gone '☐ Shared' || return 1
  save_enabled || return 1
  close_box 'File Info' && wait_for 'Save the changes made to the information' || return 1
  # Cancel: the window stays, still changed.
  key Escape
  wait_gone 'Save the changes made to the information' && wait_for '┌ ×.*File Info'
}
check "closing a changed window asks first; Cancel keeps it" asks
first_closed() {
  close_box 'File Info' && wait_for 'Save the changes made to the information' || return 1
  click_text "Don't Save" && wait_gone 'File Info'
}
check "Don't Save closes the changed window" first_closed

# ---- the volume's window -------------------------------------------------------
volume_window() {
  key M-b && wait_for 'Volume Browser' && wait_for 'Sample HFS\+ ' || return 1
  click_text 'Sample HFS+' && wait_until shown_selected 'Sample HFS\+' || return 1
  key M-i
  wait_for 'Disk Image Info' || return 1
  local blocks=$(($(stat -c %s "$image") / 512))
  wait_for "Device blocks: +$blocks( |$)" && wait_for 'Map entries: +[1-9]' && wait_for 'Capacity: +[0-9]' &&
    wait_for 'Block size: +[1-9]'
}
check "Get Info on the volume's row shows the disk image's window: blocks, map entries, capacity, block size" volume_window
check "the block editor quits" ended

check "the disk detaches" detach
on_disk() {
  if ! command -v fls >/dev/null; then
    echo "(no fls: the name on the disk is not checked)"
    return 0
  fi
  local start
  start=$(hfsplus_start)
  fls -r -o "$start" "$image" | grep -q $'\tRenamed Note$' && ! fls -r -o "$start" "$image" | grep -q $'\tRead Me$'
}
check "fls reads the new name from the HFS Plus partition" on_disk

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "all passed"
