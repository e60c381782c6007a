#!/usr/bin/env bash
# The gallery by keyboard alone in a detached tmux session of 120 x 40 on a
# private platform root, each key as tmux sends it and the screen read back
# after it (capture-pane -e for colours, the cursor from tmux itself): the
# menus' highlights readable, the text field's editing keys with the cursor
# on the insertion point, Ctrl-C cancelling the toolkit dialog, Ctrl-Z
# suspending to the shell and fg bringing the same screen back, a small
# screen and back, and the controls, the list and the wheel.
#
#   gallery-keys-tmux.sh <uigallery>
# Exits 77 (skipped) without tmux.
set -u
export LC_ALL=C.UTF-8  # columns of the screen counted in characters
gallery=$1
command -v tmux >/dev/null || { echo "no tmux: skipped"; exit 77; }
sock="uigallery-keys-$$"
session=k
failures=0
root=$(mktemp -d "${TMPDIR:-/tmp}/uigallery-root.XXXXXX")
tm() { tmux -L "$sock" "$@"; }
# shellcheck source=/dev/null
. "$(dirname "$0")/../../../tests/tmux/session.sh"
cleanup() { tmux_kill_server; rm -rf "$root"; }
trap cleanup EXIT

cursor() { tm display -p -t "$session" '#{cursor_x},#{cursor_y},#{cursor_flag}'; }
# As long as any wait for the cursor to show on a cell.
cursor_at() {
  local i
  for ((i = 0; i < tmux_looks_; i++)); do
    [ "$(cursor)" = "$1,$2,1" ] && return 0
    look_pause "$i"
  done
  echo "  cursor: $(cursor), wanted $1,$2,1"
  return 1
}
# The text field's row and the column of its first character.
field_row=""
field_col=""
find_field() {
  wait_for '│Type or paste here' || return 1
  field_row=$(row_of '│Type or paste here') || return 1
  [ -n "$field_row" ] || return 1
  field_col=$(($(col_of "$field_row" '│Type or paste here') + 1))
}
# The field shows the text (then spaces), the cursor after `caret` characters.
field_is() {
  wait_for "│$1 +│" && cursor_at "$((field_col + $2))" "$field_row"
}
# In the styled screen: the text is in a reverse run, and that run's own
# colours differ (its glyphs in a colour other than their background).
readable_highlight() {
  local text=$1 i
  for i in {1..100}; do
    styled | grep -qE $'\e\\[7m(\e\\[[0-9;]*m)*[^\e]*'"$text" && break
    nap 0.1
  done
  # Every SGR that sets both colours sets two different ones.
  ! styled | grep -oE $'\e\\[[0-9;]*m' | grep -E ';38;5;([0-9]+);48;5;\\1m|;38;2;([0-9;]+);48;2;\\2m' | grep -q . &&
    reverse_runs | grep -q -- "$text"
}
start_gallery() {
  tm send-keys -t "$session" "clear; HALVIK_ROOT='$root' '$gallery'" Enter
  wait_for 'not checked' && row_of 'File  Pages' | grep -qx 0
}

tm new-session -d -s "$session" -x 120 -y 40 "bash --norc --noprofile"
tm set-option -t "$session" -g status off >/dev/null
check "the gallery starts on a private root" start_gallery
check "the hint line names the keys" wait_for '^ F10 Menu +Tab Next'

# ---- menus -------------------------------------------------------------------
tm send-keys -t "$session" F10
check "F10 lights the first item, readable" readable_highlight 'Close'
tm send-keys -t "$session" Right Down
check "Right, Down light the Pages menu's first item, readable" readable_highlight 'Controls'
tm send-keys -t "$session" Escape
wait_gone '│ Text fields'

