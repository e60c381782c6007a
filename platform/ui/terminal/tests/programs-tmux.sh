#!/usr/bin/env bash
# The terminal front end in each program of the suite (block editor,
# Morrowby, the wipe program), each in a detached tmux session of 80 x 24 on
# a private platform root with the sample disk attached:
#  - F1 opens the list of keys and commands over the screen, with the
#    program's own menus in it (End scrolls to them); Escape closes it and
#    the screen is as before;
#  - with a dialog open (the block editor's device picker, Morrowby's about
#    box, the wipe program's volume chooser), closing the terminal (its tmux
#    session killed: a hang-up) ends the program;
#  - the wipe program's texts whole at that size (its line of keys, the
#    volume chooser's legend); the block editor's Window menu naming two
#    sector windows by their titles.
#
#   programs-tmux.sh <install-suite.sh> <build folder>
# Exits 77 (skipped) without tmux.
set -u
export LC_ALL=C.UTF-8  # columns of the screen counted in characters
# shellcheck source=/dev/null
. "$(dirname "$0")/../../../../tests/tmux/session.sh"
walk_root terminal-programs "$1" "$2"
apps="$root/Applications/Halvik Utilities"
walk_sample_disk "$work/disk.img" -size 64
walk_attach disk "$work/disk.img" || { echo "FAILED: attaching the sample disk"; exit 1; }

# start <program> <menu bar pattern>: the program in a new session.
start() {
  end_tmux_server || return 1
  walk_session 80 24 "PS1='$ ' bash --norc --noprofile"
  wait_for '^\$' || return 1
  program=$1
  tm send-keys -t "$session" "clear; HALVIK_ROOT='$root' '$program'; echo \"ENDED \$?\"" Enter
  wait_for "$2"
}
# The program's process, by its path.
pid_of() { pgrep -f -- "^$program\$" | head -1; }
# Whether the process runs (an ended one its parent has not reaped yet does not).
running() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) && [[ $state != Z* ]]
}
# key_list <a menu title> <what the screen shows once filled>: F1 shows the
# list, End its last lines (the position at its foot ends at the list's
# last line), the program's menu among them; Escape leaves the screen as it
# was.
key_list() {
  local before
  wait_for "$2" || { echo "  the screen never showed $2"; return 1; }
  before=$(screen)
  tm send-keys -t "$session" F1
  wait_for 'Keys and commands' && wait_for 'F10 +The menu bar' || return 1
  tm send-keys -t "$session" End
  wait_until key_list_at_end && wait_for "$1 menu" || return 1
  tm send-keys -t "$session" Escape
  wait_gone 'Keys and commands' && wait_until eval '[ "$(screen)" = "$before" ]'
}
# Whether the key list shows its last line: the position at its foot
# ("first-last of all") ends at all.
key_list_at_end() {
  local at
  at=$(screen | grep -o -E ' [0-9]+-[0-9]+ of [0-9]+ ' | head -1)
  [[ $at =~ -([0-9]+)\ of\ ([0-9]+) ]] && [ "${BASH_REMATCH[1]}" = "${BASH_REMATCH[2]}" ]
}
# hang_up <keys> <dialog pattern>: the dialog opened, then the terminal
# closed under it; the program ends.
hang_up() {
  local pid
  pid=$(pid_of)
  [ -n "$pid" ] || { echo "  no process"; return 1; }
  tm send-keys -t "$session" $1
  wait_for "$2" || { echo "  no dialog"; return 1; }
  tm kill-session -t "$session"
  wait_until eval '! running '"$pid" || { echo "  process $pid still runs"; return 1; }
}

editor_bar='^ +File +Edit +Go +Block +Templates +Window'
check "the block editor starts at 80 x 24" start "$apps/blockeditor/blockeditor" "$editor_bar"
# Each program's first screen once filled: the volume browser's last row
# with its free space, the disk page's last volume with where it lies, the
# wipe program's legend.
check "the block editor: F1 lists its keys and its menus' commands" key_list Window 'Sample HFS( disk[0-9]+s[0-9]+)? +[0-9.]+ [KMG]B free of'
# Two sector windows: the Window menu lists them by their titles.
sector_window() {  # sector_window <keys in the picker>
  tm send-keys -t "$session" M-n
  wait_for 'Open Sector Editor' || return 1
  tm send-keys -t "$session" $1
  wait_gone 'Open Sector Editor'
}
menu_lines() { screen | sed -n '2,12p' | grep -c -E "$1"; }
window_menu_titles() {
  sector_window Enter && sector_window 'Down Enter' || return 1
  tm send-keys -t "$session" F10 Left
  wait_for '│ Volume Browser 1 +│' || return 1
  # No item named plain "Sector" (the window's own Sector field, framed at
  # the row's start, is no item).
  [ "$(menu_lines '│ Sample HFS\+? : ')" -ge 2 ] && [ "$(menu_lines '.│ Sector +│')" = 0 ] || return 1
  tm send-keys -t "$session" Escape
  wait_gone '│ Volume Browser 1 +│'
}
check "the block editor: the Window menu lists two sector windows by their titles" window_menu_titles
check "the block editor: the terminal closed with the device picker open ends it" hang_up M-n 'Open Sector Editor'

check "Morrowby starts at 80 x 24" start "$apps/Morrowby/Morrowby" '^ +File +Edit'
check "Morrowby: F1 lists its keys and its menus' commands" key_list Edit 'disk[0-9]+s3 on a [0-9.]+ [KMG]B disk\.img, mounted'
check "Morrowby: the terminal closed with the about box open ends it" hang_up 'F10 Enter' 'Credits'

wipe_started() { start "$apps/wipe/wipe" '^ +File +Edit +Help' && wait_for 'Alt-P pattern\.'; }
check "the wipe program starts at 80 x 24, its line of keys whole" wipe_started
check "the wipe program: F1 lists its keys and its menus' commands" key_list Help 'Alt-P pattern\.'
check "the wipe program: the terminal closed with the volume chooser (its legend whole) open ends it" hang_up M-e \
  "\\[A\\] this program's volume"
[ "$failures" = 0 ] || { echo "$failures failed"; exit 1; }
