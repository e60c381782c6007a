#!/usr/bin/env bash
# The secure wipe program in a detached tmux session of 120 x 40, on a
# private platform root laid out by the install step, with the sample disk
# attached and its HFS Plus volume filled with files whose bytes repeat a
# marker. Scripted from another process with halvik-ae:
#  - a wipe answers once the file is gone from the catalog (fls) and its
#    marker from the image; without waiting it answers at once and still
#    wipes; a second request for a pending file answers 21002, a wait with
#    nothing pending 21003, an absent item -1728;
#  - a cancel of a queued wipe answers both events -128 and leaves the file
#    byte for byte; a cancel of the running one answers -128, no alert, and
#    the file keeps its name; Command-period in the progress window does the same;
#  - a free-space wipe takes a deleted file's marker out of the image; a
#    kill in the middle of one leaves the volume to be mounted again by
#    the next start;
#  - a quit during a wipe answers 21001 and the wipe completes;
#  - the user pattern property ('pPat') read and written;
#  - device names without numbers; two volumes of one name;
# and in the terminal: the menu bar and main window, the secure-wipe switch
# with its check mark, kept in the preferences; the pattern editor; the
# item (a file open in another program not offered), free-space (every
# live file read back through hfsutils, the trees checked), whole-volume and
# device commands; an item handed over with Option held (not confirmed);
# the paths given on the command line (each confirmed, the program quits
# by itself); Alt-Q; the start-up failures.
#
#   wipe-tmux.sh <install-suite.sh> <build folder>
# Exits 77 (skipped) without tmux or the sleuthkit.
command -v fls >/dev/null || { echo "no sleuthkit: skipped"; exit 77; }
# shellcheck source=/dev/null
. "$(dirname "$0")/wipe-tmux-setup.sh" wipe "$1" "$2"
twin="$work/twin.img"
twin_disk=""
walk_on_exit '[ -z "${holder:-}" ] || exec {holder}>&-'
prepare_root
attach_sample 640
HALVIK_ROOT=$root "$makedisk" -size 64 "$twin" >/dev/null || { echo "FAILED: the second disk"; exit 1; }
# The HFS Plus partition's first sector, for the sleuthkit.
offset=$(mmls -t mac "$image" | awk '$2 == "001" { print $3 + 0 }')
# The program's writes are paced as on a slow drive while $paced exists, so
# that the secure wipe of "big" still runs when the menu a step opens comes
# up, however fast the machine.
paced="$work/paced"
tm set-environment -t "$session" LD_PRELOAD "$build/tests/fixtures/libhalvik-paced-io.so"
tm set-environment -t "$session" PACED_WRITES_WHILE "$paced"
big=$((40 * 1000 * 1000))
put() { HALVIK_ROOT=$root "$fill" "$volume" "$@"; }
put file a 20000 "MARKER-ALPHA-" && put file b 20000 "MARKER-BRAVO-" && put file c 20000 "MARKER-CHARLIE-" &&
  put file q 20000 "MARKER-QUEUED-" && put file big "$big" "MARKER-BIG-" &&
  put file gone 40000 "MARKER-DELETED-" && put delete gone && put folder F && put file F/x 4000 "MARKER-XRAY-" &&
  put file d 20000 "MARKER-DELTA-" && put file e 20000 "MARKER-ECHO-" && put folder G && put file G/y 4000 "MARKER-YANKEE-" &&
  put file gone2 40000 "MARKER-SECOND-DELETED-" && put delete gone2 &&
  HALVIK_ROOT=$root "$fill" "$root/Volumes/Sample HFS" file h 20000 "MARKER-HOTEL-" &&
  HALVIK_ROOT=$root "$fill" "$root/Volumes/Sample HFS" file hgone 20000 "MARKER-HFS-DELETED-" &&
  HALVIK_ROOT=$root "$fill" "$root/Volumes/Sample HFS" delete hgone ||
  { echo "FAILED: filling the volume"; exit 1; }

in_catalog() { fls -o "$offset" -r "$image" | grep -Eq "[[:space:]]$1\$"; }
# Pieces of the image holding the marker. The image has few newlines, so grep
# alone would hold a line of hundreds of megabytes: it is cut into pieces first.
gone() { ! in_catalog "$1" && [ "$(markers "$2")" = 0 ]; }

