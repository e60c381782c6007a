#!/usr/bin/env bash
# The block editor in a detached tmux session of 120 x 40, on a private
# platform root laid out by the suite's install step:
#  - its menu bar; File with New and Open dimmed (their windows come later)
#    and Quit; the preferences dialog from the menu, driven by keyboard
#    alone (Tab shows the focused control in reverse, Space and the arrows
#    choose), its choices kept in 'pref' 0 of the preferences file (only
#    bits 0x40 and 0x20 of the fourth byte change), shown again on the next
#    run, where choices made by the mouse and then Escape change nothing;
#  - the show-preferences event and the 'vers' property from halvik-ae;
#  - the text-smoothing advisory with a threshold of 9 in the user's
#    ".GlobalPreferences": its change button leaves 8 there and the program
#    quits; with its box ticked it is not shown again;
#  - the use gate for a user who is not an administrator (setpriv): no
#    right, no window and status 0; the right given, the program starts;
#  - the stop alert of an incomplete installation.
#
#   blockeditor-tmux.sh <install-suite.sh> <build folder>
# Exits 77 (skipped) without tmux.
set -u
export LC_ALL=C.UTF-8  # columns of the screen counted in characters
install=$1
build=$2
uidump="$build/tools/uidump/uidump"
ae="$build/tools/halvik-ae/halvik-ae"
command -v tmux >/dev/null || { echo "no tmux: skipped"; exit 77; }
sock="blockeditor-$$"
session=t
failures=0
root=$(mktemp -d "${TMPDIR:-/tmp}/blockeditor-root.XXXXXX")
chmod 0755 "$root"
tm() { tmux -L "$sock" "$@"; }
# shellcheck source=/dev/null
. "$(dirname "$0")/../../../tests/tmux/session.sh"
cleanup() { tm kill-server 2>/dev/null; rm -rf "$root"; }
trap cleanup EXIT
"$install" "$build" "$root" >/dev/null || { echo "FAILED: the install step"; exit 1; }
editor="$root/Applications/Halvik Utilities/blockeditor/blockeditor"
[ -x "$editor" ] || { echo "FAILED: the install step left no block editor"; exit 1; }
# The real user's home under the platform root, as the preferences find it.
home="$root$(getent passwd "$(id -u)" | cut -d: -f6)"
mkdir -p "$home/Library/Preferences"
prefs="$home/Library/Preferences/Halvik Utilities Preferences/Halvik Block Editor Prefs"
global="$home/Library/Preferences/.GlobalPreferences.plist"

click_text() {  # a click on the first cell of the text where it shows first
  local top col
  top=$(row_of "$1")
  [ -n "$top" ] || return 1
  col=$(col_of "$top" "$1") || return 1
  click "$((col + 1))" "$top"
}
menu_box() { screen | sed -n '2,14p' | sed '/└/q'; }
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
# A menu item drawn dim (disabled).
dimmed() { styled | sed -n '2,14p' | grep -Eq $'\e\\[2m(\e\\[[0-9;]*m)*'"$1"; }
# A new shell in the pane: a program a failed check left running is ended.
fresh() {
  tm respawn-pane -k -t "$session" "PS1='$ ' bash --norc --noprofile"
  wait_for '^\$'
}
run_editor() {  # run_editor [prefix]: the editor started from a new shell
  fresh || return 1
  tm send-keys -t "$session" "clear; ${1:-} HALVIK_ROOT='$root' '$editor'; echo \"ENDED \$?\"" Enter
}
started() { run_editor "${1:-}" && wait_for '^ +File +Edit +Window'; }
quit() {
  tm send-keys -t "$session" M-q
  wait_for 'ENDED 0' && wait_gone '^ +File +Edit +Window'
}
prefs_record() { "$uidump" resources -r "$prefs" | grep -A1 "^data 'pref' 0 " | sed -n 's/.*hex "\(.*\)".*/\1/p'; }
# Steps Down the open menu until the item is highlighted, then chooses it.
choose() {
  local i j
  for i in $(seq 12); do
    styled | sed -n '2,14p' | grep -Eq -- $'(\e\\[7m|\e\\[48;5;153m|\e\\[48;2;179;217;255m)(\e\\[[0-9;]*m)*'"$1" &&
      { tm send-keys -t "$session" Enter; return 0; }
    previous=$(styled | sed -n '2,14p')
    tm send-keys -t "$session" Down
    for j in $(seq 30); do
      [ "$(styled | sed -n '2,14p')" != "$previous" ] && break
      sleep 0.1
    done
  done
  return 1
}
open_preferences() {
  open_file_menu && choose 'Preferences' || return 1
  wait_for 'At start-up, open:'
}