# ---- the text field ------------------------------------------------------------
check "the text field opens" open_page 'Text fields'
check "the field is found" find_field
check "the cursor stands at the end of its text" cursor_at "$((field_col + 18))" "$field_row"
tm send-keys -t "$session" End S-Home abc
check "Shift-Home selects the line; abc replaces it" field_is 'abc' 3
tm send-keys -t "$session" Home X
check "Home, X give Xabc" field_is 'Xabc' 1
tm send-keys -t "$session" End Y
check "End, Y give XabcY" field_is 'XabcY' 5
tm send-keys -t "$session" S-Left S-Left Z
check "Shift-Left twice, then Z replace the last two" field_is 'XabZ' 4
tm send-keys -t "$session" Home DC
check "Delete at the start removes one" field_is 'abZ' 0
tm send-keys -t "$session" C-e
check "Ctrl-E goes to the end, inserting nothing" field_is 'abZ' 3
tm send-keys -t "$session" C-a
check "Ctrl-A goes to the start, inserting nothing" field_is 'abZ' 0
tm send-keys -t "$session" M-a
check "Alt-A inserts nothing" field_is 'abZ' 0

# ---- Ctrl-Z and fg ------------------------------------------------------------
before=$(screen)
tm send-keys -t "$session" C-z
# Typed before the program has stopped, the shell's command would land in
# the text field on a loaded machine: wait for the shell's word first.
check "Ctrl-Z gives the terminal back to the shell" wait_for '^\[1\]\+ +Stopped'
stopped() {
  local marker="jobs-$RANDOM"
  tm send-keys -t "$session" "jobs; stty -a | tr ';' '\\n' | tr ' ' '\\n' | grep -Ex -- '-?(icanon|echo)' | tr '\\n' ' '; echo $marker" Enter
  wait_for "^[^;]*$marker\$" || return 1
  screen | grep -q 'Stopped' && screen | grep -Eq -- "(^| )icanon echo +$marker|(^| )echo icanon +$marker"
}
check "Ctrl-Z suspends: jobs shows it stopped, the terminal in icanon echo" stopped
tm send-keys -t "$session" "fg" Enter
same_screen() {
  local i
  for i in {1..100}; do
    [ "$(screen)" = "$before" ] && return 0
    nap 0.1
  done
  diff <(echo "$before") <(screen) | head -20
  return 1
}
check "fg redraws the same screen" same_screen
check "the cursor is back on the insertion point" cursor_at "$field_col" "$field_row"

# ---- a small screen and back ------------------------------------------------------
before=$(screen)
tm resize-window -t "$session" -x 30 -y 10
check "30 x 10 is too small" wait_for 'The terminal is too small.'
tm resize-window -t "$session" -x 120 -y 40
check "120 x 40 again: every window where it was" same_screen

# ---- Ctrl-C cancels the toolkit dialog ------------------------------------------
check "the toolkit dialog opens" open_page 'Toolkit dialog'
check "it shows its fields" wait_for 'Number \(0-9999\)'
tm send-keys -t "$session" C-c
check "Ctrl-C cancels it" wait_gone 'Number \(0-9999\)'

# ---- the list: keys and the wheel -----------------------------------------------
check "the list opens" open_page 'List'
check "its rows show" wait_for '│Row 1 '
top=$(row_of '│Row 1 ')
tm send-keys -t "$session" Down
check "Down selects the first row" wait_until shown_selected 'Row 1 '
tm send-keys -t "$session" PageDown
check "Page Down scrolls" wait_for "$(printf '│Row 1[0-9] ')"
tm send-keys -t "$session" Home
check "Home goes back to the top" wait_for '│Row 1 '
col=$(($(col_of "$top" '│Row 1 ') + 3))
tm send-keys -t "$session" -l $'\e[<65;'"$((col + 1));$((top + 3))"'M'
wheeled() { wait_for '│Row 4 ' && [ "$(row_of '│Row 4 ')" = "$top" ]; }
check "the wheel scrolls the list three rows" wheeled

# ---- the Controls page without a mouse (last: its focus shows in reverse) ----
check "the Controls page comes to the front" open_page 'Controls'
tm send-keys -t "$session" Tab Space
check "Tab, Space push the button" wait_for 'pressed 1'
tm send-keys -t "$session" Tab Space
check "Tab, Space tick the check box" wait_for ' checked '
tm send-keys -t "$session" Tab Down
check "Tab, Down choose the next radio button" wait_for '◉ Two'
tm send-keys -t "$session" Tab Right
check "Tab, Right step the scroll bar" wait_for 'value 31'

tm send-keys -t "$session" M-q
check "Alt-Q quits" wait_gone 'File  Pages'

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "all passed"