menu_shown() { local text=; screen_rows_into text 2 2 && [[ $text == *'┌─'* ]]; }
open_file_menu() {
  tm send-keys -t "$session" F10
  wait_until menu_shown
}
# The lit runs of the open menu (rows 2 to 14: an item's name, its key)
# into tmux_pick_, joined; nothing when no item is lit.
menu_pick_() {
  local rows IFS='|'
  styled_rows_into rows 2 14 || return 1
  runs_of "$rows" "$tmux_selected_re_"
  tmux_pick_="${tmux_runs_[*]}"
  return 0
}
choose() {  # steps Down the open menu until the item is highlighted, then Return
  local i j previous
  menu_pick_
  previous=$tmux_pick_
  for i in {1..12}; do
    [[ -n $previous && $previous == *"$1"* ]] && { tm send-keys -t "$session" Enter; return 0; }
    tm send-keys -t "$session" Down
    # Only the next item lit shows the Down taken: a menu caught half drawn
    # (no item lit) would let the next Down go first, and Return would then
    # choose the item after the one seen.
    for j in {1..30}; do
      menu_pick_
      [[ -n $tmux_pick_ && $tmux_pick_ != "$previous" ]] && break
      nap 0.1
    done
    previous=$tmux_pick_
  done
  return 1
}
prefs_byte2() { "$uidump" resources -r "$prefs" | grep -A1 "^data 'PREF' 0 " | sed -n 's/.*hex "\(.*\)".*/\1/p' | cut -c5-6; }
pattern_hex() {  # the 'Ptrn' 0 bytes in hexadecimal, all its lines joined
  "$uidump" resources -r "$prefs" | awk "/^data 'Ptrn' 0 /{f=1; next} f && /^}/{f=0} f" |
    sed -n 's/.*hex "\(.*\)".*/\1/p' | tr -d ' \n'
}
no_alert() { ! screen | grep -q 'could not be completed'; }

# ---- the program on screen ----------------------------------------------------
check "the program starts: its menu bar on row 0 and its main window" started
buttons_shown() { wait_for 'Wipe Item\.\.\. +Wipe Free Space\.\.\.' && wait_for 'Wipe Volume\.\.\. +Wipe Device\.\.\.'; }
check "the main window shows its four wipe buttons" buttons_shown
byte2_is() { [ "$(prefs_byte2)" = "$1" ]; }
toggled_twice() {
  local first
  first=$(prefs_byte2)
  open_file_menu && choose 'Secure Wipes' || return 1
  wait_until byte2_is 01 || { echo "  byte 2 after one toggle: $(prefs_byte2) (before: ${first:-none})"; return 1; }
  open_file_menu && screen | sed -n '2,14p' | grep -q '✓' || { echo "  no check mark"; return 1; }
  choose 'Secure Wipes' || return 1
  wait_until byte2_is 00 || { echo "  byte 2 after two toggles: $(prefs_byte2)"; return 1; }
  open_file_menu && ! screen | sed -n '2,14p' | grep -q '✓' || { echo "  the check mark stayed"; return 1; }
  tm send-keys -t "$session" Escape
  wait_gone '┌.*Secure Wipes'
}
check "command 2011 toggles the check mark and 'PREF' byte 2; twice returns to the first state" toggled_twice
secure_on() {
  open_file_menu && choose 'Secure Wipes' || return 1
  wait_until byte2_is 01 || return 1
  quit
}
check "the secure default switched on, Alt-Q quits and the shell is back" secure_on
kept() {
  started && open_file_menu && screen | sed -n '2,14p' | grep -q '✓' || return 1
  tm send-keys -t "$session" Escape
  wait_gone '┌.*Secure Wipes'
}
check "the secure default survives a restart (its check mark shown)" kept

# ---- wipes from another process ---------------------------------------------
pattern_first() {
  local out
  out=$(reply_of core setd '----=obj:prop pPat' 'data=[enum:Rnd4]') || { echo "  $out"; return 1; }
  [ "$(pattern_hex)" = 00003E57 ] || { echo "  'Ptrn' 0: $(pattern_hex)"; return 1; }
}
check "'pPat' set to 'Rnd4' first after start gives 00 00 3E 57" pattern_first
waited() {
  errn_is 0 RWyb WipA '----=obj:File "a" of Disk "Sample HFS+"' && gone a MARKER-ALPHA-
}
check "a wipe of File \"a\" answers 0 once it is gone from the catalog and its marker from the image" waited
no_wait() {
  local out
  out=$(reply_of RWyb WipA '----=obj:File "b" of Disk "Sample HFS+"' Wait=false) || { echo "  $out"; return 1; }
  echo "$out" | grep -q '^errn: [1-9-]' && { echo "  $out"; return 1; }
  wait_until gone b MARKER-BRAVO-
}
check "with Wait false it answers at once and the wipe still runs" no_wait
check "a wait with no wipe pending answers 21003" errn_is 21003 RWyb Wait '----=obj:File "c" of Disk "Sample HFS+"'
check "an absent item answers -1728" errn_is -1728 RWyb WipA '----=obj:File "none" of Disk "Sample HFS+"'
check "an absent volume answers -1728" errn_is -1728 RWyb WipA '----=obj:File "c" of Disk "Elsewhere"'
check "a text as the direct object answers -1728" errn_is -1728 RWyb WipA '----="c"'
check "a 'Wait' that is no boolean answers -1703" errn_is -1703 RWyb WipA '----=obj:File "c" of Disk "Sample HFS+"' 'Wait="soon"'
check "a device that is not there answers -1728" errn_is -1728 RWyb WipA '----=obj:Scsi "2.5"'
check "a SCSI device name without a number answers -7885" errn_is -7885 core getd '----=obj:prop pnam of Scsi "disk"'
check "a FireWire device name without a number answers 27010" errn_is 27010 core getd '----=obj:prop pnam of FWir "disk"'
check "a device number past 255 is refused (-50)" errn_is -50 core getd '----=obj:prop pnam of Scsi "1.300"'

