#!/usr/bin/env bash
# The gallery's toolkit pages in a detached tmux session of 120 x 40, on a
# private platform root: a toolkit window keeps its place across runs (its
# 'Wrct' item in the gallery's preferences file), its fields grey while it
# is behind, and the toolkit dialog under its modal handler answers Return,
# Escape, Alt-. and Tab, refusing OK while a number is out of its range. The
# gallery's application base: a setting kept across runs, the framework's
# alerts, and its 'vers' property asked by halvik-ae from another process.
#
#   gallery-toolkit-tmux.sh <uigallery> [<halvik-ae>]
# Exits 77 (skipped) without tmux.
set -u
export LC_ALL=C.UTF-8  # columns of the screen counted in characters
gallery=$1
sender=${2:-}
command -v tmux >/dev/null || { echo "no tmux: skipped"; exit 77; }
sock="uigallery-toolkit-$$"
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

tm new-session -d -s "$session" -x 120 -y 40 "bash --norc --noprofile"
tm set-option -t "$session" -g status off >/dev/null

check "the gallery starts on a private root" start_gallery

# ---- the toolkit window ------------------------------------------------------
window_shown() {
  open_page 'Toolkit window' && wait_for 'Static text: the toolkit' && wait_for '1,234,567' &&
    wait_for 'A resizing caption cuts a …' && wait_for '▶.Details'
}
check "the toolkit window shows static texts, captions and a disclosure button" window_shown

# Its title row dragged ten rows down and twenty columns right.
moved() {
  local top col
  top=$(row_of 'Toolkit window')
  col=$(col_of "$top" 'Toolkit window')
  [ -n "$top" ] && [ -n "$col" ] || return 1
  click "$col" "$top"
  wait_for '┌ ×[^┐]*Toolkit window' || return 1  # in front: its close box shows
  tm send-keys -t "$session" -l $'\e[<0;'"$((col + 1));$((top + 1))"'M'$'\e[<32;'"$((col + 11));$((top + 6))"'M'
  tm send-keys -t "$session" -l $'\e[<32;'"$((col + 21));$((top + 11))"'M'$'\e[<0;'"$((col + 21));$((top + 11))"'m'
  title_on() { [ "$(row_of 'Toolkit window')" = "$1" ]; }
  wait_until title_on "$((top + 10))" || return 1
  moved_to=$((top + 10))
}
moved_to=
check "the toolkit window moves" moved
# The Controls page in front (its fields now below it): the toolkit window's fields grey (dim text).
greyed() {
  click 3 8  # the Controls page, left of the toolkit window
  # (the colour may follow the dim attribute: the field's frame before the text has its own)
  dim() {
    styled | grep -Eq -- $'\e\\[2m(\e\\[[0-9;]*m)*Greyed when behind' &&
      styled | grep -Eq -- $'\e\\[2m(\e\\[[0-9;]*m)*250'
  }
  wait_until dim
}
check "fields grey in an inactive window" greyed

# A click at the end of the name (bringing the window to the front), a word
# typed there, then closed: the name is a setting kept across runs.
closed() {
  local top col
  top=$(row_of 'Greyed when behind')
  col=$(col_of "$top" 'Greyed when behind')
  [ -n "$top" ] && [ -n "$col" ] || return 1
  click "$((col + 18))" "$top"
  wait_for '┌ ×[^┐]*Toolkit window' || return 1  # in front: its close box shows
  click "$((col + 18))" "$top"
  tm send-keys -t "$session" -l ' kept'
  wait_for 'Greyed when behind kept' || return 1
  tm send-keys -t "$session" M-w
  wait_gone 'Toolkit window'
}
check "the toolkit window closes" closed
check "the gallery quits" quit_gallery
check "its preferences file and companion are in the suite's folder" \
  test -f "$prefs/UI Gallery Preferences" -a -f "$prefs/._UI Gallery Preferences"
