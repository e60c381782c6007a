#!/usr/bin/env bash
# The secure wipe program in a detached tmux session of 120 x 40, on a
# private platform root laid out by the install step, with the sample disk
# attached:
#  - an administrator (here root) is not asked for the wipe right: with a
#    policy that gives the right to no one, the free-space command still
#    comes to its confirmation (the users who are asked are the
#    authorization's unit tests');
#  - the Help menu's item shows the program's text;
#  - scripted events whose direct object or new name is bad are refused
#    and queue nothing: an empty list, a list with one absent item among
#    present ones, a name of 255 characters, a new name the HFS volume
#    cannot hold;
#  - a quit while wipes named on the command line wait asks first; Don't
#    Quit (the default) keeps the program and its question to the user;
#    Quit ends it once the question it shows is answered, and the wipe
#    that waited is never offered;
#  - an ordinary user (nobody, without a log-in session, so without a
#    runtime folder) gets events from another process; outside the
#    policy's admin group the device command asks for the right and ends
#    with no message when it is not given; in the group the device dialog
#    comes and the chooser lists the volumes (read through the helper tool,
#    pointed at this root as a set-uid tool takes it: /etc/halvik/root).
#
#   wipe-gate-tmux.sh <install-suite.sh> <build folder>
# Exits 77 (skipped) without tmux.
# shellcheck source=/dev/null
. "$(dirname "$0")/wipe-tmux-setup.sh" wipe-gate "$1" "$2"
helper_pointed=""
cleanup() {
  # A program left running (a failed step) goes with the session.
  local pid
  for pid in $(pgrep -f -- "$root/Applications/"); do kill "$pid" 2>/dev/null; done
  unpoint_helper
}
# A set-uid helper tool takes its platform root from /etc/halvik/root; tests
# of several processes take turns with that one file (the lock), and it is
# put back as it was.
point_helper() {
  exec 9>/run/lock/halvik-etc-root.lock && flock 9 || return 1
  helper_pointed=none
  [ -d /etc/halvik ] && helper_pointed=folder
  [ -e /etc/halvik/root ] && cp -p /etc/halvik/root "$work/etc-root" && helper_pointed=file
  mkdir -p /etc/halvik && printf '%s\n' "$root" > /etc/halvik/root && chmod 0644 /etc/halvik/root
}
unpoint_helper() {
  case "$helper_pointed" in
    file) cp -p "$work/etc-root" /etc/halvik/root ;;
    folder) rm -f /etc/halvik/root ;;
    none) rm -f /etc/halvik/root && rmdir /etc/halvik ;;
    *) return 0 ;;
  esac
  helper_pointed=""
  exec 9>&-
}
walk_on_exit cleanup
prepare_root
attach_sample 64
HALVIK_ROOT=$root "$fill" "$volume" file k 20000 "MARKER-KEPT-" &&
  HALVIK_ROOT=$root "$fill" "$volume" file k2 20000 "MARKER-SECOND-KEPT-" || { echo "FAILED: filling the volume"; exit 1; }

policy() {  # policy <lines...>: the platform's policy file, as root keeps it
  mkdir -p "$root/etc/halvik"
  printf '%s\n' "$@" > "$root/etc/halvik/policy"
  chmod 0644 "$root/etc/halvik/policy"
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
kept() { [ "$(markers MARKER-KEPT-)" != 0 ]; }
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
  name=$(printf 'n%.0s' {1..255})
  errn_is -1728 RWyb WipA "----=obj:File \"$name\" of Disk \"Sample HFS+\"" && nothing_queued "$k" && kept
}
hfs_name() {
  errn_is -50 RWyb WipA '----=obj:Disk "Sample HFS"' 'Rnam="A name far too long for an HFS volume"' &&
    nothing_queued 'obj:Disk "Sample HFS"'
}

help_item() {
  tm send-keys -t "$session" F10
  wait_for '┌─' || return 1
  tm send-keys -t "$session" Right Right
  wait_for 'Halvik Secure Wipe Help' || return 1
  tm send-keys -t "$session" Escape
  wait_gone 'Halvik Secure Wipe Help'
}

policy "admin-group $(id -gn)"
check "the program starts" started
check "the Help menu's item shows the program's text" help_item
check "an administrator is not asked (the policy gives the right to no one): the confirmation comes" confirmed
check "an empty list as the direct object answers -1728" empty_list
check "a list with an absent item answers -1728 and queues none of its items" mixed_list
check "a name of 255 characters that is not there answers -1728" long_name
check "a new name the HFS volume cannot hold answers -50 before anything is queued" hfs_name
check "Alt-Q quits" quit

