#!/usr/bin/env bash
# The gallery's sector page in a detached tmux session of 120 x 40, by
# keyboard alone: the offsets, hex in groups of four and the character
# column; two hex digits typed over the first byte, the selection moved by
# an arrow, a bracketed paste typed as digits, the Edit menu's Clear; then
# the template rows: 65535 into the two-byte decimal field shows FF FF in
# the page, and 70000 brings the alert and is clamped to 65535.
#
#   gallery-sectorpage-tmux.sh <uigallery>
# Exits 77 (skipped) without tmux.
set -u
export LC_ALL=C.UTF-8  # columns of the screen counted in characters
gallery=$1
command -v tmux >/dev/null || { echo "no tmux: skipped"; exit 77; }
sock="uigallery-sectorpage-$$"
session=t
failures=0
root=$(mktemp -d "${TMPDIR:-/tmp}/uigallery-root.XXXXXX")
home="$root$(getent passwd "$(id -u)" | cut -d: -f6)"
mkdir -p "$home"
tm() { tmux -L "$sock" "$@"; }
# shellcheck source=/dev/null
. "$(dirname "$0")/../../../tests/tmux/session.sh"
cleanup() { tmux_kill_server; rm -rf "$root"; }
trap cleanup EXIT

tm new-session -d -s "$session" -x 120 -y 40 "bash --norc --noprofile"
tm set-option -t "$session" -g status off >/dev/null

start_gallery() {
  tm send-keys -t "$session" "clear; HALVIK_ROOT='$root' '$gallery'" Enter
  wait_for 'Controls' && row_of 'File  Pages' | grep -qx 0
}
check "the gallery starts on a private root" start_gallery

# The styled screen holds the pattern (an extended regex over the escapes).
styled_has() {
  local pattern=$1 i
  for i in {1..200}; do
    styled | grep -Eq -- "$pattern" && return 0
    nap 0.1
  done
  return 1
}
# The hex byte shown selected right after the given text, in reverse video.
SEL=$'(\e\\[7m|\e\\[48;5;153m|\e\\[48;2;179;217;255m)(\e\\[[0-9;]*m)*'

page_shown() {
  open_page 'Sector page' && wait_for ' 000  00000000 00000000 00000000 00000000   \.{16}' &&
    wait_for ' 0F0  00000000 00000000 00000000 00000000' && wait_for 'Decimal, 2 bytes +040 +1234'
}
check "the sector page opens: offsets, hex in groups of four, characters" page_shown

last_offset() {
  tm send-keys -t "$session" End
  wait_for ' 1F0  00000000 00000000 00000000 00000000   \.{16}' && styled_has "00000000 000000${SEL}00"
}
check "End shows the last line, 1F0, with the last byte selected" last_offset

typed_byte() {
  tm send-keys -t "$session" Home
  wait_for ' 000  00000000' || return 1
  tm send-keys -t "$session" 4
  styled_has " 000  ${SEL}04" || return 1
  tm send-keys -t "$session" 1
  wait_for ' 000  41000000 00000000 00000000 00000000   A\.{15}' && styled_has "41${SEL}00"
}
check "typing 4 then 1 makes the first byte 41 and A, the second byte selected" typed_byte

right_arrow() {
  tm send-keys -t "$session" Right
  styled_has "4100${SEL}00"
}
check "the right arrow moves the selection one byte" right_arrow

bracketed_paste() {
  tm send-keys -t "$session" -l $'\e[200~4243\e[201~'
  wait_for ' 000  41004243 00000000' && wait_for 'A\.BC\.{12}' && styled_has "41004243 ${SEL}00"
}
check "a bracketed paste of 4243 types two more bytes" bracketed_paste

edit_menu_open() {
  local i
  for i in {1..100}; do
    highlighted | grep -q 'Edit' && return 0
    nap 0.1
  done
  return 1
}
clear_command() {
  tm send-keys -t "$session" Left
  styled_has "410042${SEL}43" || return 1
  tm send-keys -t "$session" F10 Right Right
  edit_menu_open || return 1
  walk_menu 'Clear' || return 1
  wait_for ' 000  41004200 00000000' && wait_for 'A\.B\.{13}'
}
check "the Edit menu's Clear zeroes the selected byte" clear_command

field_stores() {
  tm send-keys -t "$session" Tab Tab  # the character column, then the first field
  styled_has "${SEL}1234" || return 1
  tm send-keys -t "$session" 6 5 5 3 5
  wait_for 'Decimal, 2 bytes +040 +65535 ' || return 1
  tm send-keys -t "$session" Enter
  wait_for ' 040  FFFF0000 DEADBEEF' && wait_for 'Decimal, 2 bytes +040 +65535'
}
check "65535 typed into the two-byte decimal field shows FF FF in the page" field_stores

field_clamps() {
  tm send-keys -t "$session" BSpace BSpace BSpace BSpace BSpace 7 0 0 0 0
  wait_for 'Decimal, 2 bytes +040 +70000 ' || return 1
  tm send-keys -t "$session" Enter
  wait_for "The number is larger than the field can" || return 1
  tm send-keys -t "$session" Enter
  wait_gone "The number is larger than the field can" && wait_for 'Decimal, 2 bytes +040 +65535 ' &&
    wait_for ' 040  FFFF0000 DEADBEEF'
}
check "70000 shows the alert and is clamped to 65535" field_clamps

quit_gallery() {
  tm send-keys -t "$session" M-q
  wait_gone 'File  Pages'
}
check "the gallery quits" quit_gallery

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