# The running wipe of "big" (secure: three passes) with others queued
# behind it. An open menu holds the wipe: the requests come in while it is
# open and are answered in the order they came once it closes, so the
# cancels reach the wipe while it runs however fast it is.
progress_up() { wait_for 'Wiping File' && wait_for '│ +big +'; }
paced() { : > "$paced"; "$@"; local rc=$?; rm -f "$paced"; return $rc; }
program_pid() { pgrep -P "$(tm display -p -t "$session" '#{pane_pid}')" -x wipe; }
# The senders' connections the program (its socket named by its process
# number) has taken in and not yet answered.
connections() { awk -v end="/$1" '$6 == "03" && substr($0, length($0) - length(end) + 1) == end' /proc/net/unix | wc -l; }
taken_in() { [ "$(connections "$1")" -ge "$2" ]; }
cancels() {
  local pid waiting="" r n
  rm -f "$work"/*.reply
  send RWyb WipA '----=obj:File "big" of Disk "Sample HFS+"' Govt=true > "$work/big.reply" 2>&1 &
  waiting=$!
  progress_up || { echo "  no progress window"; return 1; }
  pid=$(program_pid) || { echo "  no program"; return 1; }
  open_file_menu || { echo "  no menu during the wipe"; return 1; }
  n=$(connections "$pid")
  # Two requests for "q": the first queues it, the second is refused.
  send RWyb WipA '----=obj:File "q" of Disk "Sample HFS+"' > "$work/q1.reply" 2>&1 &
  waiting="$waiting $!"
  send RWyb WipA '----=obj:File "q" of Disk "Sample HFS+"' > "$work/q2.reply" 2>&1 &
  waiting="$waiting $!"
  wait_until taken_in "$pid" $((n + 2)) || { echo "  the requests for q were not taken in"; return 1; }
  send RWyb STOP '----=obj:File "q" of Disk "Sample HFS+"' > "$work/stop-q.reply" 2>&1 &
  waiting="$waiting $!"
  wait_until taken_in "$pid" $((n + 3)) || { echo "  the cancel of q was not taken in"; return 1; }
  # The running one, by its name.
  send RWyb STOP '----=obj:File "big" of Disk "Sample HFS+"' > "$work/stop-big.reply" 2>&1 &
  waiting="$waiting $!"
  wait_until taken_in "$pid" $((n + 4)) || { echo "  the cancel of big was not taken in"; return 1; }
  tm send-keys -t "$session" Escape
  # shellcheck disable=SC2086
  wait $waiting
  # Whichever came first was queued and answers -128 with its cancel.
  r=$(grep -h '^errn:' "$work/q1.reply" "$work/q2.reply" | sort | tr '\n' ' ')
  [ "$r" = "errn: -128 errn: 21002 " ] || { echo "  the requests for q: $r"; return 1; }
  for r in stop-q stop-big big; do
    grep -q '^errn: -128$' "$work/$r.reply" || { echo "  $r: $(cat "$work/$r.reply")"; return 1; }
  done
  wait_gone 'Wiping File' && no_alert || return 1
  in_catalog big && in_catalog q && [ "$(markers MARKER-QUEUED-)" != 0 ] || { echo "  a cancelled file changed"; return 1; }
}
check "a cancel of a queued wipe answers both -128; of the running one -128, no alert, the file keeps its name" paced cancels
escape() {
  rm -f "$work/big.reply"
  send RWyb WipA '----=obj:File "big" of Disk "Sample HFS+"' Govt=true > "$work/big.reply" 2>&1 &
  local bigpid=$!
  progress_up || return 1
  # Held by an open menu, so that the wipe cannot end while the keys travel:
  # Escape closes the menu and Command-period (Alt-.) waits in the queue for
  # the wipe's next look at the events. A second Escape would not do: a lone
  # ESC byte at the end of the input is only a key once the terminal has
  # been quiet for 50 ms, and by then the wipe may have run to its end.
  open_file_menu || { echo "  no menu during the wipe"; return 1; }
  tm send-keys -t "$session" Escape M-.
  wait "$bigpid"
  grep -q '^errn: -128$' "$work/big.reply" || { echo "  reply: $(cat "$work/big.reply")"; return 1; }
  wait_gone 'Wiping File' && no_alert && in_catalog big
}
check "the progress window shows the file's name; Command-period cancels (-128 in the reply, no alert)" paced escape
quit_refused() {
  local pid waiter quitter n
  rm -f "$work/big.reply" "$work/wait.reply" "$work/quit.reply"
  send RWyb WipA '----=obj:File "big" of Disk "Sample HFS+"' Govt=true Wait=false > "$work/big.reply" 2>&1 || return 1
  progress_up || return 1
  # Held by an open menu while the wait and the quit come in.
  pid=$(program_pid) && open_file_menu || return 1
  n=$(connections "$pid")
  send RWyb Wait '----=obj:File "big" of Disk "Sample HFS+"' > "$work/wait.reply" 2>&1 &
  waiter=$!
  wait_until taken_in "$pid" $((n + 1)) || { echo "  the wait was not taken in"; return 1; }
  send aevt quit > "$work/quit.reply" 2>&1 &
  quitter=$!
  wait_until taken_in "$pid" $((n + 2)) || { echo "  the quit was not taken in"; return 1; }
  tm send-keys -t "$session" Escape
  # Refused while the wipe runs; the rest of the wipe at full speed.
  wait "$quitter"
  rm -f "$paced"
  wait "$waiter"
  grep -q '^errn: 21001$' "$work/quit.reply" || { echo "  the quit's reply: $(cat "$work/quit.reply")"; return 1; }
  grep -q '^errn: 0$' "$work/wait.reply" || { echo "  the wait's reply: $(cat "$work/wait.reply")"; return 1; }
  gone big MARKER-BIG- && screen | grep -q 'Wipe Free Space'
}
check "a quit during a wipe answers 21001; a wait for it answers 0 once the wipe completed" paced quit_refused
c_left() { [ "$(markers MARKER-CHARLIE-)" != 0 ] && in_catalog c; }
check "the cancelled and refused events left File \"c\" alone" c_left
free_space() {
  [ "$(markers MARKER-DELETED-)" != 0 ] || { echo "  the deleted file's marker is not in the image"; return 1; }
  errn_is 0 RWyb WipF '----=obj:Disk "Sample HFS+"' Govt=false || return 1
  [ "$(markers MARKER-DELETED-)" = 0 ] && in_catalog c && [ "$(markers MARKER-CHARLIE-)" != 0 ]
}
check "a free-space wipe takes a deleted file's marker out of the image and leaves the files" free_space

# ---- the user pattern ('pPat') ------------------------------------------------
patterns() {
  local out
  errn_is 0 core setd '----=obj:prop pPat' 'data=["AB", 13, "CD"]' || return 1
  [ "$(pattern_hex)" = 41420D4344 ] || { echo "  'Ptrn' 0: $(pattern_hex)"; return 1; }
  out=$(reply_of core getd '----=obj:prop pPat')
  echo "$out" | grep -q '\["AB", 13, "CD"\]' || { echo "  getd: $out"; return 1; }
  errn_is 0 core setd '----=obj:prop pPat' 'data=""' || return 1
  [ "$(pattern_hex)" = A5 ] || { echo "  empty: $(pattern_hex)"; return 1; }
  local long
  long=$(printf 'x%.0s' {1..600})
  errn_is 0 core setd '----=obj:prop pPat' "data=\"$long\"" || return 1
  local kept
  kept=$(pattern_hex)
  [ "${#long}" = 600 ] && [ "${#kept}" = $((512 * 2)) ] || { echo "  600 bytes kept $((${#kept} / 2))"; return 1; }
  errn_is 0 core setd '----=obj:prop pPat' 'data=["AB", 13, "CD"]' || return 1
  errn_is -1703 core setd '----=obj:prop pPat' 'data=["EF", type:abcd]' || return 1
  errn_is -1703 core setd '----=obj:prop pPat' 'data=["EF", enum:Rnd9]' || return 1
  errn_is -1703 core setd '----=obj:prop pPat' 'data=type:abcd' || return 1
  [ "$(pattern_hex)" = 41420D4344 ] || { echo "  after the refusals: $(pattern_hex)"; return 1; }
}
check "'pPat': AB, 13, CD is 5 bytes and three items; empty is A5; 600 bytes keep 512; a wrong type -1703, pattern unchanged" patterns
editor_up() { wait_for 'The pattern the third pass'; }
# The field's text sits inside its box, one cell in from its left line.
in_field() { wait_for "│$1"; }
pattern_editor() {
  local out
  tm send-keys -t "$session" M-p
  editor_up || { echo "  no pattern editor"; return 1; }
  # It opens in text mode with the pattern selected: typing replaces it.
  in_field 'AB' || { echo "  the pattern is not shown inside the field"; return 1; }
  tm send-keys -t "$session" -l 'xy'
  in_field 'xy' || return 1
  tm send-keys -t "$session" BSpace BSpace
  tm send-keys -t "$session" -l 'AB'
  in_field 'AB +│' || return 1
  tm send-keys -t "$session" M-h
  in_field '4142 +│' || { echo "  AB is not shown as 4142"; return 1; }
  # The switch selects the text; a letter past F is refused.
  tm send-keys -t "$session" -l 'AGBC'
  in_field 'ABC +│' || { echo "  typing ABC in hexadecimal"; return 1; }
  tm send-keys -t "$session" M-t
  wait_gone '│ABC' || return 1
  tm send-keys -t "$session" Enter
  wait_gone 'The pattern the third pass' || return 1
  wait_until eval '[ "$(pattern_hex)" = 0ABC ]' || { echo "  'Ptrn' 0: $(pattern_hex)"; return 1; }
  out=$(reply_of core getd '----=obj:prop pPat')
  echo "$out" | grep -q '^----: \[10, ' || { echo "  getd: $out"; return 1; }
  # Left in hexadecimal (even by Cancel), it opens in hexadecimal.
  tm send-keys -t "$session" M-p
  editor_up || return 1
  tm send-keys -t "$session" M-h
  in_field '0ABC +│' || return 1
  tm send-keys -t "$session" Escape
  wait_gone 'The pattern the third pass' || return 1
  tm send-keys -t "$session" M-p
  in_field '0ABC +│' || { echo "  it did not open in hexadecimal"; return 1; }
  tm send-keys -t "$session" M-t
  wait_gone '│0ABC' || return 1
  tm send-keys -t "$session" Escape
  wait_gone 'The pattern the third pass' && [ "$(pattern_hex)" = 0ABC ]
}
check "the pattern editor: AB shown as 4142; ABC typed in hexadecimal is 0A BC; OK stores it; it reopens in its last mode" pattern_editor

# ---- the main window's commands, by keyboard ----------------------------------
esc=$'\e'
main_back() { wait_gone 'Wiping (File|Folder|Free Space|Volume)' && wait_for 'Wipe Item\.\.\. +Wipe Free Space'; }
# The screen's text as one line: frame lines and runs of spaces as one
# space, so that wrapped sentences read whole.
joined() { screen | sed 's/[│┃]/ /g' | tr '\n' ' ' | tr -s ' '; }
chooser_up() { wait_for 'Choose a file, a folder or a volume to wipe'; }
on_plus_volume() {  # which volume the chooser opens on depends on the order of mounts
  wait_for 'Where: ' || return 1
  screen | grep -q 'Where: Sample HFS+ ' && return 0
  tm send-keys -t "$session" Left
  wait_for '│Sample HFS\+' && step_to "Sample HFS\\+" || { echo "  could not reach the HFS Plus volume"; return 1; }
  tm send-keys -t "$session" Right
  wait_for 'Where: Sample HFS\+'
}
# Another program of the suite holding c's data fork open, until its input
# closes.
holder=""
holder_pid=""
hold_c() {
  exec {holder}> >(exec env HALVIK_ROOT="$root" "$fill" "$volume" hold c > "$work/held")
  holder_pid=$!
  wait_until grep -q '^held$' "$work/held"
}
holder_ended() { ! kill -0 "$holder_pid" 2>/dev/null; }
release_c() {  # its input closed, the holder closes the fork and ends
  [ -n "$holder" ] || return 0
  exec {holder}>&-
  holder=""
  wait_until holder_ended
}
item_wipe() {
  hold_c || { echo "  c could not be held open"; return 1; }
  tm send-keys -t "$session" M-i
  chooser_up || { echo "  no item chooser"; return 1; }
  # It opens on the first listed volume; the platform's and the volume's own
  # hidden items are not offered, nor a file open in another program.
  on_plus_volume || return 1
  wait_for '│d +│' || { echo "  the chooser does not show the volume's files"; return 1; }
  ! screen | grep -Eq '\.journal|\.vol|\.hidden|Private Data|vekfs' || { echo "  a hidden item is offered"; return 1; }
  ! screen | grep -q '│c +│' || { echo "  c, open in another program, is offered"; return 1; }
  release_c
  step_to "d$esc" || { echo "  could not select d"; return 1; }
  tm send-keys -t "$session" Enter
  wait_for 'Wipe the file .d. on the volume .Sample HFS\+.' || { echo "  no confirmation"; return 1; }
  ! screen | grep -q 'named when the program was started' || { echo "  the launch note is shown"; return 1; }
  tm send-keys -t "$session" Enter
  main_back && wait_until gone d MARKER-DELTA-
}
check "Alt-I: the item chooser (no hidden items, no file open elsewhere), file d, the confirmation names it and its volume; Return wipes it" item_wipe
release_c
option_skips() {
  tm send-keys -t "$session" M-i
  chooser_up && on_plus_volume && wait_for '│e +│' || return 1
  # Once closed by the program that held it, c is offered again.
  wait_for '│c +│' || { echo "  c is not offered once closed"; return 1; }
  step_to "e$esc" || { echo "  could not select e"; return 1; }
  # Option held for the Return: no confirmation.
  tm send-keys -t "$session" F5 Enter
  wait_until gone e MARKER-ECHO- || { echo "  e not wiped"; return 1; }
  main_back
}
check "with F5 (Option) held the file confirmation is skipped and the file wiped" option_skips
# An item handed over as a launch hands it (the open-documents event) with
# Option held. Keys typed before the program starts are lost with the
# terminal's set-up, so F5 is pressed in the running program and the event
# sent then. The volume is the item (this tool can name no file inside
# it): its free-space wipe starts with no confirmation, which would hold
# it, and Escape cancels it.
option_items() {
  tm send-keys -t "$session" F5
  wait_until eval 'row 0 | grep -q "⌥"' || { echo "  F5 shows no held Option"; return 1; }
  errn_is 0 aevt odoc "----=[alias:\"$volume\"]" || return 1
  wait_for 'Wiping Free Space' || { echo "  no progress window: $(screen | grep 'Wipe the')"; return 1; }
  tm send-keys -t "$session" F5
  wait_until eval '! row 0 | grep -q "⌥"' || { echo "  Option still held"; return 1; }
  tm send-keys -t "$session" Escape
  main_back && no_alert
}
check "the volume handed over with F5 (Option) held: its free-space wipe starts unconfirmed; Escape cancels" option_items
folder_cancel() {
  tm send-keys -t "$session" M-i
  chooser_up && on_plus_volume && wait_for '│G: +│' || return 1
  step_to "G:$esc" || return 1
  tm send-keys -t "$session" Enter
  wait_for 'Wipe the folder .G. and everything in it on the volume' && wait_for '.Sample HFS\+. \([0-9]' || return 1
  tm send-keys -t "$session" Escape
  wait_for 'Wipe Item\.\.\. +Wipe Free Space' && in_catalog y && [ "$(markers MARKER-YANKEE-)" != 0 ]
}
check "a folder's confirmation answered Escape wipes nothing" folder_cancel
device_dialog() {
  tm send-keys -t "$session" M-d
  wait_for 'Choose the drive to wipe or eject' || { echo "  no device dialog"; return 1; }
  wait_for 'Drive +Volumes' || { echo "  no column titles in the list's header"; return 1; }
  # An attached image is no drive: the sample disk is not offered.
  ! screen | grep -q 'Sample HFS' || { echo "  a disk image is listed"; return 1; }
  tm send-keys -t "$session" Escape
  wait_gone 'Choose the drive to wipe or eject' && wait_for 'Wipe Item\.\.\. +Wipe Free Space' &&
    in_catalog c && [ "$(markers MARKER-CHARLIE-)" != 0 ]
}
check "Alt-D: the device dialog (no disk images, its column titles); Escape closes it, nothing wiped" device_dialog
volume_chooser_up() { wait_for 'Choose the volume whose free space is wiped'; }
mkdir -p "$work/hfs"
# The first disk's HFS volume through hfsutils: each file at its root with
# the checksum of its data fork.
hfs_files() {
  local name
  HOME="$work/hfs" hmount "$image" 2 >/dev/null 2>&1 || return 1
  HOME="$work/hfs" hls -1 -a -F 2>/dev/null | grep -v ':$' | while IFS= read -r name; do
    printf '%s %s\n' "$name" "$(HOME="$work/hfs" hcopy -r ":$name" - 2>/dev/null | sha256sum)"
  done
}
free_space_ui() {
  # On the plain HFS volume, whose free space no wipe has touched yet.
  [ "$(markers MARKER-HFS-DELETED-)" != 0 ] || { echo "  the deleted file's marker is not in the image"; return 1; }
  local files
  files=$(hfs_files)
  echo "$files" | grep -q '^h ' || { echo "  hfsutils does not read the volume: $files"; return 1; }
  tm send-keys -t "$session" M-f
  volume_chooser_up || { echo "  no volume chooser"; return 1; }
  wait_for '│ *Sample HFS ' || { echo "  the chooser does not list the volume"; return 1; }
  # Alt-P opens nothing over the chooser: once the Down after it has moved
  # the selection, it was handled.
  local before
  before=$(styled)
  tm send-keys -t "$session" M-p Down
  wait_until eval '[ "$(styled)" != "$before" ]' || { echo "  Down did nothing"; return 1; }
  ! screen | grep -q 'The pattern the third pass' || { echo "  the pattern editor opened over the chooser"; return 1; }
  # Back up one row: step_to only walks down.
  before=$(styled)
  tm send-keys -t "$session" Up
  wait_until eval '[ "$(styled)" != "$before" ]' || { echo "  Up did nothing"; return 1; }
  step_to 'Sample HFS[^+]' || { echo "  could not select the HFS volume"; return 1; }
  tm send-keys -t "$session" Enter
  # The volume is named with its size and where it lies.
  local named='volume .Sample HFS. ([0-9.]* MB; disk[0-9]*s[0-9]* on a [0-9.]* [KMG]B disk\.img)?'
  wait_for 'Wipe the free space of the volume' && wait_until eval 'joined | grep -q "$named"' ||
    { echo "  no confirmation"; return 1; }
  tm send-keys -t "$session" Enter
  main_back || return 1
  wait_until eval '[ "$(markers MARKER-HFS-DELETED-)" = 0 ]' || { echo "  the marker stayed"; return 1; }
  # Every live file reads the same through an independent reader, and the
  # volumes' trees pass the suite's checker.
  # (The snapshot tool's files are new.)
  local after line
  after=$(hfs_files)
  while IFS= read -r line; do
    echo "$after" | grep -qxF -- "$line" || { echo "  changed or gone: $line"; return 1; }
  done <<< "$files"
  echo "$after" | grep -q '^Halvik KW Index ' || { echo "  the snapshot tool did not run: $after"; return 1; }
  "$build/tools/treecheck/treecheck" "$image" >/dev/null || { echo "  treecheck fails the disk"; return 1; }
  in_catalog c && [ "$(markers MARKER-CHARLIE-)" != 0 ]
}
check "Alt-F: the volume chooser (Alt-P opens nothing over it), OK, the confirmation; the deleted file's marker goes, every file reads the same" free_space_ui
# ---- a kill mid-wipe -------------------------------------------------------
# Killed while its free-space wipe has the volume unmounted, the program
# leaves the volume held in the disk layer, which mounts it again: the next
# start of the program finds it mounted and lists it.
killed_mid_wipe() {
  local pid
  [ -d "$volume" ] || { echo "  the volume is not mounted to begin with"; return 1; }
  errn_is 0 RWyb WipF '----=obj:Disk "Sample HFS+"' Govt=true Wait=false || return 1
  wait_until eval '[ ! -d "$volume" ]' || { echo "  the volume was never unmounted"; return 1; }
  pid=$(program_pid) || { echo "  no program"; return 1; }
  kill -KILL "$pid"
  rm -f "$paced"
  wait_for 'ENDED 137' || { echo "  the program did not end"; return 1; }
  started || { echo "  the program did not start again"; return 1; }
  wait_until test -d "$volume" || { echo "  the volume was not mounted again"; return 1; }
  tm send-keys -t "$session" M-f
  volume_chooser_up && wait_for '│ *Sample HFS\+ ' || { echo "  the chooser does not list the volume"; return 1; }
  tm send-keys -t "$session" Escape
  main_back
}
check "killed during a free-space wipe: the next start finds the volume mounted again and lists it" paced killed_mid_wipe
# ---- two volumes of one name -----------------------------------------------
fourth_listed() { reply_of core getd '----=obj:prop pnam of Disk 4' | grep -q '^----: "'; }
name_of() { reply_of core getd "----=obj:prop pnam of Disk $1" | sed -n 's/^----: "\(.*\)"$/\1/p'; }
# A volume whose name no other has is specified by its name; once a second
# disk brings volumes of the same names, each of them is specified by its
# position.
twins() {
  local out i name names=()
  name=$(name_of 1)
  out=$(reply_of core getd '----=obj:prop pcnt of Disk 1')
  echo "$out" | grep -qxF -- "----: obj:Disk \"$name\"" || { echo "  alone, Disk 1 ($name): $out"; return 1; }
  out=$(HALVIK_ROOT=$root "$hdiutil" attach "$twin" 2>&1) || { echo "  attaching: $out"; return 1; }
  twin_disk=$(echo "$out" | awk -F'\t' 'NR == 1 {sub("/dev/", "", $1); print $1}')
  disks+=("$twin_disk")
  wait_until fourth_listed || { echo "  the program did not list the new volumes"; return 1; }
  for i in 1 2 3 4; do
    names[i]=$(name_of "$i")
    [ -n "${names[i]}" ] || { echo "  no name for Disk $i"; return 1; }
  done
  for i in 1 2 3 4; do
    [ "$(printf '%s\n' "${names[@]}" | grep -cxF -- "${names[i]}")" = 2 ] || { echo "  names: ${names[*]}"; return 1; }
    out=$(reply_of core getd "----=obj:prop pcnt of Disk $i")
    echo "$out" | grep -qxF -- "----: obj:Disk $i" || { echo "  Disk $i (${names[i]}): $out"; return 1; }
  done
}
check "two volumes of one name: the second's specifier is by position" twins
# ---- a whole volume, on the second disk ------------------------------------
# The second disk's HFS volume through hfsutils: its name, then its items.
twin_hfs() { HOME="$work/hfs" hmount "$twin" 2 2>/dev/null | sed -n 's/^Volume name is "\(.*\)"$/\1/p'; }
twin_items() { HOME="$work/hfs" hmount "$twin" 2 >/dev/null 2>&1 && HOME="$work/hfs" hls -a 2>/dev/null; }
twin_is() { [ "$(twin_hfs)" = "$1" ]; }
whole_volume() {
  [ "$(twin_hfs)" = 'Sample HFS' ] && [ -n "$(twin_items)" ] || { echo "  the second disk's HFS volume: $(twin_hfs)"; return 1; }
  tm send-keys -t "$session" M-e
  wait_for 'Choose the volume to wipe and set up again' || { echo "  no volume chooser"; return 1; }
  # Both disks hold a "Sample HFS"; the second disk's, mounted later, is listed later.
  step_to 'Sample HFS[^+]' || { echo "  could not select the first HFS volume"; return 1; }
  local before
  before=$(styled)
  tm send-keys -t "$session" Down
  wait_until eval '[ "$(styled)" != "$before" ]' || return 1
  step_to 'Sample HFS[^+]' || { echo "  could not select the second HFS volume"; return 1; }
  tm send-keys -t "$session" Enter
  local others='Also on that disk: .Sample HFS+. ('
  wait_for 'Wipe the whole volume .Sample HFS. \(' && wait_until eval 'joined | grep -q "$others"' ||
    { echo "  no name dialog"; return 1; }
  # ':' refused; a name past HFS's 27 characters is refused in the dialog,
  # its Wipe button disabled: the Backspace after the Return still edits.
  tm send-keys -t "$session" -l 'Fresh:Vol-with-a-name-too-long'
  wait_for 'FreshVol-with-a-name-too-long' && wait_for 'Not usable: ' || { echo "  no refusal shown"; return 1; }
  wait_until eval 'joined | grep -q "Not usable: the volume name is longer than the 27 bytes an HFS volume name holds\."' ||
    { echo "  the refusal is cut: $(joined)"; return 1; }
  tm send-keys -t "$session" Enter BSpace
  wait_for 'Wipe the whole volume' && wait_for 'FreshVol-with-a-name-too-lon ' || { echo "  the Return acted on a refused name"; return 1; }
  twin_is 'Sample HFS' || { echo "  wiped with a refused name"; return 1; }
  local i
  for i in {1..20}; do tm send-keys -t "$session" BSpace; done
  wait_for 'FreshVol +' && wait_gone 'Not usable: ' || { echo "  the refusal stayed"; return 1; }
  tm send-keys -t "$session" Enter
  main_back || return 1
  wait_until twin_is FreshVol || { echo "  the volume is named '$(twin_hfs)'"; return 1; }
  [ -z "$(twin_items)" ] || { echo "  left on it: $(twin_items)"; return 1; }
  wait_until test -d "$root/Volumes/FreshVol" || { echo "  not mounted again"; return 1; }
  # The first disk's volumes are left as they were.
  [ -d "$volume" ] && [ -d "$root/Volumes/Sample HFS" ] && [ "$(markers MARKER-HOTEL-)" != 0 ] && in_catalog c
}
check "Alt-E: the second disk's HFS volume, ':' refused, a name HFS cannot hold refused; then it is empty, of the new name, mounted again" whole_volume
check "Alt-Q quits and the terminal is restored" quit

# ---- paths on the command line ---------------------------------------------
# Each item is confirmed, in whatever order the tasks run: the file x is
# answered Return, the file c and the folder F Escape. No main window opens
# and the program quits after the last.
dropped() {
  run_program "" "'$volume/c' '$volume/F/x' '$volume/F'" || return 1
  local i name key
  for i in 1 2 3; do
    wait_for 'Wipe the (file|folder) .(c|x|F). ' || { echo "  confirmation $i not shown"; return 1; }
    ! screen | grep -q 'Wipe Free Space\.\.\.' || { echo "  the main window opened"; return 1; }
    name=$(screen | sed -n 's/.*Wipe the \(file\|folder\) .\([cxF]\). .*/\2/p' | head -1)
    case "$name" in
      x) key=Enter ;;
      c | F) key=Escape ;;
      *) echo "  which item: $(screen | grep 'Wipe the')"; return 1 ;;
    esac
    if [ "$name" != F ]; then
      wait_for 'named when the program was started' || { echo "  no note for an item named at start"; return 1; }
    fi
    tm send-keys -t "$session" "$key"
    wait_gone "Wipe the (file|folder) .$name. " || return 1
  done
  wait_for 'ENDED 0' || { echo "  the program did not quit by itself"; return 1; }
  gone x MARKER-XRAY- || { echo "  x answered Return is not wiped"; return 1; }
  in_catalog c && in_catalog F && [ "$(markers MARKER-CHARLIE-)" != 0 ]
}
check "three paths on the command line: each confirmed, only the one answered Return wiped; then the program quits" dropped
# ---- start-up failures ---------------------------------------------------------
unopenable() {
  rm -rf "$prefs"
  mkdir -p "$prefs/blocked"
  run_program && wait_for 'cannot be opened or made' || return 1
  ! screen | grep -q 'File +Edit' || { echo "  the program ran"; return 1; }
  tm send-keys -t "$session" Enter
  wait_for 'ENDED 1' || return 1
  # Said again once the screen is restored, whole (the pane wraps it).
  tm capture-pane -p -J -S -50 -t "$session" | tr -d '\n' |
    grep -q 'wipe: its preferences file .*/Halvik Secure Wipe Prefs cannot be opened or made: it is a folder'
}
check "preferences that cannot be opened: an alert names the file and why, then the program ends with 1" unopenable
rm -rf "$prefs"
rm -f "$root/Library/Application Support/Halvik Solutions Support/Halvik Utilities/VekHelper"
missing() {
  run_program "${1:-}" && wait_for 'Halvik Secure Wipe cannot start because' || return 1
  ! screen | grep -q 'File +Edit' || return 1
  tm send-keys -t "$session" Enter
  wait_for 'ENDED [0-9]+'
}
if command -v setpriv >/dev/null && [ "$(id -u)" = 0 ]; then
  check "without the helper tool the stop alert shows and the program ends" missing \
    "setpriv --reuid=nobody --regid=$(id -gn nobody) --clear-groups env HOME=/"
elif [ "$(id -u)" != 0 ]; then
  check "without the helper tool the stop alert shows and the program ends" missing
fi

finish
