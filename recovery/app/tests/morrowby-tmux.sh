#!/usr/bin/env bash
# The recovery program in a detached tmux session of 120 x 40, on a private
# platform root laid out by the suite's install step, with the sample disk
# attached and mounted, a copy attached read-only and a third copy attached
# without mounting:
#  - the disk page lists the HFS Plus and HFS volumes of every disk with
#    their state texts: the read-only copy's rows "Locked" with the lock
#    badge beside the disk's icon, the unmounted partitions too;
#  - the scan and search buttons and commands are offered for the
#    selected row;
#  - Down and Up move the selection and stop at the last and first rows;
#  - Tab reaches the search and scan buttons; Return on Scan Catalog scans
#    the first volume: with the preview attached read-only the no-differences
#    alert shows, Escape (its only button is OK) opens the options window
#    naming the preview by its whole name, Rebuild onto the Disk
#    asks the write question and the done alert shows; Return to both brings
#    the disk page back with nothing of the results page left and both
#    volumes of the disk mounted; Return on the table scans the second
#    volume, whose row stays selected after Discard the Preview; Scan the
#    Whole Volume in the options window scans again and comes back to them,
#    saying that the whole volume was scanned;
#  - Alt-I opens the selected disk's information window, a second Alt-I
#    brings the same window forward;
#  - Alt-E ejects the selected disk: its rows go and hdiutil no longer
#    lists it;
#  - F10 reaches Preferences, whose boxes follow the stored flags; a box
#    ticked and OK is kept across a restart ('pref' 0 read back by uidump:
#    version 400 and the new byte); Escape changes nothing;
#  - halvik-ae's open documents naming a mounted volume selects its row (a
#    list: its first, in the unit tests) and scans it: the scan ends in the
#    no-differences dialog and the options window with the preview attached
#    read-only, and Alt-Q there ends the preview,
#    mounts the volume again and quits; a folder or a volume of another
#    file system gives the not-usable dialog; the close event closes the
#    main window;
#  - Alt-Q quits and the shell comes back;
#  - the utilities menu lists the wipe program (Morrowby itself checked and
#    dim); choosing it hands the terminal over to the wipe program, whose
#    own utilities menu hands over to Morrowby again; with the wipe
#    program open in another terminal, choosing it says it is busy there
#    and Morrowby stays;
#  - on a fresh sample disk whose HFS Plus catalog was cut (sixty letters
#    no longer listed), Scan Catalog lists the missing letters with the
#    preview attached read-only and the overlay's letters nowhere in the
#    windows' rows; Page Down, Page Up, End and Home leave the list's heading
#    alone; Rebuild onto the Disk brings them back; then its HFS volume's,
#    cut as make run cuts it, the same way by the Scan Catalog button:
#    sleuthkit's and hfsutils' listings and contents as before the damage,
#    the checker passing;
#  - an hformat volume alone on its disk, cut the same way: listed, Tab
#    Tab Space scans it, Rebuild onto the Disk brings its letters back for
#    hfsutils and the checker, and no map is written;
#  - after the snapshot tool saved a fresh sample disk into both its
#    volume files (a day apart by the index), Search Snapshot Files (Tab,
#    Return) lists the two newest first with their ages; the list takes
#    Down and Up, Return asks the restore question, Escape to it writes
#    nothing, Escape leaves the results page; with a folder of the HFS
#    volume deleted after the saves (hfsutils), its search, Return, Return
#    to the restore question and Return to the restart question quit the
#    program: one restart line in the action log, the folder back in
#    `hls -R` with its file's contents, the checker passing;
#  - without the helper tool the missing-components alert comes first.
#
#   morrowby-tmux.sh <install-suite.sh> <build folder>
# Exits 77 (skipped) without tmux.
set -u
export LC_ALL=C.UTF-8  # columns of the screen counted in characters
# shellcheck source=/dev/null
. "$(dirname "$0")/../../../tests/tmux/session.sh"
walk_root morrowby-tmux "$1" "$2"
uidump="$build/tools/uidump/uidump"
ae="$build/tools/halvik-ae/halvik-ae"
program="$root/Applications/Halvik Utilities/Morrowby/Morrowby"
[ -x "$program" ] || { echo "FAILED: the install step left no Morrowby"; exit 1; }
[ -x "$root/usr/bin/hdiutil" ] || { echo "FAILED: the install step left no hdiutil under the root"; exit 1; }
walk_sample_disk "$work/sample.img"
cp "$work/sample.img" "$work/copy.img"
cp "$work/sample.img" "$work/third.img"
walk_attach sample "$work/sample.img" || { echo "FAILED: attaching the sample disk"; exit 1; }
walk_attach copy -readonly "$work/copy.img" || { echo "FAILED: attaching the read-only copy"; exit 1; }
walk_attach third -nomount "$work/third.img" || { echo "FAILED: attaching the third copy"; exit 1; }
home="$root$(getent passwd "$(id -u)" | cut -d: -f6)"
mkdir -p "$home/Library/Preferences"
prefs="$home/Library/Preferences/Halvik Utilities Preferences/Morrowby Prefs"

