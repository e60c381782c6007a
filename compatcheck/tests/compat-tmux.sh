#!/usr/bin/env bash
# The log-in hook in an interactive shell of a detached tmux session, as a
# log-in on a terminal runs it: the suite installed under a private platform
# root whose system release is newer than the suite supports.
#
#   compat-tmux.sh <source folder> <build folder>
# Exits 77 (skipped) without tmux, or when not root (the test logs in as
# root and as nobody).
set -u
src=$1
build=$2
command -v tmux >/dev/null || { echo "no tmux: skipped"; exit 77; }
[ "$(id -u)" = 0 ] || { echo "not root: skipped"; exit 77; }
command -v setpriv >/dev/null || { echo "no setpriv: skipped"; exit 77; }

root=$(mktemp -d /tmp/halvik-compat-XXXXXX)
chmod 0755 "$root"
sock="compat-test-$$"
failures=0
tm() { tmux -L "$sock" "$@"; }
# shellcheck source=/dev/null
. "$(dirname "$0")/../../tests/tmux/session.sh"
# A check whose terminal went away can outlive it (under the sanitizers its
# leak check at exit was seen spinning for good): nothing of the root stays.
cleanup() { tmux_kill_server; pkill -KILL -f -- "^$root/" 2>/dev/null; rm -rf "$root"; }
trap cleanup EXIT

accepted="$root/Library/Preferences/com.calverin.QELCompat"
hook="$root/etc/profile.d/halvik-compat.sh"
nobody_group=$(id -gn nobody)

install_suite() {  # install_suite <admin group or "">
  rm -rf "$root"/* 2>/dev/null
  install -d -m 0755 "$root/etc/halvik"
  if [ -n "$1" ]; then
    printf 'admin-group %s\n' "$1" > "$root/etc/halvik/policy"
    chmod 0644 "$root/etc/halvik/policy"
  fi
  "$src/scripts/install-suite.sh" "$build" "$root" >/dev/null || return 1
  echo 10.4.1 > "$root/etc/halvik/sysv"
}

screen() { tm capture-pane -p -t s; }
wait_for() {  # up to ten seconds for the screen to match the extended regex
  local i
  for i in {1..100}; do
    screen | grep -Eq -- "$1" && return 0
    nap 0.1
  done
  return 1
}
# A log-in shell of the user on a fresh terminal: an interactive shell that
# reads the hook, as /etc/profile would.
logins=0
log_in() {  # log_in <user>
  # Each log-in on a server of its own: a server being killed can still hold
  # its socket when the next one starts.
  tmux_kill_server
  logins=$((logins + 1))
  sock="compat-test-$$-$logins"
  local run="ENV='$hook' sh -i"
  if [ "$1" != root ]; then
    run="setpriv --reuid=$1 --regid=$nobody_group --init-groups env HOME=/ $run"
  fi
  tm new-session -d -s s -x 120 -y 40 "$run"
  tm set-option -t s -g status off >/dev/null
}
# A click on the screen's first cell showing the pattern (press and release
# as a terminal sends them).
click_on() {
  local at
  at=$(screen | awk -v p="$1" '{ i = index($0, p); if (i) { print i, NR; exit } }')
  [ -n "$at" ] || return 1
  set -- $at
  tm send-keys -t s -l $'\e[<0;'"$1;$2"'M'$'\e[<0;'"$1;$2"'m'
}
bytes() { od -An -tx1 "$1" | tr -d ' \n'; }
prompt_back() { wait_for '^\$ *$|^# *$'; }

# As root: the alert, its box ticked, the release recorded.
install_suite ""
printf '\x07\x00\xAB\xCD' > "$accepted"  # an older acceptance, with bytes after it
log_in root
check "the alert shows its header, message and box" wait_for "Halvik Utilities has detected a new"
check "an administrator gets the check box" wait_for "Don't show this alert again"
# By keyboard alone: Tab to the button, Tab to the box, Space ticks it;
# Ctrl-C dismisses the alert through its only button.
tm send-keys -t s Tab Tab Space
check "Tab, Tab, Space tick the box" wait_for "☒"
tm send-keys -t s C-c
check "Ctrl-C ends the check" prompt_back
check "the release is recorded, later bytes kept" [ "$(bytes "$accepted")" = 0810abcd ]
log_in root
# The hook has run once the shell's prompt shows.
nothing_shown() { prompt_back && ! screen | grep -q 'Halvik Utilities'; }
check "the next log-in shows nothing" nothing_shown

# As nobody outside the administrators: no box, nothing recorded, asked again.
install_suite ""
log_in nobody
check "nobody sees the alert" wait_for "Please consult your System"
check "without the check box" bash -c "! tmux -L \"\$0\" capture-pane -p -t s | grep -q 'Don.t show this alert again'" "$sock"
tm send-keys -t s Escape
check "Escape ends it" prompt_back
check "the file the install step made stays empty" [ ! -s "$accepted" ]
log_in nobody
check "the alert comes back at the next log-in" wait_for "Halvik Utilities has detected a new"

# As nobody made an administrator by the policy: ticking records the release
# in the file the install step prepared for the administrators' group.
install_suite "$nobody_group"
check "the prepared file is the group's, mode 0664" \
  [ "$(stat -c '%a %G' "$accepted")" = "664 $nobody_group" ]
log_in nobody
check "an administrator by the policy gets the box" wait_for "Don't show this alert again"
click_on "☐"
check "its box is ticked" wait_for "☒"
tm send-keys -t s Enter
check "OK ends it" prompt_back
check "the release is recorded by a user who is not root" [ "$(bytes "$accepted")" = 0810 ]

[ $failures = 0 ] || { echo "$failures failed"; exit 1; }
echo "all passed"
