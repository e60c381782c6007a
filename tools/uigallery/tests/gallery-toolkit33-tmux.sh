#!/usr/bin/env bash
# The toolkit's list box, paged dialog, separator, expandable window and
# Window menu in the gallery, in a detached tmux session of 120 x 40 on a
# private platform root: a list moved by clicks, a double click, arrows,
# Shift and Alt (Command) arrows; an icon list switching pages, the dialog
# reopening on its page after a restart; a separator dragged by the mouse;
# a panel collapsed by its disclosure triangle, reopening collapsed; the
# Window menu listing the windows with the front one checked. Then the
# hand-over: the gallery launches the Apple-event probe with the launch
# event and quits, the probe shows the event in the same terminal, and the
# shared alias folder holds the gallery's alias, mode 0666, the user's.
#
#   gallery-toolkit33-tmux.sh <uigallery> <AEProbe> <halvik-ae>
# Exits 77 (skipped) without tmux.
set -u
export LC_ALL=C.UTF-8  # columns of the screen counted in characters
gallery=$1
probe=$2
sender=$3
command -v tmux >/dev/null || { echo "no tmux: skipped"; exit 77; }
sock="uigallery-toolkit33-$$"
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

start_gallery() {
  tm send-keys -t "$session" "clear; HALVIK_ROOT='$root' '$gallery'" Enter
  wait_for 'Controls' && row_of 'File  Pages' | grep -qx 0
}
quit_gallery() {
  tm send-keys -t "$session" M-q
  wait_gone 'File  Pages'
}

aliases="$root/Library/Application Support/Halvik Solutions Support/Halvik Application Aliases"
# The probe where the launcher looks last: the Applications folder, in a
# folder of its own that nobody else may write.
mkdir -p "$root/Applications/AE Probe"
cp "$probe" "$(dirname "$probe")/._$(basename "$probe")" "$root/Applications/AE Probe/"
chmod 755 "$root/Applications" "$root/Applications/AE Probe" "$root/Applications/AE Probe/$(basename "$probe")"
cleanup() {
  HALVIK_ROOT="$root" timeout 5 "$sender" sign:HvkA aevt quit >/dev/null 2>&1
  tmux_kill_server
  rm -rf "$root"
}
trap cleanup EXIT

drag() {  # drag <column> <row> <to column> <to row>: press, half way, there, release
  tm send-keys -t "$session" -l $'\e[<0;'"$(($1 + 1));$(($2 + 1))"'M'$'\e[<32;'"$((($1 + $3) / 2 + 1));$((($2 + $4) / 2 + 1))"'M'
  tm send-keys -t "$session" -l $'\e[<32;'"$(($3 + 1));$(($4 + 1))"'M'$'\e[<0;'"$(($3 + 1));$(($4 + 1))"'m'
}
# No menu of the bar is open (its box starts on row 1).
menu_closed() { ! screen | sed -n 2p | grep -q '─┐'; }
key() {  # key <tmux key> <pattern expected after it>
  tm send-keys -t "$session" "$1"
  wait_for "$2"
}
close_front() {  # close_front <title>
  tm send-keys -t "$session" M-w
  wait_gone "$1"
}

tm new-session -d -s "$session" -x 120 -y 40 "bash --norc --noprofile"
tm set-option -t "$session" -g status off >/dev/null

check "the gallery starts on a private root" start_gallery

# ---- the list box ---------------------------------------------------------------
list_up() { open_page 'List box' Up && wait_for 'Nothing chosen yet' && wait_for 'Macintosh HD'; }
check "the list box opens" list_up
clicked() {
  local top col
  top=$(row_of 'Backup')
  col=$(col_of "$top" 'Backup')
  click "$((col + 2))" "$top"
  wait_for 'Selected: 3 '
}
check "a click selects the third row" clicked
check "Down moves the selection" key Down 'Selected: 4 '
check "Shift-Down extends it" key S-Down 'Selected: 4, 5 '
check "Shift-Down again" key S-Down 'Selected: 4, 5, 6 '
check "Alt-Down (Command) jumps to the last row" key M-Down 'Selected: 12 '
check "Alt-Up (Command) jumps to the first row" key M-Up 'Selected: 1 '
double_clicked() {
  local top col
  top=$(row_of 'Disk Image')
  col=$(col_of "$top" 'Disk Image')
  tm send-keys -t "$session" -l $'\e[<0;'"$((col + 3));$((top + 1))"'M'$'\e[<0;'"$((col + 3));$((top + 1))"'m'$'\e[<0;'"$((col + 3));$((top + 1))"'M'$'\e[<0;'"$((col + 3));$((top + 1))"'m'
  wait_for 'Opened: Disk Image'
}
check "a double click opens the row" double_clicked
check "the list box closes" close_front 'Opened: Disk Image'

# ---- the paged dialog -------------------------------------------------------------
paged_up() { open_page 'Paged dialog' Up && wait_for 'General: the first page'; }
check "the paged dialog opens on its first page" paged_up
icon_clicked() {
  local top col
  top=$(row_of ' Disks ')
  col=$(col_of "$top" 'Disks')
  click "$((col + 1))" "$top"
  wait_for 'Disks: the second page' && wait_gone 'General: the first page'
}
check "a click in the icon list switches the page" icon_clicked
check "Down in the icon list switches to the next page" key Down 'Sounds: the third page'
check "the paged dialog closes" close_front 'Sounds: the third page'

