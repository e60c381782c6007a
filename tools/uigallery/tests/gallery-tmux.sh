#!/usr/bin/env bash
# The gallery in a detached tmux session of 120 x 40, driven as a person
# would with send-keys (SGR mouse reports sent literally) and read back with
# capture-pane; after Alt-Q, SIGTERM and SIGSEGV the shell must be back with
# the terminal in canonical mode with echo.
#
#   gallery-tmux.sh <uigallery>
# Exits 77 (skipped) without tmux.
set -u
gallery=$1
command -v tmux >/dev/null || { echo "no tmux: skipped"; exit 77; }
sock="uigallery-test-$$"
session=g
failures=0
tm() { tmux -L "$sock" "$@"; }
# shellcheck source=/dev/null
. "$(dirname "$0")/../../../tests/tmux/session.sh"
cleanup() { tmux_kill_server; }
trap cleanup EXIT

row_has() { row "$1" | grep -Eq -- "$2"; }
start_gallery() {
  tm send-keys -t "$session" "clear; $gallery" Enter
  wait_for 'Controls' && row_has 0 'File +Pages'
}
gallery_pid() {
  local shell
  shell=$(tm display -p -t "$session" '#{pane_pid}')
  pgrep -P "$shell" -x uigallery
}
# The shell is back and the terminal's modes are restored.
shell_restored() {
  local marker="stty-$RANDOM"
  tm send-keys -t "$session" "clear; stty -a | tr ';' '\\n' | tr ' ' '\\n' | grep -Ex -- '-?(icanon|echo)' | tr '\\n' ' '; echo $marker" Enter
  wait_for "^[^;]*$marker\$" || return 1
  screen | grep -Eq -- "(^| )icanon echo +$marker|(^| )echo icanon +$marker"
}

tm new-session -d -s "$session" -x 120 -y 40 "bash --norc --noprofile"
tm set-option -t "$session" -g status off >/dev/null

check "menu titles on row 0 and the first page's title" start_gallery

# A click on the check box of the Controls page (cells 4.. of row 6).
tm send-keys -t "$session" -l $'\e[<0;7;7M\e[<0;7;7m'
check "an SGR click checks the check box" wait_for ' checked'

# F10, then to the Pages menu, its second item: the text fields.
tm send-keys -t "$session" F10 Right Down Down Enter
check "F10, arrows and Return open another page" wait_for 'Text fields'

# Bracketed paste with an ESC byte inside: its text in the field, neither
# an Escape nor the byte.
tm send-keys -t "$session" -l $'\e[200~pa\x1bste\e[201~'
check "a bracketed paste with ESC lands in the text field without it" wait_for 'paste'

# Its title row (row 4) dragged to row 30, 40 columns right, partly off
# the screen.
tm send-keys -t "$session" -l $'\e[<0;31;5M\e[<32;50;18M\e[<32;71;31M\e[<0;71;31m'
dragged() { row_has 30 'Text fields' && ! row_has 4 'Text fields'; }
check "dragging the title row moves the window" wait_until dragged

# Smaller: the menu bar across, and the dragged window's title row back on.
tm resize-window -t "$session" -x 80 -y 24
redrawn() {
  row_has 0 'File +Pages' && row_has 2 'Controls' && screen | grep -q 'Text fields' && [ "$(screen | wc -l)" -le 24 ]
}
check "resize-window redraws with the menu bar and every title row" wait_until redrawn
tm resize-window -t "$session" -x 120 -y 40

tm send-keys -t "$session" M-q
check "Alt-Q quits and gives the terminal back" shell_restored

for sig in TERM SEGV; do
  check "gallery started again (for SIG$sig)" start_gallery
  pid=$(gallery_pid)
  if [ -n "$pid" ]; then kill -s "$sig" "$pid"; fi
  check "after kill -$sig the shell is back in canonical mode with echo" shell_restored
done

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "all passed"
