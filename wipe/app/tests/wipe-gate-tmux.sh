#!/usr/bin/env bash
# The secure wipe program's use gate, in a detached tmux session of 120 x
# 40, run as a user who is not root (nobody, through setpriv) on a private
# platform root laid out by the install step, with the sample disk
# attached. The free-space command chooses a volume, then:
#  - a user in the policy's admin group is not asked: the confirmation comes;
#  - any other user is asked for the wipe right: when the policy gives it,
#    the confirmation comes; when it does not (the request refused, as a
#    cancelled one), the command ends with no message and nothing else;
# and the Help menu's item shows the program's text. Scripted events whose
# direct object or new name is bad are refused and queue nothing: an empty
# list, a list with one absent item among present ones, a name of 255
# characters, a new name the HFS volume cannot hold.
#
#   wipe-gate-tmux.sh <install-suite.sh> <build folder>
# Exits 77 (skipped) without tmux, setpriv or root.
set -u
export LC_ALL=C.UTF-8
install=$1
build=$2
hdiutil="$build/tools/hdiutil/hdiutil"
makedisk="$build/tools/sampledisk/make-sample-disk"
fill="$build/wipe/app/wipe-fill"
ae="$build/tools/halvik-ae/halvik-ae"
command -v tmux >/dev/null || { echo "no tmux: skipped"; exit 77; }
command -v setpriv >/dev/null && [ "$(id -u)" = 0 ] || { echo "needs root and setpriv: skipped"; exit 77; }
sock="wipe-gate-$$"
session=t
failures=0
work=$(mktemp -d "${TMPDIR:-/tmp}/wipe-gate.XXXXXX")
root="$work/root"
image="$work/disk.img"
disk=""
tm() { tmux -L "$sock" "$@"; }
# shellcheck source=/dev/null
. "$(dirname "$0")/../../../tests/tmux/session.sh"
cleanup() {
  tm kill-server 2>/dev/null
  [ -n "$disk" ] && HALVIK_ROOT=$root "$hdiutil" detach "$disk" >/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$root"
chmod 0755 "$root" "$work"
"$install" "$build" "$root" >/dev/null || { echo "FAILED: the install step"; exit 1; }
program="$root/Applications/Halvik Utilities/wipe/wipe"
[ -x "$program" ] || { echo "FAILED: the install step left no wipe program"; exit 1; }
chmod 1777 "$root/var/run" "$root/var/run/halvik" 2>/dev/null
# nobody's preferences, in its home under the root.
nobody_group=$(id -gn nobody)
home="$root$(getent passwd nobody | cut -d: -f6)"
mkdir -p "$home/Library/Preferences"
chown -R nobody:"$nobody_group" "$home"
as_nobody="setpriv --reuid=nobody --regid=$nobody_group --clear-groups env HOME=/"

HALVIK_ROOT=$root "$makedisk" -size 64 "$image" >/dev/null || { echo "FAILED: the sample disk"; exit 1; }
attached=$(HALVIK_ROOT=$root "$hdiutil" attach "$image") || { echo "FAILED: attaching the sample disk"; exit 1; }
disk=$(echo "$attached" | awk -F'\t' 'NR == 1 {sub("/dev/", "", $1); print $1}')
volume="$root/Volumes/Sample HFS+"
HALVIK_ROOT=$root "$fill" "$volume" file k 20000 "MARKER-KEPT-" || { echo "FAILED: filling the volume"; exit 1; }

policy() {  # policy <lines...>: the platform's policy file, as root keeps it
  mkdir -p "$root/etc/halvik"
  printf '%s\n' "$@" > "$root/etc/halvik/policy"
  chmod 0644 "$root/etc/halvik/policy"
}
fresh() {
  tm respawn-pane -k -t "$session" "PS1='$ ' bash --norc --noprofile"
  wait_for '^\$'
}
started() {
  fresh || return 1
  tm send-keys -t "$session" "clear; $as_nobody HALVIK_ROOT='$root' '$program'; echo \"ENDED \$?\"" Enter
  wait_for '^ +File +Edit +Help' && wait_for 'Wipe Free Space'
}
quit() {
  tm send-keys -t "$session" M-q
  wait_for 'ENDED 0' && wait_gone '^ +File +Edit +Help'
}
# Whether a highlighted (selected) run on the screen starts with the text.
selected() { styled | grep -Eq -- $'(\e\\[7m|\e\\[48;5;153m|\e\\[48;2;179;217;255m)(\e\\[[0-9;]*m)*'"$1"; }
step_to() {  # step_to <text>: Down until a selected row shows the text
  local i j previous
  for i in $(seq 40); do
    selected "$1" && return 0
    previous=$(styled)
    tm send-keys -t "$session" Down
    for j in $(seq 30); do
      [ "$(styled)" != "$previous" ] && break
      sleep 0.1
    done
  done
  return 1
}
# Alt-F, the HFS Plus volume chosen with Return.
chosen() {
  tm send-keys -t "$session" M-f
  wait_for 'Choose the volume whose free space is wiped' || { echo "  no volume chooser"; return 1; }
  wait_for 'Sample HFS\+' && step_to 'Sample HFS\+' || { echo "  the HFS Plus volume is not offered"; return 1; }
  tm send-keys -t "$session" Enter
  wait_gone 'Choose the volume whose free space is wiped'
}
confirmed() {  # the confirmation comes; Escape leaves it
  chosen || return 1
  wait_for 'Wipe the free space of the volume .Sample HFS\+.' || { echo "  no confirmation"; return 1; }
  tm send-keys -t "$session" Escape
  wait_gone 'Wipe the free space of the volume' && wait_for 'Wipe Item\.\.\. +Wipe Free Space'
}
refused() {  # nothing after the chooser: no confirmation, no alert
  chosen || return 1
  wait_for 'Wipe Item\.\.\. +Wipe Free Space' || return 1
  # The main window is in front again; what the command would show came before it.
  ! screen | grep -Eq 'Wipe the free space|could not be completed|not allowed'
}

send() { HALVIK_ROOT=$root "$ae" sign:HybX "$@" 2>&1; }
errn_is() {  # errn_is N <event...>: the reply's error number is N
  local want=$1 out
  shift
  out=$(send "$@")
  echo "$out" | grep -q "^errn: $want\$" && return 0
  echo "  reply: $out"
  return 1
}
kept() { [ "$(grep -c -a -- MARKER-KEPT- "$image")" != 0 ]; }
nothing_queued() {  # a wait for the object answers 21003: no wipe of it is pending
  errn_is 21003 RWyb Wait "----=$1"
}
k='obj:File "k" of Disk "Sample HFS+"'
empty_list() { errn_is -1728 RWyb WipA '----=[]'; }
mixed_list() {
  errn_is -1728 RWyb WipA "----=[$k, obj:File \"none\" of Disk \"Sample HFS+\"]" && nothing_queued "$k" && kept
}
long_name() {
  local name
  name=$(printf 'n%.0s' $(seq 255))
  errn_is -1728 RWyb WipA "----=obj:File \"$name\" of Disk \"Sample HFS+\"" && nothing_queued "$k" && kept
}
hfs_name() {
  errn_is -50 RWyb WipA '----=obj:Disk "Sample HFS"' 'Rnam="A name far too long for an HFS volume"' &&
    nothing_queued 'obj:Disk "Sample HFS"'
}

tm new-session -d -s "$session" -x 120 -y 40 "bash --norc --noprofile"
tm set-option -t "$session" -g status off >/dev/null

help_item() {
  tm send-keys -t "$session" F10
  wait_for '┌' || return 1
  tm send-keys -t "$session" Right Right
  wait_for 'Halvik Secure Wipe Help' || return 1
  tm send-keys -t "$session" Escape
  wait_gone 'Halvik Secure Wipe Help'
}

policy "admin-group $nobody_group"
check "an administrator starts the program" started
check "the Help menu's item shows the program's text" help_item
check "an administrator is not asked: the free-space confirmation comes" confirmed
check "an empty list as the direct object answers -1728" empty_list
check "a list with an absent item answers -1728 and queues none of its items" mixed_list
check "a name of 255 characters that is not there answers -1728" long_name
check "a new name the HFS volume cannot hold answers -50 before anything is queued" hfs_name
check "and quits" quit

policy "admin-group sudo"
check "a user who is not an administrator starts the program" started
check "asked for the right and refused: the command ends, no message" refused
check "and quits" quit

policy "admin-group sudo" "right com.calverin.wipe.usable everyone"
check "the same user again, the policy now giving the right" started
check "asked for the right and given it: the free-space confirmation comes" confirmed
check "and quits" quit

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "all passed"
