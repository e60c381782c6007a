#!/usr/bin/env bash
# Stopping a scan in the recovery program, in a detached tmux session of
# 120 x 40 on a private platform root with an 8 GiB sample disk attached
# (sparse): the catalog scan of its HFS Plus volume, then Scan the Whole
# Volume from the options window, its reads paced as on a slow drive until
# it is stopped, so that it still runs on however fast a machine and build;
# while the whole-volume scan shows its progress, the busy cursor turns in
# the menu bar's last cell, Escape asks whether to stop (2018), Return
# stops, and the disk page comes back with the volume mounted again and no
# busy cursor.
#
#   morrowby-stop-tmux.sh <install-suite.sh> <build folder>
# Exits 77 (skipped) without tmux.
set -u
export LC_ALL=C.UTF-8  # columns of the screen counted in characters
# shellcheck source=/dev/null
. "$(dirname "$0")/../../../tests/tmux/session.sh"
walk_root morrowby-stop "$1" "$2"
program="$root/Applications/Halvik Utilities/Morrowby/Morrowby"
[ -x "$program" ] || { echo "FAILED: the install step left no Morrowby"; exit 1; }
# Paced, the whole-volume scan of this disk lasts minutes: far past the
# steps that watch and stop it, however long the screen takes to come.
walk_sample_disk "$work/big.img" -size 8192
walk_attach disk "$work/big.img" || { echo "FAILED: attaching the sample disk"; exit 1; }
# The program's reads are paced as on a slow drive while $paced exists.
paced="$work/paced"
pacing="LD_PRELOAD='$(cd "$build" && pwd)/tests/fixtures/libhalvik-paced-io.so' PACED_READS_WHILE='$paced'"

started() {
  tm send-keys -t "$session" "clear; $pacing HALVIK_ROOT='$root' '$program'; echo \"ENDED \$?\"" Enter
  wait_for '^ +File +Edit' && wait_for 'Sample HFS\+ +Ready'
}
to_whole_volume() {
  tm send-keys -t "$session" Enter
  wait_for 'holds the same files' || wait_for 'holds the same files' || return 1
  tm send-keys -t "$session" Enter
  wait_for 'Reads every block, for files' || return 1
  tab_to 'Scan the Whole' || return 1
  tm send-keys -t "$session" Space
  wait_for 'Scan the whole volume\?' || return 1
  : > "$paced"
  tm send-keys -t "$session" Enter
  wait_gone 'Scan the whole volume\?'
}
# The program takes events only every few seconds while it scans: the
# screen shows the scan going on all the same, and Escape reaches Stop.
progress_shown() { wait_for 'Scanning the volume for catalog records' && wait_for 'Stop'; }
# The busy cursor's frame in the menu bar's last cell, or nothing.
spinner() {
  local line
  line=$(row 0)
  case ${line: -1} in ◐ | ◓ | ◑ | ◒) printf '%s' "${line: -1}" ;; esac
}
# Two different frames shown one after the other while the scan runs.
first_frame=""
spinner_shown() { first_frame=$(spinner) && [ -n "$first_frame" ]; }
spinner_moved() {
  local now
  now=$(spinner)
  [ -n "$now" ] && [ "$now" != "$first_frame" ]
}
spinner_turns() { wait_until spinner_shown && wait_until spinner_moved; }
no_spinner() { [ -z "$(spinner)" ]; }
stopped() {
  tm send-keys -t "$session" Escape
  wait_for 'Stop the scan\?' || wait_for 'Stop the scan\?' || return 1
  tm send-keys -t "$session" Enter
  wait_gone 'Stop the scan\?' || return 1
  rm -f "$paced"
  wait_gone 'Scanning the volume' || wait_gone 'Scanning the volume' || return 1
  wait_for 'Sample HFS\+ +Ready' && wait_until test -d "$root/Volumes/Sample HFS+" && wait_until no_spinner
}
quit() {
  tm send-keys -t "$session" M-q
  wait_for 'ENDED 0'
}

walk_session 120 40
check "Morrowby starts and lists the large disk's HFS Plus volume" started
check "its catalog scan, then Scan the Whole Volume from the options window" to_whole_volume
check "the whole-volume scan shows its progress and the Stop button" progress_shown
check "the busy cursor turns in the menu bar while the scan runs" spinner_turns
check "Escape asks whether to stop; Return stops, the volume is listed and mounted again, no busy cursor" stopped
check "Alt-Q quits" quit
[ "$failures" = 0 ] || { echo "$failures failed"; exit 1; }