tm new-session -d -s "$session" -x 120 -y 40 "bash --norc --noprofile"
tm set-option -t "$session" -g status off >/dev/null

# ---- the menu bar and the preferences dialog --------------------------------
check "the block editor starts with its menu titles on row 0" started
file_menu() {
  open_file_menu || return 1
  menu_box | grep -q 'Quit' && dimmed 'New Editor Window' && dimmed 'Open File' && ! dimmed 'Quit'
}
check "F10 opens File: New and Open dimmed, Quit there" file_menu
tm send-keys -t "$session" Escape
wait_gone '┌'
dialog_up() {
  open_preferences && wait_for '○ The device picker' && wait_for '◉ The volume browser' &&
    wait_for '☐ Write blocks of mounted volumes'
}
check "Preferences opens the dialog: the browser first, no writing to mounted volumes" dialog_up
key() { tm send-keys -t "$session" "$@"; }
unselected() { ! shown_selected "$1"; }
# By keyboard alone: Tab reaches the radio group at its chosen button and
# then the check box, each shown in reverse; Up chooses the device picker,
# Space ticks the box, Shift-Tab goes back, Return takes the choices.
choose_both() {
  key Tab && wait_until shown_selected 'The volume browser' || return 1
  key Up && wait_for '◉ The device picker' && wait_for '○ The volume browser' || return 1
  wait_until shown_selected 'The device picker' && wait_until unselected 'The volume browser' || return 1
  key Tab && wait_until shown_selected 'Write blocks' && wait_until unselected 'The device picker' || return 1
  key Space && wait_for '☒ Write blocks' || return 1
  key BTab && wait_until shown_selected 'The device picker' && wait_until unselected 'Write blocks' || return 1
  key Tab && wait_until shown_selected 'Write blocks' || return 1
  key Enter
  wait_gone 'At start-up, open:'
}
check "by keyboard alone: Tab, Up, Tab, Space and Return choose the device picker and the box" choose_both
check "Alt-Q ends the program and the shell is back" quit
saved() {
  local record
  record=$(prefs_record)
  # The default is 0001 F5 80: version 1, and 0x40 | 0x20 added to the fourth byte.
  [ "$record" = "0001F5E0" ] || { echo "  'pref' 0 is $record"; return 1; }
}
check "the preferences file holds 'pref' 0, version 1, bits 0x40 and 0x20 of byte 3 set" saved
cp "$prefs" "$root/prefs.before"
shown_again() {
  started && open_preferences && wait_for '◉ The device picker' && wait_for '☒ Write blocks' || return 1
  # Changed by the mouse, then cancelled.
  click_text 'The volume browser' && wait_for '◉ The volume browser' || return 1
  click_text '☒ Write blocks' && wait_for '☐ Write blocks' || return 1
  tm send-keys -t "$session" Escape
  wait_gone 'At start-up, open:' && quit && cmp -s "$prefs" "$root/prefs.before"
}
check "a second run shows both choices; changed by the mouse, Escape leaves the file as it was" shown_again

# ---- from another process ----------------------------------------------------
events() {
  started || return 1
  HALVIK_ROOT=$root "$ae" --no-reply sign:HvBE aevt pref >/dev/null || return 1
  wait_for 'At start-up, open:' || return 1
  tm send-keys -t "$session" Escape
  wait_gone 'At start-up, open:' || return 1
  local version
  version=$(HALVIK_ROOT=$root "$ae" sign:HvBE core getd '----=obj:prop vers') || return 1
  echo "$version" | grep -q '"1\.0"' || { echo "  vers: $version"; return 1; }
  quit
}
check "halvik-ae: the show-preferences event opens the dialog; 'vers' is \"1.0\"" events