reopened() {
  open_page 'Toolkit window' && wait_for 'Static text: the toolkit' &&
    [ -n "$moved_to" ] && [ "$(row_of 'Toolkit window')" = "$moved_to" ]
}
check "the gallery started again" start_gallery
check "the toolkit window reopens where it was closed" reopened
check "the name typed before the restart is back" wait_for 'Greyed when behind kept'
tm send-keys -t "$session" M-w
wait_gone 'Toolkit window'

# ---- the toolkit dialog ------------------------------------------------------
dialog_up() { open_page 'Toolkit dialog' && wait_for 'Number \(0-9999\): +(│|┃)?42'; }
check "the toolkit dialog opens" dialog_up

# 12345 in the 0-9999 field and Return: OK refused, 9999 selected.
refused() {
  tm send-keys -t "$session" BSpace BSpace 1 2 3 4 5
  wait_for 'Number \(0-9999\): +(│|┃)?12345' || return 1
  tm send-keys -t "$session" Enter
  wait_for 'Number \(0-9999\): +(│|┃)?9999 ' && wait_for 'Toolkit dialog' &&
    styled | grep 'Number' | grep -Eq -- $'\e\\[7m(\e\\[[0-9;]*m)*9'  # selected: reverse video
}
check "Return with 12345 in a 0-9999 field keeps the dialog open, 9999 selected" refused

# Tab moves the keys to the hexadecimal field.
tabbed() {
  tm send-keys -t "$session" Tab A
  wait_for 'Hex \(2 bytes\): +(│|┃)?[0-9A-F]*A' && wait_for 'Number \(0-9999\): +(│|┃)?9999 '
}
check "Tab moves the focus to the next field" tabbed

check "Escape cancels the dialog" bash -c "tmux -L '$sock' send-keys -t '$session' Escape; exit 0"
check "the dialog is gone after Escape" wait_gone 'Number \(0-9999\)'

check "the toolkit dialog opens again" dialog_up
tm send-keys -t "$session" M-.
check "Alt-. cancels the dialog" wait_gone 'Number \(0-9999\)'

check "the toolkit dialog opens once more" dialog_up
tm send-keys -t "$session" Enter
check "Return presses OK when the fields are valid" wait_gone 'Number \(0-9999\)'

# ---- the application base -------------------------------------------------------
alerts_page() { open_page 'Framework alerts' && wait_for 'Click here for the alerts'; }
check "the Framework alerts page opens" alerts_page
alerts() {
  local top col
  top=$(row_of 'Click here for the alerts')
  col=$(col_of "$top" 'Click here for the alerts')
  click "$((col + 2))" "$top"
  wait_for "layout 14, note" || return 1
  tm send-keys -t "$session" Enter
  wait_for "layout 15, caution" && wait_for 'Cancel' || return 1
  tm send-keys -t "$session" Escape
  wait_for "layout 16, stop" || return 1
  tm send-keys -t "$session" M-.
  wait_for "layout 17, note" && wait_for "Don't Save" || return 1
  tm send-keys -t "$session" Enter
  # Error -43's text is the framework's table entry for it.
  wait_for 'The file could not be opened: the item' && wait_for 'could not be found' || return 1
  tm send-keys -t "$session" Enter
  wait_for 'layout 14, note: button 1' && wait_for 'layout 15, caution: button 2' &&
    wait_for 'layout 16, stop: button [12]' && wait_for 'layout 17, note: button 1' &&
    wait_for 'error -43, stop: button 1'
}
check "layouts 14-17 and an error alert, pressed by Return, Escape and Alt-." alerts

asked_vers() {
  local out
  out=$(HALVIK_ROOT="$root" timeout 20 "$sender" sign:HvGl core getd '----=obj:prop vers') || return 1
  echo "$out" | grep -Eq '^----: "[0-9]+\.[0-9]'
}
if [ -n "$sender" ]; then
  check "halvik-ae asks the running gallery its 'vers'" asked_vers
fi

check "the gallery quits at the end" quit_gallery

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "all passed"