# ---- the separator ------------------------------------------------------------------
separator_up() { open_page 'Separator' Up && wait_for 'Drag the bar'; }
check "the separator window opens" separator_up
dragged() {
  local top left right
  top=$(row_of 'Left pane')
  left=$(col_of "$top" 'Left pane')
  right=$(col_of "$top" 'Right pane')
  [ -n "$top" ] && [ -n "$left" ] && [ -n "$right" ] || return 1
  # The bar is 160 pixels (20 cells) right of the left pane; eight cells on.
  drag "$((left + 20))" "$((top + 4))" "$((left + 28))" "$((top + 4))"
  split() { screen | grep -Eq 'Split at [0-9]+' && [ "$(col_of "$top" 'Right pane')" -gt "$right" ]; }
  wait_until split
}
check "the separator dragged by the mouse moves the right pane" dragged

# ---- the expandable window -----------------------------------------------------------
expand_up() { open_page 'Expandable window' Up && wait_for 'The panel: hidden when collapsed'; }
check "the expandable window opens expanded" expand_up
collapsed() {
  local top col below
  top=$(row_of '▼.Details')
  col=$(col_of "$top" '▼')
  below=$(row_of 'Below the panel')
  [ -n "$top" ] && [ -n "$col" ] && [ -n "$below" ] || return 1
  click "$col" "$top"
  wait_gone 'The panel: hidden' && wait_for '▶.Details' && [ "$(row_of 'Below the panel')" -lt "$below" ]
}
check "its disclosure triangle collapses the panel, the rest moves up" collapsed

# ---- the Window menu -------------------------------------------------------------------
window_menu() {  # window_menu <pattern> [<absent pattern>]: the Window menu open, matching
  local col found
  col=$(col_of 0 'Window')
  [ -n "$col" ] || return 1
  click "$((col + 1))" 0
  wait_for "$1"
  found=$?
  if [ "$found" -eq 0 ] && [ -n "${2:-}" ] && screen | grep -Eq -- "$2"; then found=1; fi
  tm send-keys -t "$session" Escape
  wait_until menu_closed || found=1
  return $found
}
check "the Window menu lists the windows, the front one checked" \
  window_menu '✓Expandable window'
check "the separator window is listed unchecked" window_menu '│ +Separator +│'
chosen_from_menu() {  # the separator window chosen in the Window menu comes to the front
  local col top
  col=$(col_of 0 'Window')
  [ -n "$col" ] || return 1
  click "$((col + 1))" 0
  wait_for '│ +Separator +│' || return 1
  top=$(row_of '│ Separator ')
  [ -n "$top" ] || return 1
  col=$(col_of "$top" '│ Separator ')
  click "$((col + 1))" "$top"
  wait_until menu_closed && wait_for '┌ ×[^┐]*Separator' || return 1
  window_menu '✓Separator' && window_menu '│ +Expandable window +│'
}
check "a window chosen in the Window menu comes to the front, checked" chosen_from_menu
to_front() {
  local top col
  top=$(row_of 'Split at')
  col=$(col_of "$top" 'Split at')
  click "$col" "$top"
  wait_for '┌ ×[^┐]*Separator' || return 1  # in front: its close box shows
  window_menu '✓Separator' && window_menu '│ +Expandable window +│'
}
check "a click brings the separator window to the front, and the check follows" to_front
check "the separator window closes" close_front 'Split at'
check "its item leaves the Window menu; the window now in front is checked" \
  window_menu '✓Expandable window' '│ *✓?Separator +│'
check "the expandable window closes collapsed" close_front 'Below the panel'

# ---- kept across runs -------------------------------------------------------------------
check "the gallery quits" quit_gallery
check "the gallery started again" start_gallery
paged_kept() { open_page 'Paged dialog' Up && wait_for 'Sounds: the third page'; }
check "the paged dialog reopens on the page it was left on" paged_kept
check "the paged dialog closes again" close_front 'Sounds: the third page'
reopened_collapsed() {
  open_page 'Expandable window' Up && wait_for '▶.Details' && wait_for 'Below the panel' &&
    ! screen | grep -q 'The panel: hidden'
}
check "the expandable window reopens collapsed" reopened_collapsed
check "the expandable window closes" close_front 'Below the panel'

# ---- the hand-over --------------------------------------------------------------------------
handed_over() {
  open_page 'Hand over to AE Probe' || return 1
  wait_gone 'File  Pages' && wait_for 'first: RWae RWlm sign='
}
check "the gallery hands over: the probe shows the launch event it received" handed_over
# The gallery waits for the probe, which holds the terminal until it quits;
# then the shell has it back.
probe_quits() {
  HALVIK_ROOT="$root" timeout 20 "$sender" sign:HvkA aevt quit >/dev/null || return 1
  wait_for 'quits$' && wait_for '^bash.*[#$] *$'
}
check "the probe quits when asked" probe_quits

alias_listed() {
  tm send-keys -t "$session" "clear; ls -la '$aliases'" Enter
  wait_for "^-rw-rw-rw- +[0-9]+ +$(id -un) .* uigallery\$" &&
    wait_for "^-rw-rw-rw- +[0-9]+ +$(id -un) .* \\._uigallery\$"
}
check "ls -la shows the gallery's alias, mode 0666, the user's" alias_listed
[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "all passed"