# Documents from another process: bad ones are refused in the reply; the
# window kinds are not built yet, so good ones open nothing.
documents() {
  started || return 1
  local send="$ae sign:HvBE aevt"
  HALVIK_ROOT=$root $send odoc >/dev/null && { echo "  no direct object taken"; return 1; }
  HALVIK_ROOT=$root $send odoc '----="text"' >/dev/null && { echo "  a text taken"; return 1; }
  HALVIK_ROOT=$root $send odoc '----=["one", 2]' >/dev/null && { echo "  a list of texts taken"; return 1; }
  HALVIK_ROOT=$root $send odoc "----=[alias:\"$root/etc/halvik\", alias:\"$editor\"]" >/dev/null || return 1
  HALVIK_ROOT=$root $send pdoc "----=[alias:\"$editor\"]" >/dev/null || return 1
  HALVIK_ROOT=$root "$ae" sign:HvBE core getd '----=obj:prop vers' | grep -q '"1\.0"' || return 1
  [ "$(screen | grep -c '┌')" = 0 ] && quit
}
check "open and print documents from another process: errors in the reply, no window, no crash" documents

# ---- the text-smoothing advisory --------------------------------------------
threshold() {  # threshold N: the user's shared domain with that threshold
  cat > "$global" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
	<key>AppleAntiAliasingThreshold</key>
	<integer>$1</integer>
</dict>
</plist>
PLIST
}
threshold 9
advisory_changes() {
  started && wait_for 'Change and Quit' || return 1
  click_text 'Change and Quit'
  wait_for 'ENDED 0' || return 1
  grep -A1 'AppleAntiAliasingThreshold' "$global" | grep -q '<integer>8</integer>'
}
check "threshold 9: the advisory shows; its change button leaves 8 and quits at once" advisory_changes
threshold 9
advisory_ticked() {
  started && wait_for 'Change and Quit' || return 1
  click_text '☐ Do not show' && wait_for '☒ Do not show' || return 1
  tm send-keys -t "$session" Enter
  wait_gone 'Change and Quit' && quit || return 1
  started || return 1
  # The first event has come when the preferences event is answered.
  HALVIK_ROOT=$root "$ae" --no-reply sign:HvBE aevt pref >/dev/null && wait_for 'At start-up, open:' || return 1
  ! screen | grep -q 'Change and Quit' || return 1
  tm send-keys -t "$session" Escape
  wait_gone 'At start-up, open:' && quit &&
    grep -A1 'AppleAntiAliasingThreshold' "$global" | grep -q '<integer>9</integer>'
}
check "with its box ticked the advisory keeps the setting and is not shown again" advisory_ticked

# ---- the use gate -------------------------------------------------------------
if command -v setpriv >/dev/null && [ "$(id -u)" = 0 ]; then
  nobody_group=$(id -gn nobody)
  as_nobody="setpriv --reuid=nobody --regid=$nobody_group --clear-groups env HOME=/"
  chmod 1777 "$root/var/run" "$root/var/run/halvik" 2>/dev/null
  printf 'admin-group sudo\n' > "$root/etc/halvik/policy"
  chmod 0644 "$root/etc/halvik/policy"
  refused() {
    run_editor "$as_nobody" && wait_for 'ENDED 0' && ! screen | grep -q 'File +Edit'
  }
  check "a user with no right: status 0, no window, the shell back" refused
  printf 'admin-group sudo\nright com.calverin.hqxr.usable everyone\n' > "$root/etc/halvik/policy"
  check "the right given, the program starts" started "$as_nobody"
  check "and quits" quit
else
  echo "skipped: the use gate (needs root and setpriv)"
  as_nobody=""
fi

# ---- an incomplete installation -----------------------------------------------
# The helper tool is what a user who is not root needs (root runs without it).
rm -f "$root/Library/Application Support/Halvik Solutions Support/Halvik Utilities/VekHelper"
missing() {
  run_editor "$as_nobody" && wait_for 'Halvik Block Editor cannot start because' || return 1
  ! screen | grep -q 'File +Edit' || return 1
  tm send-keys -t "$session" Enter
  wait_for 'ENDED [0-9]+'
}
if [ -n "$as_nobody" ] || [ "$(id -u)" != 0 ]; then
  check "without the helper tool the stop alert shows and the program ends" missing
fi

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "all passed"