# Two files named at start: while the first one's confirmation is up the
# second waits, so a quit event asks. Nothing is wiped.
question_up() {  # the program on k and k2, k's confirmation up, then a quit event
  run_program "" "'$volume/k' '$volume/k2'" || return 1
  wait_for 'Wipe the file .k. on the volume' || { echo "  no confirmation"; return 1; }
  HALVIK_ROOT=$root "$ae" --no-reply sign:HybX aevt quit >/dev/null 2>&1
  wait_for 'Wipes you asked for have not run yet' || { echo "  no quit question"; return 1; }
}
quit_asked() {
  question_up || return 1
  tm send-keys -t "$session" Escape
  wait_gone 'Wipes you asked for have not run yet' && wait_for 'Wipe the file .k. on the volume' || return 1
  tm send-keys -t "$session" Escape
  wait_for 'Wipe the file .k2. on the volume' || { echo "  the second confirmation did not come"; return 1; }
  tm send-keys -t "$session" Escape
  wait_for 'ENDED 0' && kept && [ "$(markers MARKER-SECOND-KEPT-)" != 0 ]
}
check "a quit while named files wait asks; Don't Quit keeps the program; then it quits by itself, nothing wiped" quit_asked
# The Quit button itself (not Don't Quit) in reverse video: the focus.
quit_focused() { styled | grep -Eq $'\e\\[7m(\e\\[[0-9;]*m)*Quit'; }
quit_chosen() {
  question_up || return 1
  tm send-keys -t "$session" Tab
  wait_until quit_focused || { echo "  Quit not reached by Tab"; return 1; }
  tm send-keys -t "$session" Space
  wait_gone 'Wipes you asked for have not run yet' || return 1
  tm send-keys -t "$session" Escape
  wait_for 'ENDED 0' || { echo "  the program did not end"; return 1; }
  ! screen | grep -q 'Wipe the file .k2.' || { echo "  the waiting wipe was offered after Quit"; return 1; }
  kept && [ "$(markers MARKER-SECOND-KEPT-)" != 0 ]
}
check "answered Quit, the program ends after the open confirmation; the waiting file is never offered" quit_chosen

# ---- an ordinary user ------------------------------------------------------------
nobody_home=$(getent passwd nobody | cut -d: -f6)
if command -v setpriv >/dev/null && [ "$(id -u)" = 0 ] && [ -n "$nobody_home" ] && [ "$nobody_home" != / ]; then
  as_nobody="setpriv --reuid=nobody --regid=$(id -gn nobody) --clear-groups env HOME=/"
  mkdir -p "$root$nobody_home/Library/Preferences"
  chown -R nobody "$root$nobody_home"
  point_helper || { echo "FAILED: pointing the helper tool at the root"; exit 1; }
  # Keys are taken in order: once the menu that F10 opens shows, the device
  # command before it has been answered.
  menu_shown() { screen | sed -n 2p | grep -q '┌─'; }
  device_refused() {
    tm send-keys -t "$session" M-d F10
    wait_until menu_shown || return 1
    ! screen | grep -Eq 'Choose the drive|could not|cannot|not allowed' || return 1
    tm send-keys -t "$session" Escape
    wait_until eval '! menu_shown' && wait_for 'Wipe Item\.\.\. +Wipe Free Space'
  }
  device_offered() {
    tm send-keys -t "$session" M-d
    wait_for 'Choose the drive to wipe or eject' || return 1
    tm send-keys -t "$session" Escape
    wait_gone 'Choose the drive to wipe or eject'
  }
  volumes_listed() {
    tm send-keys -t "$session" M-f
    wait_for 'Choose the volume whose free space is wiped' && wait_for 'Sample HFS\+' || return 1
    tm send-keys -t "$session" Escape
    wait_gone 'Choose the volume whose free space is wiped'
  }
  policy "admin-group $(id -gn)"
  check "nobody's program starts (no runtime folder)" started "$as_nobody"
  pattern_read() {
    local out
    out=$(reply_of core getd '----=obj:prop pPat') && ! echo "$out" | grep -q '^errn: [1-9-]' && return 0
    echo "  reply: $out"
    return 1
  }
  check "it takes events from root's halvik-ae: its pattern read" pattern_read
  check "outside the admin group, the right given to no one: the device command ends with no message" device_refused
  check "Alt-Q quits" quit
  policy "admin-group $(id -gn nobody)"
  check "nobody's program starts again, nobody now in the admin group" started "$as_nobody"
  check "an administrator is not asked: the device dialog comes" device_offered
  check "the chooser lists the sample disk's volumes (through the helper tool)" volumes_listed
  check "Alt-Q quits" quit
  unpoint_helper
else
  echo "skipped: an ordinary user (needs root, setpriv and a home of nobody's)"
fi

finish
