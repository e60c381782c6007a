#!/usr/bin/env bash
# The gallery's periphery page in a detached tmux session of 120 x 40, on a
# private platform root: the table's arrow keys and type-ahead, a pop-up
# item inserted and removed by the buttons beside it, the rotate control
# stepping 1, 2, 3 and back to 1, and the pane lit while the mouse is over
# it (the terminal reports motion) and dark after.
#
#   gallery-periphery-tmux.sh <uigallery>
# Exits 77 (skipped) without tmux.
set -u
export LC_ALL=C.UTF-8  # columns of the screen counted in characters
gallery=$1
command -v tmux >/dev/null || { echo "no tmux: skipped"; exit 77; }
sock="uigallery-periphery-$$"
session=t
failures=0
root=$(mktemp -d "${TMPDIR:-/tmp}/uigallery-root.XXXXXX")
# The real user's home under the platform root, as the preferences find it.
home="$root$(getent passwd "$(id -u)" | cut -d: -f6)"
mkdir -p "$home"
prefs="$home/Library/Preferences/Halvik Utilities Preferences"
tm() { tmux -L "$sock" "$@"; }
# shellcheck source=/dev/null
. "$(dirname "$0")/../../../tests/tmux/session.sh"
cleanup() { tmux_kill_server; rm -rf "$root"; }
trap cleanup EXIT

start_gallery() {
  tm send-keys -t "$session" "clear; HALVIK_ROOT='$root' '$gallery'" Enter
  wait_for 'Controls' && row_of 'File  Pages' | grep -qx 0
}
quit_gallery() {
  tm send-keys -t "$session" M-q
  wait_gone 'File  Pages'
}

# The mouse moved to a cell with no button held.
move() {  # move <column> <row>, 0-based cells
  tm send-keys -t "$session" -l $'\e[<35;'"$(($1 + 1));$(($2 + 1))"'M'
}
# The table's row of that name shown selected.
selected_row() { shown_selected "$1"; }
unselected_row() { ! shown_selected "$1"; }
# The label and the list may reach the screen in separate writes.
selected() { wait_for "Selected: $1 *│" && wait_until selected_row "$1"; }

tm new-session -d -s "$session" -x 120 -y 40 "bash --norc --noprofile"
tm set-option -t "$session" -g status off >/dev/null

check "the gallery starts on a private root" start_gallery

page_shown() {
  open_page 'Periphery' && wait_for 'Arrows, or type:' && wait_for 'Mercury' && wait_for 'Pluto' &&
    wait_for 'Selected: none' && wait_for 'Items: Red, Green, Blue' && wait_for 'Rotation: 1' &&
    wait_for 'Hover over this pane'
}
check "the periphery page opens from the Pages menu" page_shown

# ---- the table: arrows (the commander table) ------------------------------------
arrows() {
  tm send-keys -t "$session" Up  # nothing selected: the first row
  selected Mercury || return 1
  tm send-keys -t "$session" Down
  selected Venus || return 1
  tm send-keys -t "$session" Down
  selected Earth || return 1
  tm send-keys -t "$session" Up
  selected Venus || return 1
  tm send-keys -t "$session" S-Down  # Shift extends through the multi-selector
  wait_for 'Selected: Venus, Earth *│' && wait_until selected_row Venus && wait_until selected_row Earth
}
check "arrow keys move the table's selection, Shift extends it" arrows

# ---- the table: type-ahead (the navigator, 30 ticks) ---------------------------------
typed() {
  tm send-keys -t "$session" -l 'ne'
  selected Neptune || return 1
  wait_until unselected_row Venus || return 1
  # The pause itself is what is tried: letters after it start a new word.
  sleep 1
  tm send-keys -t "$session" -l 'MA'
  selected Mars || return 1
  sleep 1
  tm send-keys -t "$session" -l 'c'
  selected Ceres
}
check "typed letters select the first row that starts with them" typed

# ---- the pop-up: items inserted and removed ----------------------------------------
inserted() {
  click_text 'Insert' || return 1
  wait_for 'Items: Red, New 1, Green, Blue' && wait_for 'New 1[ ─]{2}' || return 1
  click_text 'Insert' || return 1
  wait_for 'Items: Red, New 1, New 2, Green, Blue' && wait_for 'New 2[ ─]{2}'
}
check "Insert adds an item after the chosen one and chooses it" inserted
removed() {
  click_text 'Remove' || return 1
  wait_for 'Items: Red, New 1, Green, Blue' && wait_for 'New 1[ ─]{2}' || return 1
  click_text 'Remove' || return 1
  wait_for 'Items: Red, Green, Blue' && wait_for '[ ─]Red[ ─]{2}'
}
check "Remove takes the chosen item away, the one above chosen" removed

# ---- the rotate control ----------------------------------------------------------------
rotated() {
  local value
  for value in 2 3 1; do
    click_text 'Rotate' || return 1
    wait_for "Rotation: $value" || return 1
  done
}
check "the rotate control steps 1, 2, 3, 1" rotated

# ---- the hover pane (the tracker, over the terminal's motion reports) --------------------
lit() {
  local top col
  top=$(row_of 'Hover over this pane')
  col=$(col_of "$top" 'Hover over this pane')
  [ -n "$top" ] && [ -n "$col" ] || return 1
  move "$((col + 4))" "$top"
  wait_for 'The mouse is here' && ! screen | grep -q 'Hover over this pane' &&
    styled | grep -Eq -- $'\e\\[7m(\e\\[[0-9;]*m)*[^\e]*The mouse is here'
}
check "the pane lights up while the mouse is over it" lit
dark() {
  move 2 "$(row_of 'Arrows, or type:')"  # over the page, outside the pane
  wait_for 'Hover over this pane' && ! screen | grep -q 'The mouse is here'
}
check "the pane goes dark when the mouse leaves it" dark
check "the pane lights up again" lit

# Closed and opened again: a fresh page, the gallery still running.
reopened() {
  tm send-keys -t "$session" M-w
  wait_gone 'Arrows, or type:' || return 1
  page_shown && tm send-keys -t "$session" Down && selected Pluto  # nothing selected: the last row
}
check "the page closes and opens again" reopened

check "the gallery quits at the end" quit_gallery

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "all passed"
