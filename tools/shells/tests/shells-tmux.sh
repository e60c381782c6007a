#!/usr/bin/env bash
# The shared start-up of the suite's programs, walked through on the block
# editor in a detached tmux session of 120 x 40, on a private platform root
# laid out by the suite's install step: its About command shows the suite
# about box (the product name and version above the about text; Credits and
# Information swap the text; OK closes it), the menu bar reaches its
# Window menu, and it keeps a preferences file of its own. It links the HFS
# back-end. From another process, halvik-ae's get-data event is answered by
# the class library's own handlers. (The utilities menu's hand-over is
# walked through by the recovery program's test.)
#
#   shells-tmux.sh <install-suite.sh> <build folder>
# Exits 77 (skipped) without tmux.
set -u
export LC_ALL=C.UTF-8  # columns of the screen counted in characters
# shellcheck source=/dev/null
. "$(dirname "$0")/../../../tests/tmux/session.sh"
walk_root shells "$1" "$2"
editor="$root/Applications/Halvik Utilities/blockeditor/blockeditor"
[ -x "$editor" ] || { echo "FAILED: the install step left no block editor"; exit 1; }
# The real user's home under the platform root, as the preferences find it.
home="$root$(getent passwd "$(id -u)" | cut -d: -f6)"
mkdir -p "$home"
prefs="$home/Library/Preferences/Halvik Utilities Preferences"

click_text() {  # a click on the first cell of the text where it shows first
  local top col
  top=$(row_of "$1")
  [ -n "$top" ] || return 1
  col=$(col_of "$top" "$1") || return 1
  click "$((col + 1))" "$top"
}
# The open menu's box: the rows below the bar up to its bottom edge.
menu_box() { screen | sed -n '2,32p' | sed '/└/q'; }
bar='^ +File +Edit +Go +Block +Templates +Window'
menu_shown() { screen | sed -n 2p | grep -q '┌─'; }
# Moves down the open menu until the highlighted item holds the text, then chooses it.
choose() { walk_menu "$1" Down 20; }

# The back-end joins a program through its anchor symbol.
with_backend() { nm "$editor" | grep -q ' halvik_hfs_volumes_anchor$'; }
check "the block editor links the HFS back-end" with_backend

walk_session 120 40

started() {
  tm send-keys -t "$session" "clear; HALVIK_ROOT='$root' '$editor'; echo \"ENDED \$?\"" Enter
  wait_for "$bar" && wait_for 'Volume Browser 1'
}
check "the block editor starts on the installed root" started

# ---- the class library's Apple events ------------------------------------------
# Its table (128) comes from the system resources at the bottom of the chain.
class_event() {
  local reply
  reply=$(HALVIK_ROOT=$root "$build/tools/halvik-ae/halvik-ae" sign:HvBE core getd '----=obj:prop pcls' 2>&1) ||
    { echo "  $reply"; return 1; }
  echo "$reply" | grep -q 'capp' || { echo "  reply: $reply"; return 1; }
}
check "halvik-ae: the block editor answers the class library's get-data event" class_event

# ---- the about box -------------------------------------------------------------
about_up() {
  open_menu_titled File && choose 'About' || return 1
  wait_for 'Halvik Block Editor, one of the' && wait_for 'Version 1\.0' && wait_for 'look after disks' || return 1
  local name version text
  name=$(row_of 'Halvik Block Editor, one of the')
  version=$(row_of 'Version 1.0')
  text=$(row_of 'look after disks')
  [ "$name" -lt "$version" ] && [ "$version" -lt "$text" ]
}
check "About shows the suite about box: product name and version above the about text" about_up
credits() {
  click_text 'Credits' && wait_for 'Made by the Halvik Utilities' && wait_gone 'look after disks'
}
check "Credits swaps in the credits" credits
information() {
  click_text 'Information' && wait_for 'Help: each program' && wait_gone 'Made by the Halvik Utilities'
}
check "Information swaps in the information" information
closed() { click_text 'OK' && wait_gone 'Help: each program' && wait_for 'Volume Browser 1'; }
check "OK closes the about box" closed

# ---- the Window menu -----------------------------------------------------------
window_menu() { open_menu_titled Window && menu_shown; }
check "F10 and Right reach the Window menu" window_menu
menu_closed() {
  local i
  tm send-keys -t "$session" Escape
  for i in {1..50}; do
    menu_shown || return 0
    nap 0.1
  done
  return 1
}
check "Escape closes the menu" menu_closed

# ---- the end -------------------------------------------------------------------
ended() {
  tm send-keys -t "$session" M-q
  wait_for 'ENDED 0'
}
check "Alt-Q quits and the shell comes back" ended
own_prefs() { test -f "$prefs/Halvik Block Editor Prefs" && ! ls "$prefs" | grep -qv -e '^Halvik Block Editor Prefs$'; }
check "the block editor opened a preferences file of its own in the suite's folder" own_prefs

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "all passed"