# hfsutils on the HFS volume of a detached disk image: hfs_find names the
# image, hfs_open copies the volume out and mounts it, hfs_close unmounts
# it (and with "back" copies it into the image again).
hfs_home="$work/hfsutils"
mkdir -p "$hfs_home"
hfs_image="" hfs_at=""
hfs_find() {
  local s n
  hfs_image=$1 hfs_at=""
  while read -r s n; do
    s=$((10#$s)) n=$((10#$n))
    [ "$(dd if="$hfs_image" bs=512 skip=$((s + 2)) count=1 status=none | head -c 2)" = BD ] && hfs_at="$s $n" && break
  done < <(mmls -t mac "$hfs_image" | awk '$6 == "Apple_HFS" {print $3, $5}')
  [ -n "$hfs_at" ]
}
hfs_open() {
  set -- $hfs_at
  [ $# = 2 ] && dd if="$hfs_image" of="$work/hfs.img" bs=512 skip="$1" count="$2" status=none &&
    HOME=$hfs_home hmount "$work/hfs.img" >/dev/null
}
hfs_close() {
  HOME=$hfs_home humount >/dev/null 2>&1
  set -- $hfs_at "${1:-}"
  if [ "${3:-}" = back ]; then
    dd if="$work/hfs.img" of="$hfs_image" bs=512 seek="$1" conv=notrunc status=none || return 1
  fi
  rm -f "$work/hfs.img"
}
h() { HOME=$hfs_home "$@"; }

# The waits call these several times a second: they read the screen with
# the shell's own matching, where pipelines would start a process each.
# The rows of the disk page: "name state" per row, in order, in disk_rows.
rows_() {
  local text= line match re='(Sample HFS\+?|Untitled) +(Ready|Locked|Startup disk|Holds Morrowby)'
  disk_rows=()
  screen_into text
  while IFS= read -r line; do
    while [[ $line =~ $re ]]; do
      match=${BASH_REMATCH[0]}
      disk_rows+=("${BASH_REMATCH[1]} ${BASH_REMATCH[2]}")
      line=${line#*"$match"}
    done
  done <<< "$text"
}
rows() {
  rows_
  ((${#disk_rows[@]})) && printf '%s\n' "${disk_rows[@]}"
  return 0
}
# rows_counted <row> <n>: the row is listed n times.
rows_counted() {
  local row n=0
  for row in "${disk_rows[@]}"; do [ "$row" = "$1" ] && n=$((n + 1)); done
  ((n == $2))
}
# The selected row's name and state (shown in reverse video or the highlight
# colour), and its line (1-based; 0 when none).
selected_() {
  local text= line n=0 re=$tmux_selected_lead_re_$'[^\e]*Sample' sgr=$'\e\\[[0-9;]*m'
  selected_row_= selected_line_=0
  styled_into text
  while IFS= read -r line; do
    n=$((n + 1))
    [[ $line =~ $re ]] || continue
    ((selected_line_)) || selected_line_=$n
    while [[ $line =~ $sgr ]]; do line=${line/"${BASH_REMATCH[0]}"/}; done
    if [[ $line =~ (Sample HFS\+?)\ +(Ready|Locked) ]]; then
      selected_row_="${BASH_REMATCH[1]} ${BASH_REMATCH[2]}"
      return 0
    fi
  done <<< "$text"
  return 0
}
selected_row() {
  selected_
  [ -n "$selected_row_" ] && echo "$selected_row_"
  return 0
}
selected_line() {
  selected_
  echo "$selected_line_"
}
fresh() {
  tm respawn-pane -k -t "$session" "PS1='$ ' bash --norc --noprofile"
  wait_for '^\$'
}
run_program() {  # run_program [prefix]
  fresh || return 1
  tm send-keys -t "$session" "clear; ${1:-} HALVIK_ROOT='$root' '$program'; echo \"ENDED \$?\"" Enter
}
start() { run_program && wait_for '^ +File +Edit' && wait_for 'Sample HFS\+ +Ready'; }
quit() {
  tm send-keys -t "$session" M-q
  wait_for 'ENDED 0' && wait_gone '^ +File +Edit'
}
key_moves() {  # key_moves KEY: the selection moved
  local before
  before=$(selected_line)
  tm send-keys -t "$session" "$1"
  wait_until eval '[ "$(selected_line)" != "$before" ]'
}
key_stays() {  # key_stays KEY: the selection stayed
  local before i
  before=$(selected_line)
  tm send-keys -t "$session" "$1"
  sleep 0.5  # nothing to wait for: the screen must not change
  test "$(selected_line)" = "$before"
}
prefs_record() { "$uidump" resources -r "$prefs" | grep -A1 "^data 'pref' 0 " | sed -n 's/.*hex "\(.*\)".*/\1/p'; }
bar_has_file() { menu_bar_title_ && [[ $tmux_bar_title_ == *File* ]]; }
choose() {  # steps Down the open menu until the item is highlighted, then chooses it
  local i j previous current
  for i in {1..14}; do
    styled_rows_into previous 2 16
    lines_match "$previous" "$tmux_selected_lead_re_$1" &&
      { tm send-keys -t "$session" Enter; return 0; }
    tm send-keys -t "$session" Down
    for j in {1..30}; do
      styled_rows_into current 2 16
      [ "$current" != "$previous" ] && break
      nap 0.1
    done
  done
  return 1
}
open_preferences() {
  tm send-keys -t "$session" F10
  wait_until bar_has_file || true
  wait_for '┌─' && choose 'Preferences' && wait_for 'Scan past a node'
}

walk_session 120 40

# ---- the disk page ----------------------------------------------------------
check "Morrowby starts and lists the sample disk's HFS Plus volume" start
listed() {
  rows_
  rows_counted 'Sample HFS+ Ready' 2 && rows_counted 'Sample HFS Ready' 2 &&
    rows_counted 'Sample HFS+ Locked' 1 && rows_counted 'Sample HFS Locked' 1
}
check "every disk's volumes: two Ready (mounted and unmounted) and one Locked of each kind" wait_until listed
lock_badge() {  # a marker before the name on each Locked row, none on the Ready rows
  [ "$(screen | grep -cE '▣ +Sample HFS\+? +Locked')" = 2 ] && ! screen | grep -qE '▣ +Sample HFS\+? +Ready'
}
check "the Locked rows carry the lock badge" lock_badge
check "the first row is selected" wait_until eval '[ -n "$(selected_row)" ]'
dimmed() { local text=; styled_into text && lines_match "$text" $'\e\\[2m(\e\\[[0-9;]*m)*[^\e]*'"$1"; }
offered() { wait_for 'Search Snapshot Files +Scan Catalog' && ! dimmed 'Scan Catalog' && ! dimmed 'Search Snapshot'; }
check "the scan and search buttons are offered, not greyed" offered
file_menu() {
  tm send-keys -t "$session" F10
  wait_for '┌─' && wait_for 'Get Info' || return 1
  ! dimmed 'Scan Catalog' && ! dimmed 'Search Snapshot Files' && ! dimmed 'Get Info' && ! dimmed 'Eject' || return 1
  tm send-keys -t "$session" Escape
  wait_gone 'Get Info'
}
check "File: Get Info, Eject and the scan commands there" file_menu
first=$(selected_line)
down_to_end() {
  local n
  for n in {1..5}; do key_moves Down || return 1; done
  key_stays Down
}
check "Down moves the selection to the last row and stays there" down_to_end
up_to_top() {
  local n
  for n in {1..5}; do key_moves Up || return 1; done
  key_stays Up && test "$(selected_line)" = "$first"
}
check "Up moves it back to the first row and stays there" up_to_top

# ---- the scan by keyboard ------------------------------------------------------
# The preview disk attached read-only, by hdiutil's listing.
preview_attached() { HALVIK_ROOT=$root "$hdiutil" info | grep -A1 'plug-in disk image' | grep -q 'read-only *: true'; }
preview_gone() { ! HALVIK_ROOT=$root "$hdiutil" info | grep -q 'plug-in disk image'; }
unfocused() { ! focused "$1"; }
tab_reaches_buttons() {
  tm send-keys -t "$session" Tab
  wait_until focused 'Search Snapshot' || return 1
  tm send-keys -t "$session" Tab
  wait_until focused 'Scan Catalog' && wait_until unfocused 'Search Snapshot'
}
check "Tab reaches Search Snapshot Files, then Scan Catalog" tab_reaches_buttons
# Return on the focused button scans; the preview of a sound volume holds
# the same files (141) and is attached read-only meanwhile.
no_differences() {
  wait_for 'holds the same files' || wait_for 'holds the same files' || wait_for 'holds the same files' || return 1
  preview_attached
}
scan_by_return() { tm send-keys -t "$session" Enter && no_differences; }
check "Return on Scan Catalog scans; the preview is attached and holds the same files" scan_by_return
# The preview's name whole, longer than the volume's own.
preview_named() { wait_for 'Preview volume: +Recovery Preview( |$)'; }
# The alert has only OK: Escape closes it as Return would.
options_by_keys() {
  tm send-keys -t "$session" Escape && wait_for 'Rebuilt Preview' && wait_gone 'holds the same files' && preview_named
}
check "Escape to it opens the options window, naming the HFS Plus preview whole" options_by_keys
rebuilt() {  # rebuilt [ROW]: the disk page again, showing the row (the sample disk's HFS Plus volume)
  tm send-keys -t "$session" Tab
  wait_until focused 'Rebuild onto' || return 1
  tm send-keys -t "$session" Space
  wait_for 'will now be written' || return 1
  tm send-keys -t "$session" Enter
  wait_for 'The catalog was rebuilt onto the disk' || return 1
  tm send-keys -t "$session" Enter
  wait_gone 'The catalog was rebuilt' && wait_for "${1:-Sample HFS\+ +Ready}"
}
check "Rebuild onto the Disk, Return to the write question; the done alert shows and Return ends it" rebuilt
no_leftovers() {
  wait_until preview_gone || return 1
  ! screen | grep -Eq 'Filestop|Catalog records found|Rebuilt Preview' && wait_until listed
}
check "the disk page again, nothing of the results page left, every volume still listed" no_leftovers
neighbour_mounted() { test -d "$root/Volumes/Sample HFS" && test -d "$root/Volumes/Sample HFS+"; }
check "both volumes of the scanned disk are mounted" wait_until neighbour_mounted
# Walks to the top row, then down to the first row whose name and state
# match the pattern (rows change places as volumes are mounted again).
select_row() {
  local n
  for n in {1..8}; do
    [ "$(selected_line)" = "$first" ] && break
    key_moves Up || break
  done
  for n in {1..8}; do
    [[ $(selected_row) == $1 ]] && return 0
    key_moves Down || return 1
  done
  return 1
}
discard_keeps_selection() {
  local before
  select_row 'Sample HFS Ready' || return 1
  before=$(selected_row)
  tm send-keys -t "$session" Enter
  no_differences || return 1
  tm send-keys -t "$session" Enter
  wait_for 'Rebuilt Preview' || return 1
  tab_to 'Discard the' || return 1
  tm send-keys -t "$session" Space
  wait_gone 'Rebuilt Preview' && wait_until preview_gone && wait_until listed &&
    wait_until eval '[ "$(selected_row)" = "$before" ]'
}
check "Return on the table scans the second volume; after Discard it stays selected" discard_keeps_selection
back_to_top() {
  local n
  for n in {1..5}; do
    [ "$(selected_line)" = "$first" ] && return 0
    key_moves Up || return 1
  done
  [ "$(selected_line)" = "$first" ]
}
check "Up returns to the first row" back_to_top
whole_volume() {
  select_row 'Sample HFS+ Ready' || return 1
  tm send-keys -t "$session" Enter
  no_differences || return 1
  tm send-keys -t "$session" Enter
  wait_for 'Rebuilt Preview' && wait_for 'Reads every block, for files' || return 1
  tab_to 'Scan the Whole' || return 1
  tm send-keys -t "$session" Space
  wait_for 'Scan the whole volume\?' || return 1
  tm send-keys -t "$session" Enter
  wait_gone 'Scan the whole volume\?' && no_differences || return 1
  tm send-keys -t "$session" Enter
  wait_for 'The whole volume was scanned' && wait_gone 'Reads every block, for files'
}
check "Scan the Whole Volume in the options window scans again and ends in them, saying so" whole_volume
discarded() {
  tab_to 'Discard the' || return 1
  tm send-keys -t "$session" Space
  wait_gone 'Rebuilt Preview' && wait_until preview_gone && wait_until listed
}
check "Discard the Preview then leaves no preview disk attached" discarded

# ---- get info ---------------------------------------------------------------
info_once() {
  tm send-keys -t "$session" M-i
  wait_for 'Disk Image Info' && wait_for 'Format: HFS Plus' || return 1
  tm send-keys -t "$session" M-l  # the disk list in front again
  wait_gone 'Format: HFS Plus' || return 1
  tm send-keys -t "$session" M-i
  wait_for 'Format: HFS Plus' || return 1
  [ "$(screen | grep -c 'Disk Image Info')" = 1 ]
}
check "Alt-I opens the disk's information window, again only brings it forward" info_once
closed() { tm send-keys -t "$session" M-w && wait_gone 'Disk Image Info' && wait_for 'Locked'; }
check "Alt-W closes the information window" closed

# ---- eject ------------------------------------------------------------------
ejected() {
  select_row '*Locked' || return 1
  tm send-keys -t "$session" M-e
  wait_gone 'Locked' || return 1
  ! HALVIK_ROOT=$root "$hdiutil" info | grep -q "/dev/$copy\b"
}
check "Alt-E ejects the read-only copy: its rows go and hdiutil no longer lists it" ejected

# ---- preferences ------------------------------------------------------------
prefs_shown() { open_preferences && wait_for '☐ Scan past' && wait_for '☐ Do not show the preview overlay'; }
check "F10 reaches Preferences: the boxes follow the stored flags" prefs_shown
tick() {
  click_text 'Scan past a node' && wait_for '☒ Scan past' || return 1
  tm send-keys -t "$session" Enter
  wait_gone 'Scan past a node'
}
check "ticking scan-past and OK closes the window" tick
check "Alt-Q quits and the shell comes back" quit
check "the preferences file holds version 400 and the new byte" wait_until eval '[ "$(prefs_record)" = 01900101 ]'
check "Morrowby starts again" start
kept() { open_preferences && wait_for '☒ Scan past' && wait_for '☐ Do not show'; }
check "the ticked box is kept across the restart" kept
escape_keeps() {
  click_text 'Do not show the preview' && wait_for '☒ Do not show' || return 1
  tm send-keys -t "$session" Escape
  wait_gone 'Scan past a node' || return 1
  open_preferences && wait_for '☐ Do not show' && tm send-keys -t "$session" Escape && wait_gone 'Scan past a node'
}
check "Escape changes nothing" escape_keeps

# ---- Apple events -------------------------------------------------------------
send() { HALVIK_ROOT=$root "$ae" --no-reply sign:HjmX aevt "$@" >/dev/null; }
odoc_selects() {
  send odoc "----=alias:\"$root/Volumes/Sample HFS\"" || return 1
  # The row shows selected only until the scan starts; under load the scan's
  # dialog may be the first thing seen (the selection is tested headless too).
  wait_until eval '[ "$(selected_row)" = "Sample HFS Ready" ] || screen | grep -q "holds the same files"'
}
check "open documents naming a mounted volume selects its row or scans it at once" odoc_selects
options_shown() {
  no_differences || return 1
  tm send-keys -t "$session" Enter
  wait_for 'Rebuilt Preview' && preview_attached && preview_named
}
check "its scan ends in the options window with the HFS preview attached read-only and named whole" options_shown
quit_ends_preview() { quit && wait_until preview_gone && wait_until test -d "$root/Volumes/Sample HFS"; }
check "Alt-Q ends the preview, mounts the volume again and quits" quit_ends_preview
check "Morrowby starts once more" start
not_usable() {  # not_usable PATH: dialog 2014, answered by Return; the selection stays
  local before
  before=$(selected_line)
  send odoc "----=alias:\"$1\"" || return 1
  wait_for 'can only work on a mounted' || return 1
  tm send-keys -t "$session" Enter
  wait_gone 'can only work on a mounted' && test "$(selected_line)" = "$before"
}
check "a folder of another file system gives the not-usable dialog" not_usable /tmp
check "a volume of another file system gives it too" not_usable /
closes() { send clos && wait_gone 'Disk +Name'; }
check "the close event closes the main window" closes
check "Alt-Q quits again" quit
restored() { screen | grep -q 'ENDED 0' && ! screen | grep -q 'Sample HFS'; }
check "the terminal is restored: the shell's screen without the program's" restored

# ---- the utilities menu: the hand-over to the wipe program and back -------------
menu_lists() { screen | sed -n '2,8p' | grep -q "│[✓ ]$1"; }
own_item_dim() { styled | sed -n '2,8p' | grep -Eq $'\e\\[2m(\e\\[[0-9;]*m)*✓'"$1"; }
wipe_listed() {
  start && open_menu_titled Utilities || return 1
  wait_until menu_lists 'Halvik Secure Wipe' && own_item_dim Morrowby
}
check "the utilities menu lists the wipe program, and Morrowby itself checked and dim" wipe_listed
to_wipe() {
  choose 'Halvik Secure Wipe' || return 1
  wait_for 'Choose what to wipe' && wait_gone 'Disk +Name'
}
check "choosing the wipe program brings it up in the same terminal; Morrowby's window goes" to_wipe
# The wipe program's menu offers Morrowby (not dim) and shows itself
# checked; choosing Morrowby starts it anew (the first one, waiting for the
# wipe program to end, is no longer among the running programs).
back_to_morrowby() {
  open_menu_titled Utilities && wait_until menu_lists Morrowby && own_item_dim 'Halvik Secure Wipe' || return 1
  ! styled | sed -n '2,8p' | grep -Eq $'│ \e\\[2m(\e\\[[0-9;]*m)*Morrowby' || return 1
  choose Morrowby || return 1
  wait_for 'Sample HFS\+ +Ready' && wait_gone 'Choose what to wipe'
}
check "the wipe program's utilities menu hands over to Morrowby again" back_to_morrowby
# The wipe program open in another terminal cannot come to this one:
# choosing it says it is busy, and Morrowby stays. That terminal is a
# session of a tmux server of its own: keys sent to one session of a
# server soon after another was made there have reached the new one
# (tmux 3.3a, about one time in twenty).
other_sock="$sock-other"
walk_on_exit 'tmux -L "$other_sock" kill-server 2>/dev/null'
wipe_elsewhere() {
  local here=$session here_sock=$sock
  sock=$other_sock session=other
  tm new-session -d -s other -x 80 -y 24 \
    "HALVIK_ROOT='$root' '$root/Applications/Halvik Utilities/wipe/wipe'" && wait_for 'Choose what to wipe'
  local shown=$?
  sock=$here_sock session=$here
  return $shown
}
check "the wipe program opened in another terminal" wipe_elsewhere
wipe_busy() {
  open_menu_titled Utilities && wait_until menu_lists 'Halvik Secure Wipe' && choose 'Halvik Secure Wipe' || return 1
  wait_for 'Halvik Secure Wipe is busy' || return 1
  tm send-keys -t "$session" Enter
  wait_gone 'is busy' && wait_for 'Sample HFS\+ +Ready' && ! screen | grep -q 'ENDED'
}
check "choosing it there says it is busy; Return closes the alert and Morrowby stays" wipe_busy
tmux -L "$other_sock" kill-server 2>/dev/null
check "Alt-Q quits Morrowby; the shell is back once every program has ended" quit

# ---- damaged catalogs rebuilt by keyboard ------------------------------------------
# A fresh sample disk with sixty letters on its HFS Plus volume (the suite's
# File Manager) and forty on its HFS volume (hcopy); both catalogs are cut
# as make run cuts the HFS one (the root index node down to one record, the
# first leaf unlinked): the volumes mount, sleuthkit lists none of the HFS
# Plus letters and hfsutils reads most HFS ones no more. Each scan lists them as missing while the preview is
# attached read-only; the rebuild onto the disk brings each one back, for
# sleuthkit's or hfsutils' names and contents and for the checker.
walk_detach_all
damaged="$work/damaged.img"
volumes=$(HALVIK_ROOT=$root "$makedisk" -letters 60 "$damaged")
sector_of() { echo "$volumes" | awk -F'\t' -v kind="$1" '$2 == kind {sub(/.* at /, "", $4); print $4 / 512}'; }
plus_sector=$(sector_of "HFS Plus")
hfs_sector=$(sector_of HFS)
plus_files() {  # each letter's path and the checksum of what sleuthkit reads of it
  rm -rf "$work/recovered"
  tsk_recover -a -o "$plus_sector" "$damaged" "$work/recovered" >/dev/null 2>&1
  (cd "$work/recovered" 2>/dev/null && find Letters -type f 2>/dev/null | sort | xargs -r -d '\n' sha256sum)
}
hfs_letters=40
hfs_files() {  # hls -R of the HFS volume, then each letter's checksum as hcopy reads it
  local i
  hfs_open || return 1
  h hls -R -1
  for i in $(seq "$hfs_letters"); do
    echo "Letter $i: $(h hcopy -r ":Letters:Letter $i" - 2>/dev/null | sha256sum)"
  done
  hfs_close
}
hfs_filled() {  # the letters copied onto the HFS volume, each with a text of its own length
  local i
  hfs_find "$damaged" && hfs_open && h hmkdir ":Letters" || { hfs_close; return 1; }
  for i in $(seq "$hfs_letters"); do
    printf 'Letter %d of the HFS volume.\n%s\n' "$i" "$(seq -s ' ' 1 "$((i * 7))")" >"$work/letter.txt"
    h hcopy -r "$work/letter.txt" ":Letters:Letter $i" || { hfs_close; return 1; }
  done
  rm -f "$work/letter.txt"
  hfs_close back
}
be() {  # be OFFSET COUNT: the big-endian number of COUNT bytes of the image at OFFSET
  local hex
  hex=$(od -An -tx1 -v -j "$1" -N "$2" "$damaged" | tr -d ' \n')
  echo $((16#${hex:-0}))
}
cut_catalog() {  # cut_catalog SECTOR: the volume there found by its header, its catalog through the header node
  local volume=$(($1 * 512)) header catalog depth root leaf size
  header=$((volume + 1024))
  case $(be "$header" 2) in
    $((0x482B)) ) catalog=$((volume + $(be $((header + 0x110 + 16)) 4) * $(be $((header + 40)) 4))) ;;
    $((0x4244)) ) catalog=$((volume + $(be $((header + 0x1C)) 2) * 512 + $(be $((header + 0x96)) 2) * $(be $((header + 0x14)) 4))) ;;
    *) return 1 ;;
  esac
  depth=$(be $((catalog + 14)) 2) root=$(be $((catalog + 16)) 4)
  leaf=$(be $((catalog + 24)) 4) size=$(be $((catalog + 32)) 2)
  [ "$depth" -ge 2 ] || return 1
  printf '\x00\x01' | dd of="$damaged" bs=1 seek=$((catalog + root * size + 10)) conv=notrunc status=none &&
    printf '\x00\x00\x00\x00' | dd of="$damaged" bs=1 seek=$((catalog + leaf * size)) conv=notrunc status=none
}
damage_made() {
  [ -n "$plus_sector" ] && [ -n "$hfs_sector" ] && hfs_filled || return 1
  fls -r -p -o "$plus_sector" "$damaged" >"$work/fls-before" && plus_files >"$work/letters-before" &&
    [ "$(grep -c . "$work/letters-before")" = 60 ] || return 1
  hfs_files >"$work/hfs-before" && [ "$(grep -c '^Letter .*: [0-9a-f]' "$work/hfs-before")" = 40 ] &&
    ! grep -q "^Letter .*: $(sha256sum </dev/null)" "$work/hfs-before" || return 1
  cut_catalog "$plus_sector" && [ "$(plus_files | grep -c .)" = 0 ] || return 1
  cut_catalog "$hfs_sector" && ! hfs_files | cmp -s - "$work/hfs-before" || return 1
  walk_attach damaged_disk "$damaged" || return 1
}
check "letters on a fresh disk's HFS Plus and HFS volumes; both catalogs cut, neither reads as before" damage_made
missing_listed() {
  start || return 1
  tm send-keys -t "$session" Enter
  wait_for '/Letters +│' || wait_for '/Letters +│' || wait_for '/Letters +│' ||
    return 1
  preview_attached
}
check "Return on its row scans it; the comparison lists the missing letters while the preview is attached read-only" missing_listed
# The list paged by keys (the screen audit compares each step with a fresh
# drawing): the heading's row holds the heading alone.
heading_alone() { screen | grep -q 'mounted read-only):[^[:alnum:]]*$'; }
differences_paged() {
  local key
  for key in PageDown PageDown PageUp End Home; do
    tm send-keys -t "$session" "$key" && wait_until heading_alone || return 1
  done
}
check "Page Down, Page Up, End and Home page the differences as a fresh drawing shows them" differences_paged
# The overlay lies behind the windows: with the main window taking the
# terminal, none of its three lines shows in the comparison's rows or any
# other window's.
overlay_behind() {
  local text
  screen_into text
  [[ $text != *PREVIEW* && $text != *'This is not the repaired disk'* && $text != *'Rebuilt by Morrowby'* ]]
}
check "the preview overlay stays behind the windows: none of its letters in their rows" overlay_behind
damage_rebuilt() { tm send-keys -t "$session" Enter && wait_for 'Rebuilt Preview' && rebuilt "${1:-}"; }
check "Return opens the options window; Rebuild onto the Disk, Return and Return end on the disk page" damage_rebuilt
hfs_rebuilt() {
  select_row 'Sample HFS Ready' && tab_to 'Scan Catalog' || return 1
  tm send-keys -t "$session" Space
  wait_for '/Letters/Letter [0-9]+ +│' || wait_for '/Letters/Letter [0-9]+ +│' ||
    wait_for '/Letters/Letter [0-9]+ +│' || return 1
  # (The comparison, shown once the scan is done, covers the disk page.)
  preview_attached || return 1
  damage_rebuilt
}
check "the HFS volume by its button: the comparison lists its letters; Rebuild onto the Disk ends on the disk page" hfs_rebuilt
check "Alt-Q quits" quit
letters_back() {
  HALVIK_ROOT=$root "$hdiutil" detach "$damaged_disk" >/dev/null || return 1
  disks=()
  fls -r -p -o "$plus_sector" "$damaged" | cmp -s - "$work/fls-before" &&
    plus_files | cmp -s - "$work/letters-before" && hfs_files | cmp -s - "$work/hfs-before" &&
    "$build/tools/treecheck/treecheck" "$damaged" >/dev/null
}
check "sleuthkit and hls -R list every item again, each letter reads as before; the checker passes" letters_back
rm -rf "$damaged" "$work/recovered"

# ---- a volume that fills its disk -------------------------------------------------
# An hformat volume with no map around it (as a partition copied off its
# disk), its letters hidden by the same cut, attached and mounted: listed
# on the disk page, Tab Tab Space scans it and the comparison lists its
# letters; Rebuild onto the Disk brings them back for hfsutils and the
# checker, and writes no map onto the disk.
alone="$work/alone.img"
alone_files() {  # hls -R of the volume, then each letter's checksum as hcopy reads it
  local i
  h hmount "$alone" >/dev/null || return 1
  h hls -R -1
  for i in $(seq 20); do echo "Letter $i: $(h hcopy -r ":Letters:Letter $i" - 2>/dev/null | sha256sum)"; done
  h humount >/dev/null 2>&1
}
alone_made() {
  local i
  truncate -s 8M "$alone" && h hformat -l "Old Disk" "$alone" >/dev/null && h hmkdir ":Letters" || return 1
  for i in $(seq 20); do
    printf 'Letter %d alone on its disk.\n%s\n' "$i" "$(seq -s ' ' 1 "$((i * 11))")" >"$work/letter.txt"
    h hcopy -r "$work/letter.txt" ":Letters:Letter $i" || return 1
  done
  h humount >/dev/null 2>&1
  alone_files >"$work/alone-before" && [ "$(grep -c '^Letter .*: [0-9a-f]' "$work/alone-before")" = 20 ] || return 1
  damaged=$alone cut_catalog 0 && ! alone_files | cmp -s - "$work/alone-before" || return 1
  walk_attach alone_disk "$alone" || return 1
}
check "letters on an hformat volume alone on its disk; its catalog cut, it no longer reads as before" alone_made
alone_scanned() {
  run_program && wait_for '^ +File +Edit' && wait_for 'Old Disk +Ready' || return 1
  tm send-keys -t "$session" Tab
  wait_until focused 'Search Snapshot' || return 1
  tm send-keys -t "$session" Tab
  wait_until focused 'Scan Catalog' || return 1
  tm send-keys -t "$session" Space
  wait_for '/Letters/Letter [0-9]+ +│' || wait_for '/Letters/Letter [0-9]+ +│' ||
    wait_for '/Letters/Letter [0-9]+ +│' || return 1
  preview_attached
}
check "Tab Tab Space scans it: the comparison lists its letters while the preview is attached read-only" alone_scanned
check "Return opens the options window; Rebuild onto the Disk, Return and Return end on the disk page" \
  damage_rebuilt 'Old Disk +Ready'
check "Alt-Q quits" quit
alone_back() {
  HALVIK_ROOT=$root "$hdiutil" detach "$alone_disk" >/dev/null || return 1
  disks=()
  alone_files | cmp -s - "$work/alone-before" && "$build/tools/treecheck/treecheck" "$alone" >/dev/null &&
    [ "$(dd if="$alone" bs=512 skip=1 count=1 status=none | head -c 2 | tr -d '\0')" != PM ] &&
    [ "$(dd if="$alone" bs=512 count=1 status=none | head -c 2 | tr -d '\0')" != ER ]
}
check "hls -R lists every item again, each letter reads as before; the checker passes; no map was written" alone_back
rm -f "$alone" "$work/letter.txt"

# ---- snapshot files by keyboard --------------------------------------------------
# A fresh sample disk alone, saved by the snapshot tool: the search lists
# its volume files newest first, the selected one shown, the list takes
# Down and Up, Return asks the restore question and Escape to it writes
# nothing; Escape leaves the results page.
if [ "$(id -u)" = 0 ]; then
  walk_detach_all
  HALVIK_ROOT=$root "$makedisk" "$work/snap.img" >/dev/null || { echo "FAILED: the snapshot sample disk"; exit 1; }
  walk_attach snap "$work/snap.img" || { echo "FAILED: attaching the snapshot sample disk"; exit 1; }
  save() { HALVIK_ROOT=$root script -qec "'$build/snapshot/Snapwarden'" /dev/null >/dev/null 2>&1; }
  # The tool moves on to the volume's other snapshot file once a day: with
  # the index's switch date put two days back (the disk detached, the index
  # found through the sleuthkit), the next save goes to the other file.
  switch_date_back() {
    local image="$work/snap.img" start="" s inode block size at hex date
    HALVIK_ROOT=$root "$hdiutil" detach "$snap" >/dev/null || return 1
    disks=()
    for s in $(mmls -t mac "$image" | awk '$6 == "Apple_HFS" {print $3 + 0}'); do
      fsstat -o "$s" "$image" 2>/dev/null | grep -q '^File System Type: HFS+$' && start=$s && break
    done
    [ -n "$start" ] || return 1
    inode=$(fls -o "$start" "$image" | awk -F'\t' '$2 == "Halvik KW Index" {sub(/:$/, "", $1); sub(/.* /, "", $1); print $1}')
    block=$(istat -o "$start" "$image" "$inode" | sed -n '/^Data Fork Blocks:/{n;p;q}' | awk '{print $1}')
    size=$(fsstat -o "$start" "$image" | awk -F': ' '$1 == "Allocation Block Size" {print $2}')
    [ -n "$inode" ] && [ -n "$block" ] && [ -n "$size" ] || return 1
    at=$((start * 512 + block * size))
    # The index's first bytes are where the sleuthkit says.
    cmp -s <(icat -o "$start" "$image" "$inode" | head -c 52) <(dd if="$image" bs=1 skip="$at" count=52 status=none) ||
      return 1
    at=$((at + 48))
    hex=$(od -An -tx1 -j "$at" -N 4 "$image" | tr -d ' \n')
    date=$((16#$hex - 2 * 86400))
    printf "$(printf '\\x%02x' $((date >> 24 & 255)) $((date >> 16 & 255)) $((date >> 8 & 255)) $((date & 255)))" |
      dd of="$image" bs=1 seek="$at" conv=notrunc status=none || return 1
    walk_attach snap "$image" || return 1
  }
  saved_twice() { save && switch_date_back && save; }
  check "the snapshot tool saves the sample disk twice, into its two files" saved_twice
  # The rows of the file list: an age, the date and the name.
  file_rows() { screen | grep -cE '[0-9]+ (seconds?|minutes?)  '; }
  selected_file() {
    styled | grep -nE $'(\e\\[7m|\e\\[48;5;153m|\e\\[48;2;179;217;255m)(\e\\[[0-9;]*m)* *[0-9]+ (second|minute)' |
      head -1 | cut -d: -f1
  }
  # Each test reads the screen again at every try.
  file_rows_are() { test "$(file_rows)" "$1" "$2"; }
  selected_below() { test "$(selected_file)" -gt "$1"; }
  selected_at() { test "$(selected_file)" = "$1"; }
  some_selected() { test -n "$(selected_file)"; }
  searched() {
    start || return 1
    tm send-keys -t "$session" Tab
    wait_until focused 'Search Snapshot' || return 1
    tm send-keys -t "$session" Enter
    wait_for 'Search Further' && wait_until file_rows_are -ge 1 || return 1
    # Over: the heading says so.
    wait_gone 'Searching for snapshot files' && wait_for 'Search for snapshot files ended'
  }
  check "Search Snapshot Files by Tab and Return lists the saved volume files with their ages" searched
  check "the newest file is selected, readable on the screen" wait_until some_selected
  list_by_keys() {  # Down to the last file, Up back to the newest
    local newest n
    newest=$(selected_file)
    for n in $(seq 2 "$(file_rows)"); do
      tm send-keys -t "$session" Down
      wait_until selected_below "$newest" || return 1
    done
    tm send-keys -t "$session" Up
    wait_until selected_at "$newest"
  }
  check "the list takes Down and Up, its selection always shown" list_by_keys
  restore_asked() {
    local before
    before=$(sha256sum <"$work/snap.img")
    tm send-keys -t "$session" Enter
    wait_for 'Restore the volume from the selected snapshot' || return 1
    tm send-keys -t "$session" Escape
    wait_gone 'Restore the volume from the selected snapshot' || return 1
    test "$(sha256sum <"$work/snap.img")" = "$before" && test "$(file_rows)" -ge 1
  }
  check "Return asks the restore question; Escape to it writes nothing" restore_asked
  dismissed() { tm send-keys -t "$session" Escape && wait_until file_rows_are = 0 && wait_for 'Sample HFS\+ +Snapshot files found'; }
  check "Escape leaves the results page; the disk page says snapshot files were found" dismissed
  check "Alt-Q quits" quit

  # The restore: a folder of the HFS volume deleted after the saves (the
  # disk detached, hfsutils) comes back from the newest save; OK to the
  # restart question quits and leaves one restart line in the action log.
  hfs_find "$work/snap.img"
  folder_deleted() {
    HALVIK_ROOT=$root "$hdiutil" detach "$snap" >/dev/null || return 1
    disks=()
    hfs_open || return 1
    h hls -R >"$work/saved.txt" && h hcopy -r ":Old Files:Data Only" "$work/saved-data" &&
      grep -q 'Resources Only' "$work/saved.txt" || { hfs_close; return 1; }
    h hdel ":Old Files:Data Only" ":Old Files:Resources Only" && h hrmdir ":Old Files" &&
      ! h hls -R | grep -q 'Old Files' || { hfs_close; return 1; }
    hfs_close back || return 1
    walk_attach snap "$work/snap.img" || return 1
  }
  check "a folder deleted from the HFS volume after the saves (hdel, hrmdir)" folder_deleted
  log="$root/var/log/halvik/system.log"
  restarts() { grep -c 'restart requested' "$log" 2>/dev/null; }
  restore_hfs() {
    [ "$(restarts)" = 0 ] || return 1
    start && select_row 'Sample HFS Ready' && tab_to 'Search Snapshot' || return 1
    tm send-keys -t "$session" Enter
    wait_for 'Search Further' && wait_until file_rows_are -ge 1 && wait_until some_selected || return 1
    tm send-keys -t "$session" Enter
    wait_for 'Restore the volume from the selected snapshot' || return 1
    tm send-keys -t "$session" Enter
    wait_for 'The volume was restored'
  }
  check "the HFS volume's search, Return and Return to the restore question: the volume is restored" restore_hfs
  restart_quits() { tm send-keys -t "$session" Enter && wait_for 'ENDED 0'; }
  check "Return to the restart question quits the program" restart_quits
  one_restart() { [ "$(restarts)" = 1 ] && grep -q 'restart requested by Morrowby' "$log"; }
  check "the action log holds one restart line, Morrowby's" wait_until one_restart
  folder_back() {
    HALVIK_ROOT=$root "$hdiutil" detach "$snap" >/dev/null || return 1
    disks=()
    "$build/tools/treecheck/treecheck" "$work/snap.img" >/dev/null || return 1
    hfs_open || return 1
    h hls -R >"$work/restored.txt" && h hcopy -r ":Old Files:Data Only" "$work/restored-data" || { hfs_close; return 1; }
    hfs_close
    cmp -s "$work/saved.txt" "$work/restored.txt" && cmp -s "$work/saved-data" "$work/restored-data"
  }
  check "the folder is back in hls -R with its file's contents; the checker passes both volumes" folder_back
else
  echo "skipped: snapshot files by keyboard (the snapshot tool runs as root)"
fi

# ---- an incomplete installation -----------------------------------------------
# The helper tool is what a user who is not root needs (root runs without it).
if command -v setpriv >/dev/null && [ "$(id -u)" = 0 ]; then
  as_nobody="setpriv --reuid=nobody --regid=$(id -gn nobody) --clear-groups env HOME=/"
  rm -f "$root/Library/Application Support/Halvik Solutions Support/Halvik Utilities/VekHelper"
  missing() {
    run_program "$as_nobody" && wait_for 'Morrowby cannot start because' || return 1
    ! screen | grep -q 'File +Edit' || return 1
    tm send-keys -t "$session" Enter
    wait_for 'ENDED [0-9]+'
  }
  check "without the helper tool the stop alert shows first and the program ends" missing
else
  echo "skipped: the incomplete installation (needs root and setpriv)"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
