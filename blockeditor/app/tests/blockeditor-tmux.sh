#!/usr/bin/env bash
# The block editor in a detached tmux session of 120 x 40, on a private
# platform root laid out by the suite's install step:
#  - its menu bar; File with New, Open and Quit; the preferences dialog
#    from the menu, driven by keyboard alone (Tab shows the focused
#    control in reverse, Space and the arrows choose), its choices kept in
#    'pref' 0 of the preferences file (only bits 0x40 and 0x20 of the
#    fourth byte change), shown again on the next run, where choices made
#    by the mouse and then Escape change nothing;
#  - the show-preferences event and the 'vers' property from halvik-ae;
#  - the text-smoothing advisory with a threshold of 9 in the user's
#    ".GlobalPreferences": its change button leaves 8 there and the program
#    quits; with its box ticked it is not shown again;
#  - the use gate for a user who is not an administrator (setpriv): no
#    right, no window and status 0; the right given, the program starts;
#  - the stop alert of an incomplete installation;
#  - the sector editor on the sample disk attached without mounting, by
#    keyboard alone: New lists its two volumes, Return opens the first;
#    Find with a typed text shows the sector grep finds it in, Find Again
#    the not-found alert; the kind popup by keys, a name search and its
#    results; structure preset 2 on the HFS volume;
#    the catalog header command; at 80 x 24 a leaf record's Go button
#    reached by Tab and shown, its record opened by Space; the hex page,
#    two typed digits and Write
#    change exactly one byte of the image (cmp against a copy, at the
#    offset the partition map and the volume header give); a page step and
#    Back; Alt-Delete zeroes the page and writes nothing; the leave alerts
#    of a changed block (Return stays, Don't Write goes on unwritten); the
#    picker's devices and the partition popup; a partition window's queued
#    block kept or written when the window closes or the program quits
#    (Cancel, Write), and refused while the volume is mounted; a window on
#    the mounted volume: Write refused, Unmount and Mount, the remount when
#    it closes;
#  - the volume browser as the first window, by keyboard: the volumes with
#    their sizes and kinds, rows expanded and collapsed in name order, a
#    file copied and pasted into a folder (fls finds the copy), a file's
#    first block in a sector editor, a volume unmounted from its row.
#  - the fork window on a file of the mounted volume (both forks beside
#    their volume sectors, as dd reads them) and on a file of the Linux
#    file system (through the File Manager);
#  - a mounted image that is one HFS volume, writes to mounted volumes
#    allowed: Write Block in its window changes exactly its byte.
#
#   blockeditor-tmux.sh <install-suite.sh> <build folder>
# Exits 77 (skipped) without tmux.
set -u
export LC_ALL=C.UTF-8  # columns of the screen counted in characters
# shellcheck source=/dev/null
. "$(dirname "$0")/../../../tests/tmux/session.sh"
walk_root blockeditor "$1" "$2"
uidump="$build/tools/uidump/uidump"
ae="$build/tools/halvik-ae/halvik-ae"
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
# The open menu's rows, down to its own bottom edge (a window's bottom
# corner beside or under it does not end it).
menu_box() {
  local rows row prefix at
  mapfile -t rows < <(screen | sed -n '2,32p')
  prefix=${rows[0]%%┌─*}
  at=${#prefix}
  for row in "${rows[@]}"; do
    echo "$row"
    [ "${row:at:1}" = '└' ] && break
  done
}
# The waits call these several times a second: they read the screen into
# variables, where pipelines would start processes each time.
bar_title() {  # the menu bar's first reverse run, in bar_title_
  local text=
  styled_rows_into text 1 1
  runs_of "$text" "$tmux_reverse_re_"
  bar_title_=${tmux_runs_[0]:-}
}
menu_shown() { local text=; screen_rows_into text 2 2 && [[ $text == *'┌─'* ]]; }
open_file_menu() {
  local i
  tm send-keys -t "$session" F10
  for i in {1..60}; do
    bar_title
    [[ $bar_title_ == *File* ]] && menu_shown && return 0
    nap 0.1
  done
  return 1
}
# A menu item drawn dim (disabled).
dimmed() {
  local text=
  styled_rows_into text 2 32 && lines_match "$text" $'\e\\[2m(\e\\[[0-9;]*m)*'"$1"
}
# A new shell in the pane: a program a failed check left running is ended.
fresh() {
  tm respawn-pane -k -t "$session" "PS1='$ ' bash --norc --noprofile"
  wait_for '^\$'
}
run_editor() {  # run_editor [prefix]: the editor started from a new shell
  fresh || return 1
  tm send-keys -t "$session" "clear; ${1:-} HALVIK_ROOT='$root' '$editor'; echo \"ENDED \$?\"" Enter
}
bar='^ +File +Edit +Go +Block +Templates +Window'
# With the device picker chosen as the first window it opens at start-up;
# Escape leaves it (the preference is read from the file, not guessed).
picker_first() {
  local record
  record=$(prefs_record 2>/dev/null)
  [ -n "$record" ] && (( 0x${record:6:2} & 0x40 ))
}
started() {
  run_editor "${1:-}" && wait_for "$bar" || return 1
  [ -z "${1:-}" ] && picker_first || return 0
  wait_for 'Open Sector Editor' && tm send-keys -t "$session" Escape && wait_gone 'Open Sector Editor'
}
quit() {
  tm send-keys -t "$session" M-q
  wait_for 'ENDED 0' && wait_gone "$bar"
}
prefs_record() { "$uidump" resources -r "$prefs" | grep -A1 "^data 'pref' 0 " | sed -n 's/.*hex "\(.*\)".*/\1/p'; }
# Steps Down the open menu until the item is highlighted, then chooses it.
choose() {
  local i j previous current
  for i in {1..30}; do
    styled_rows_into previous 2 32
    lines_match "$previous" "$tmux_selected_lead_re_$1" &&
      { tm send-keys -t "$session" Enter; return 0; }
    tm send-keys -t "$session" Down
    for j in {1..30}; do
      styled_rows_into current 2 32
      [ "$current" != "$previous" ] && break
      nap 0.1
    done
    # A slow program's frame can be caught half drawn (the old item dark,
    # the new one not yet lit): look again until two looks agree.
    styled_rows_into previous 2 32
    for j in {1..20}; do
      nap 0.1
      styled_rows_into current 2 32
      [ "$current" = "$previous" ] && break
      previous=$current
    done
  done
  return 1
}
open_preferences() {
  open_file_menu && choose 'Preferences' || return 1
  wait_for 'At start-up, open:'
}

walk_session 120 40

# ---- the menu bar and the preferences dialog --------------------------------
check "the block editor starts with its menu titles on row 0" started
file_menu() {
  open_file_menu || return 1
  menu_box | grep -q 'Quit' && ! dimmed 'New Editor Window' && ! dimmed 'Open File' && ! dimmed 'Quit'
}
check "F10 opens File: New, Open and Quit there" file_menu
tm send-keys -t "$session" Escape
wait_gone '┌─'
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
rm -f "$prefs"  # the later runs start with the volume browser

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

# Documents from another process: bad ones are refused in the reply; a
# folder opens a second volume browser, a file its fork window (read-only:
# the program is running); printing opens nothing.
documents() {
  started || return 1
  local send="$ae sign:HvBE aevt"
  HALVIK_ROOT=$root $send odoc >/dev/null && { echo "  no direct object taken"; return 1; }
  HALVIK_ROOT=$root $send odoc '----="text"' >/dev/null && { echo "  a text taken"; return 1; }
  HALVIK_ROOT=$root $send odoc '----=["one", 2]' >/dev/null && { echo "  a list of texts taken"; return 1; }
  HALVIK_ROOT=$root $send odoc "----=[alias:\"$root/etc/halvik\", alias:\"$editor\"]" >/dev/null || return 1
  # The running program's file opens for reading only.
  wait_for 'Through the File Manager' && wait_for 'Read only' || return 1
  key M-w && wait_gone 'Through the File Manager' || return 1
  HALVIK_ROOT=$root $send pdoc "----=[alias:\"$editor\"]" >/dev/null || return 1
  HALVIK_ROOT=$root "$ae" sign:HvBE core getd '----=obj:prop vers' | grep -q '"1\.0"' || return 1
  wait_for 'Volume Browser 2' && [ "$(screen | grep -c 'Volume Browser [0-9]')" = 2 ] && quit
}
check "open and print documents from another process: errors in the reply, a browser, a fork window" documents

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
  printf 'admin-group sudo\n' > "$root/etc/halvik/policy"
  chmod 0644 "$root/etc/halvik/policy"
  refused() {
    run_editor "$as_nobody" && wait_for 'you do not have the right' && ! screen | grep -q 'File +Edit' || return 1
    tm send-keys -t "$session" Enter
    wait_for 'ENDED 1' && wait_for '^blockeditor: you do not have the right to use the block editor'
  }
  check "a user with no right: the alert says how the right is granted, then status 1 and its line" refused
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

# ---- the sector editor -----------------------------------------------------------
disk=""
detach_disk() { [ -n "$disk" ] && HALVIK_ROOT=$root "$hdiutil" detach "$disk" >/dev/null 2>&1; disk=""; }
image="$root/sample.img"
walk_sample_disk "$image"
cp "$image" "$root/copy.img"
walk_attach disk -nomount "$image" || { echo "FAILED: attaching the sample disk"; exit 1; }
rm -f "$prefs"  # the first window is the volume browser again
threshold 8  # and no advisory comes first
# Big-endian numbers of the image, independently of the program: the start
# of the map entry typed Apple_HFS whose volume is HFS Plus, and the
# catalog's first sector in that volume.
be32() { od -An -tu1 -j "$2" -N4 "$1" | awk '{ print (($1 * 256 + $2) * 256 + $3) * 256 + $4 }'; }
hfsplus_start=""
for entry in 1 2 3 4 5 6 7 8; do
  type=$(dd if="$image" bs=1 skip=$((entry * 512 + 48)) count=9 2>/dev/null | tr -d '\0')
  [ "$type" = "Apple_HFS" ] || continue
  start=$(be32 "$image" $((entry * 512 + 8)))
  [ "$(dd if="$image" bs=1 skip=$((start * 512 + 1024)) count=2 2>/dev/null)" = "H+" ] && hfsplus_start=$start
done
block_size=$(be32 "$image" $((hfsplus_start * 512 + 1024 + 40)))
catalog_sector=$(( $(be32 "$image" $((hfsplus_start * 512 + 1024 + 0x120))) * block_size / 512 ))
cmp_list() { cmp -l "$image" "$root/copy.img"; }
unchanged() { cmp -s "$image" "$root/copy.img"; }
sector_is() { local text=; screen_rows_into text 3 3 && [[ $text =~ Sector\ .?$1\  ]]; }
picker() {
  started && key M-n && wait_for 'Open Sector Editor' || return 1
  wait_for 'Sample HFS\+' && wait_for 'Sample HFS  ' && wait_until shown_selected 'Sample HFS\+'
}
check "Alt-N opens the picker on the volumes: both of the sample disk, the first selected" picker
# Tab reaches the "Show:" pop-up, and the hint line names its keys; Space
# opens it, Down and Return choose Devices; Down opens it again, Up and
# Return choose Volumes, and the list shows them again; Escape closes it
# unchanged, and Escape again the picker, opened again as it was. Return
# opens it too: the line names no default button for it.
popup_hint() {
  local -a rows
  local line
  shoot && mapfile -t rows < "$tmux_shot_"
  line=${rows[-1]:-}
  [[ $line == *'Space ↓ Open Menu'* && $line != *Return* ]]
}
tab_to_popup() {
  local i
  for ((i = 0; i < 8; i++)); do
    popup_hint && return 0
    key Tab && nap 0.3
  done
  popup_hint
}
picker_keys() {
  tab_to_popup && key Space && wait_for '│ Devices +│' || return 1
  key Down && nap 0.3 && key Enter && wait_gone '│ Devices +│' && wait_for 'Show: +Devices' || return 1
  popup_hint && key Down && wait_for '│ Volumes +│' || return 1
  key Up && nap 0.3 && key Enter && wait_gone '│ Devices +│' && wait_for 'Show: +Volumes' || return 1
  # The list shows the volumes again, not the devices.
  wait_for 'Sample HFS\+' && wait_gone 'Disk Image' || return 1
  key Space && wait_for '│ Devices +│' && key Escape && wait_gone '│ Devices +│' && wait_for 'Show: +Volumes' ||
    return 1
  key Escape && wait_gone 'Open Sector Editor' && picker
}
check "the picker by keys: Tab reaches Show:, named on the hint line; Space and Down open it" picker_keys
opened() {
  key Enter && wait_gone 'Open Sector Editor' && wait_for 'Sample HFS\+ : Sector 0 ' && wait_until sector_is 0
}
check "Return opens the editor on Sample HFS+ at sector 0, named so in the title" opened
# Tab through the Sector field, the number base, the Block and Node fields
# and round again: each key moves the focus (the screen changes), and each
# screen is what a fresh drawing shows (the screen audit); the window
# stays at sector 0.
key_changes() {
  local before= now= i
  styled_into before
  key "$1"
  for ((i = 0; i < 30 * tmux_scale_; i++)); do
    styled_into now
    [ "$now" != "$before" ] && return 0
    nap 0.1
  done
  return 1
}
tabbed_fields() {
  local i
  for i in 1 2 3 4 5 6; do key_changes Tab || return 1; done
  sector_is 0
}
check "Tab goes through the Sector, Block and Node fields, each screen as drawn afresh" tabbed_fields
# The first place grep finds the text inside the HFS Plus volume, as a
# sector of the volume.
found_sector=$(grep -obUaF 'these bytes live' "$image" | cut -d: -f1 |
  awk -v s=$((hfsplus_start * 512)) '$1 >= s { print int(($1 - s) / 512); exit }')
find_text() {
  [ -n "$found_sector" ] && key M-f && wait_for 'Hex:' || return 1
  tm send-keys -t "$session" -l 'these bytes live' && wait_for 'Text: +[│┃]?these bytes live' || return 1
  key Enter && wait_gone 'Hex:' && wait_until sector_is "$found_sector"
}
check "Alt-F, the text and Return show the sector where grep finds it" find_text
# The text is in one place only: Find Again finds nothing more, says so,
# and leaves the window where it was.
find_again() {
  key M-g && wait_for 'The search found nothing more' || return 1
  key Enter && wait_gone 'found nothing more' && sector_is "$found_sector"
}
check "Alt-G past the only place: the not-found alert; Return leaves the window there" find_again
# By keyboard alone, the dialog drawn active (nothing dim, the focus in
# reverse): Shift-Tab reaches the kind popup, Down opens it, Names is
# chosen; a typed name and Return list the files whose names hold it.
name_search() {
  key M-f && wait_for 'Hex:' && wait_until eval '! dimmed "Find:"' || return 1
  key BTab && wait_until shown_selected 'Bytes' || return 1
  key Down && wait_for '│ Names +│' && choose 'Names' || return 1
  wait_for 'Find: +Names' && wait_gone 'Hex:' && wait_until eval '! dimmed "Name:"' || return 1
  tm send-keys -t "$session" -l 'Letter' && wait_for 'Name: +[│┃]?Letter' || return 1
  key Enter && wait_for 'Search Results' || return 1
  wait_for '▣ Letter ' && wait_for '▣ Old Letter' && wait_for '▣ Documents' || return 1
  key Escape && wait_gone 'Search Results' && sector_is "$found_sector"
}
check "the kind popup by keys: Names, \"Letter\" and Return list Letter and Old Letter" name_search
catalog_header() {
  key M-k && wait_for 'Sample HFS\+ : Catalog B-tree header node' && wait_until sector_is "$catalog_sector"
}
check "Alt-K shows the catalog's header node, captioned in the title" catalog_header
# Find from the catalog node's page: the found sector's page replaces the
# node's template whole (the screen audit), then Alt-K shows the node again.
find_from_node() {
  key M-f && wait_for 'Hex:' && key Enter && wait_gone 'Hex:' && wait_until sector_is "$found_sector" || return 1
  catalog_header
}
check "Find from the catalog header node's page shows the found sector in its place" find_from_node
# At 80 x 24 the first leaf node's rows are wider than the page: Tab
# reaches a record's Go button and brings it into sight beside the
# record's type, and Space opens the record's window; Alt-W closes it.
# The terminal is 120 x 40 again afterwards.
title_within() {  # the window's title row ends by column $1
  local text= left
  screen_rows_into text 2 2 && [[ $text == *┐* ]] || return 1
  left=${text%%┐*}
  ((${#left} < $1))
}
go_on_screen() {
  local text= line
  styled_into text
  while IFS= read -r line; do
    [[ $line =~ $tmux_reverse_re_ ]] && [[ ${BASH_REMATCH[2]} == *Go* ]] && [[ $line == *Folder* || $line == *File* ]] &&
      return 0
  done <<< "$text"
  return 1
}
leaf_record_go() {
  local i
  key M-Right && wait_for 'Catalog B-tree node' && wait_until sector_is "$((catalog_sector + 8))" || return 1
  for ((i = 0; i < 60; i++)); do
    key_changes Tab || return 1
    go_on_screen && break
  done
  go_on_screen || return 1
  key Space && wait_for '(Folder|File|Thread) record [0-9]+ of node 1' || return 1
  key M-w && wait_gone 'record [0-9]+ of node 1' && catalog_header
}
wide_again() { [ "$(tm display-message -p -t "$session" '#{window_width}')" = 120 ]; }
record_by_keys() {
  local result=1
  tm resize-window -t "$session" -x 80 -y 24 && wait_until title_within 80 && leaf_record_go && result=0
  tm resize-window -t "$session" -x 120 -y 40 && wait_until wide_again && return "$result"
}
check "Tab reaches a leaf record's Go button in sight; Space opens the record" record_by_keys
typed() {
  key M-j && wait_for '^│ 000   00000000 00000000 01000003' || return 1
  key 5 A && wait_for '^│ 000   5A000000 00000000' && unchanged
}
check "Alt-J shows the hex page; two typed digits change the byte, nothing written yet" typed
written() {
  key M-s && wait_until eval '[ -n "$(cmp_list)" ]' || return 1
  local expected="$((hfsplus_start * 512 + catalog_sector * 512 + 1)) 132   0"
  [ "$(cmp_list | sed 's/^ *//; s/  */ /g')" = "$(echo "$expected" | sed 's/  */ /g')" ] ||
    { echo "  cmp: $(cmp_list) (expected $expected)"; return 1; }
}
check "Alt-S writes the block: cmp lists exactly that byte at the sector's offset" written
cp "$image" "$root/copy.img"
paged() {
  key M-Right && wait_for 'Catalog B-tree node' && wait_until sector_is "$((catalog_sector + 8))" || return 1
  open_go_menu && choose 'Back' && wait_until sector_is "$catalog_sector"
}
open_go_menu() {
  local i
  tm send-keys -t "$session" F10
  for i in {1..60}; do
    bar_title
    [[ $bar_title_ == *File* ]] && menu_shown && break
    nap 0.1
  done
  tm send-keys -t "$session" Right Right
  for i in {1..60}; do
    bar_title
    [[ $bar_title_ == *Go* ]] && menu_shown && return 0
    nap 0.1
  done
  return 1
}
check "Alt-Right steps a node's page; Go's Back returns to the header node" paged
zeroed() {
  # The zeroed block may choose another template: the hex page shows it.
  key M-j && wait_for '^│ 000   ' && key M-BSpace && wait_gone '^│ 000   00000000 00000000 01000003' &&
    key M-j && wait_for '^│ 000   00000000 00000000 00000000 00000000' && unchanged
}
check "Alt-Delete leaves the page zero-filled and writes nothing" zeroed
left_alert() {
  key 1 2 && wait_for '^│ 000   12' || return 1
  # The question names the node that holds the change: the header node.
  key M-Right && wait_for 'The node 0 was changed' || return 1
  key Enter && wait_gone 'was changed' && sector_is "$catalog_sector" || return 1
  key M-Right && wait_for 'was changed' && key Escape && wait_gone 'was changed' && sector_is "$catalog_sector" ||
    return 1
  key M-Right && wait_for 'was changed' && key Tab && wait_until shown_selected "Don't Write" && key Space &&
    wait_gone 'was changed' && wait_until sector_is "$((catalog_sector + 8))" && unchanged
}
check "a changed block and Alt-Right: Return and Escape stay, Don't Write goes on unwritten" left_alert
close_alert() {
  key M-j && wait_for '^│ 000   ' && key 7 7 && wait_for '^│ 000   77' || return 1
  key M-w && wait_for "Block $((catalog_sector + 8)) was changed. Write the changes before" || return 1
  key Enter && wait_gone 'was changed' && wait_for 'Sample HFS\+ :' || return 1
  key M-w && wait_for 'was changed' && key Tab && key Space && wait_gone 'Sample HFS\+ :' && unchanged
}
check "closing a changed block asks first; Return keeps the window, Don't Write closes it" close_alert
check "Alt-Q ends the program" quit

# Structure preset 2 on the HFS volume's window: its alternate master
# directory block, the last sector but one of its partition (the map's
# block count of the Apple_HFS entry whose volume is HFS). Return on the
# focused preset pop-up opens its menu and the dialog stays.
hfs_count=""
for entry in 1 2 3 4 5 6 7 8; do
  type=$(dd if="$image" bs=1 skip=$((entry * 512 + 48)) count=9 2>/dev/null | tr -d '\0')
  [ "$type" = "Apple_HFS" ] || continue
  start=$(be32 "$image" $((entry * 512 + 8)))
  [ "$(dd if="$image" bs=1 skip=$((start * 512 + 1024)) count=2 2>/dev/null)" = "BD" ] &&
    hfs_count=$(be32 "$image" $((entry * 512 + 12)))
done
preset_two() {
  [ -n "$hfs_count" ] && started && key M-n && wait_for 'Sample HFS  ' || return 1
  key Down && wait_until shown_selected 'Sample HFS ' && key Enter && wait_for 'Sample HFS : ' || return 1
  key M-f && wait_for 'Hex:' && key BTab && wait_until shown_selected 'Bytes' || return 1
  key Down && wait_for '│ Structure +│' && choose 'Structure' || return 1
  wait_for 'Structure: +HFS master directory block' && key Tab &&
    wait_until shown_selected 'HFS master directory block' || return 1
  key Enter && wait_for '│ HFS alternate master directory block +│' &&
    choose 'HFS alternate master directory block' || return 1
  # Return on the focused pop-up opened it; on the Find button it finds.
  wait_for 'Structure: +HFS alternate master directory block' && tab_to 'Find' || return 1
  key Enter && wait_gone 'Structure:' || return 1
  wait_until sector_is "$((hfs_count - 2))" && wait_for 'Sample HFS : Alternate master directory block'
}
check "preset 2 on Sample HFS shows its alternate master directory block" preset_two
check "Alt-Q ends the program" quit

# Devices: Command-Right shows them, Command-Down steps the partition
# popup, which names each partition the window can open.
cp "$image" "$root/copy.img"
partition_window() {
  started && key M-n && wait_for 'Open Sector Editor' || return 1
  key M-Right && wait_for 'Show: +Devices' && wait_for 'Open: +Whole Device' || return 1
  key M-Down && wait_for 'Open: +Partition 1: Sample HFS\+, 48.0 MB' || return 1
  key M-Down && wait_for 'Open: +Partition 2: Sample HFS, ' || return 1
  key M-Up && wait_for 'Open: +Partition 1: Sample HFS\+' || return 1
  key Enter && wait_gone 'Open Sector Editor' && wait_for ' : Sector 0( |$)' || return 1
  key M-h && wait_for ' : Volume header( |$)' && wait_until sector_is 2
}
check "devices: the partition popup names both partitions; partition 1's sector 2 is its volume header" partition_window
# The partition window queues its writes. Closing or quitting with a block
# queued asks first: Escape and Return (Cancel) keep the window and its
# queue; Write puts the block on the disk (cmp: exactly byte 0 of the
# partition's sector 2, 'H' (octal 110) now the typed byte) and goes.
asked='queued and not yet written'
cp "$image" "$root/sample.before"
queue_one() {  # queue_one <two hex digits>: typed at byte 0 and queued
  key M-j && wait_for '^│ 000   ' && key "${1:0:1}" "${1:1:1}" && wait_for "^│ 000   $1" && key M-s || return 1
  wait_for '1 block queued; File > Write Queued Blocks writes it' && unchanged
}
choose_write() {  # Tab round the question's buttons to Write, then Space
  local i
  for i in 1 2 3 4; do
    key Tab && nap 0.3
    focused Write && ! focused "Don't" && { key Space; return 0; }
  done
  return 1
}
byte_written() {  # byte_written <new> <old>: byte 0 of the partition's sector 2 (octal), and nothing else
  local expected="$(((hfsplus_start + 2) * 512 + 1)) $1 $2"
  wait_until eval '[ -n "$(cmp_list)" ]' || return 1
  [ "$(cmp_list | sed 's/^ *//; s/  */ /g')" = "$expected" ] || { echo "  cmp: $(cmp_list) (expected $expected)"; return 1; }
}
queue_kept() {
  queue_one EE || return 1
  key M-w && wait_for "$asked" && key Escape && wait_gone "$asked" && wait_for ' : Volume header( |$)' || return 1
  key M-q && wait_for "$asked" && key Enter && wait_gone "$asked" && wait_for ' : Volume header( |$)' || return 1
  wait_for '1 block queued' && unchanged
}
check "a queued block: Alt-W and Alt-Q ask; Escape and Return keep the window and its queue" queue_kept
close_writes() {
  key M-w && wait_for "$asked" && choose_write && wait_gone ' : Volume header( |$)' && byte_written 356 110
}
check "Alt-W with a block queued, Write: the window closes and the byte reaches the image" close_writes
cp "$image" "$root/copy.img"
quit_writes() {
  key M-n && wait_for 'Open Sector Editor' && key M-Right && wait_for 'Open: +Whole Device' || return 1
  key M-Down && wait_for 'Open: +Partition 1: Sample HFS\+' && key Enter && wait_gone 'Open Sector Editor' || return 1
  wait_for ' : Sector 0( |$)' && key M-h && wait_until sector_is 2 && queue_one DD || return 1
  key M-q && wait_for "$asked" && choose_write && wait_for 'ENDED 0' && byte_written 335 356
}
check "Alt-Q with a block queued, Write: the byte reaches the image and the program ends" quit_writes
detach_disk
# The volume header as it was, for the mounts that follow.
cp "$root/sample.before" "$image"
cp "$image" "$root/copy.img"

# The volume mounted and writing to mounted volumes not allowed: a block of
# a partition window is refused, written neither directly nor from the
# queue.
walk_attach disk "$image"
before=$(sha256sum < "$image")
refused() {
  [ -n "$disk" ] && partition_window || return 1
  key M-j && wait_for '^│ 000   ' && key 6 6 && wait_for '^│ 000   66' && key M-s || return 1
  # Write Block refuses at once where the window writes directly, else it
  # queues, says so in the window, and Write Queued Blocks refuses.
  # (The alert's text wraps after "are not".)
  local queued='1 block queued; File > Write Queued Blocks writes it'
  wait_for "Blocks of a mounted volume are not|$queued" || return 1
  if screen_matches "$queued"; then
    open_file_menu && choose 'Write Queued Blocks' && wait_for 'Blocks of a mounted volume are not' || return 1
    key Enter && wait_gone 'Blocks of a mounted volume' && wait_for "$queued" || return 1
  else
    key Enter && wait_gone 'Blocks of a mounted volume' || return 1
  fi
  [ "$(sha256sum < "$image")" = "$before" ]
}
check "mounted: a partition window's Write is refused with the alert, the image unchanged" refused
# A queue cannot be written while the volume is mounted: closing asks,
# and Don't Write closes the window.
leave() {
  local i
  screen_matches '1 block queued' || { key M-w && wait_gone 'Sample HFS\+ :|Disk Image :' && quit; return; }
  key M-w && wait_for "$asked" || return 1
  for i in 1 2 3 4; do
    focused "Don't Write" && break
    key Tab && nap 0.3
  done
  key Space && wait_gone 'Sample HFS\+ :|Disk Image :' && quit
}
check "the window asks for its queue, Don't Write closes it, and the program ends" leave
[ "$(sha256sum < "$image")" = "$before" ] || { echo "FAILED: the mounted image changed"; failures=$((failures + 1)); }

# A window on the mounted volume itself: Write Block is refused with the
# alert; Unmount Volume unmounts it (hdiutil info, another process, sees
# no mount point), the item then reads Mount Volume, and closing the
# window mounts the volume again.
mounted_count() {
  HALVIK_ROOT=$root "$hdiutil" info | awk -F'\t' '$2 == "Apple_HFS" && $3 != "" { n++ } END { print n + 0 }'
}
mounts_are() { [ "$(mounted_count)" = "$1" ]; }
volume_window() {
  [ -n "$disk" ] && wait_until mounts_are 2 || return 1
  started && key M-n && wait_for 'Open Sector Editor' && wait_for 'Sample HFS\+' || return 1
  key Enter && wait_gone 'Open Sector Editor' && wait_for 'Sample HFS\+ :' || return 1
  key M-j && wait_for '^│ 000   ' && key 5 5 && wait_for '^│ 000   55' && key M-s || return 1
  wait_for 'Blocks of a mounted volume are not' && key Enter && wait_gone 'Blocks of a mounted volume' || return 1
  [ "$(sha256sum < "$image")" = "$before" ] || return 1
  open_file_menu && choose 'Unmount Volume' && wait_until mounts_are 1 || return 1
  open_file_menu && menu_box | grep -q 'Mount Volume' && ! menu_box | grep -q 'Unmount Volume' || return 1
  tm send-keys -t "$session" Escape
  wait_until eval '! menu_shown' || return 1
  key M-w && wait_for 'was changed' && key Tab && key Space && wait_gone 'Sample HFS\+ :' || return 1
  wait_until mounts_are 2 && [ "$(sha256sum < "$image")" = "$before" ] && quit
}
check "a mounted volume's window: Write refused; Unmount, then Mount, and the remount at close" volume_window

# The fork window: "Documents:Notes" of the mounted volume, given as a
# document, opens on its data fork at sector 0 of 1 with the volume sector
# beside it; Alt-2 shows the resource fork with its own volume sector. What
# each shows first equals dd of that volume sector of the image. A file of
# the Linux file system shows the File Manager's words and no volume sector.
shown_row() { screen | grep -E '^│ 000   ' | head -1 | sed 's/^│ 000   //' | cut -c1-35 | tr -d ' '; }
dd_row() { dd if="$image" bs=512 skip=$((hfsplus_start + $1)) count=1 2>/dev/null | od -An -tx1 -N16 | tr -d ' \n' | tr a-f A-F; }
volume_sector() { screen | grep -oE 'Volume sector +[0-9]+' | grep -oE '[0-9]+$'; }
fork_shows_its_sector() {
  local sector
  wait_for "$1" && wait_for 'Volume sector +[0-9]' || return 1
  sector=$(volume_sector)
  [ -n "$sector" ] && [ "$(shown_row)" = "$(dd_row "$sector")" ] && echo "$sector"
}
fork_window() {
  local mount data rsrc
  [ -n "$hfsplus_start" ] && wait_until mounts_are 2 || return 1
  mount=$(HALVIK_ROOT=$root "$hdiutil" info | awk -F'\t' '$2 == "Apple_HFS" && $3 ~ /Sample HFS\+$/ { print $3; exit }')
  fresh || return 1
  tm send-keys -t "$session" "clear; HALVIK_ROOT='$root' '$editor' '$mount/Documents/Notes'; echo \"ENDED \$?\"" Enter
  wait_for "$bar" && wait_for 'Notes' && wait_for 'Sector .0 +.of +1 ' || return 1
  data=$(fork_shows_its_sector 'Both forks') || return 1
  key M-2 && wait_until eval '[ "$(volume_sector)" != "$data" ]' || return 1
  rsrc=$(fork_shows_its_sector 'Volume sector') || return 1
  [ "$rsrc" != "$data" ] && quit || return 1
  printf 'plain text\n' > "$root/plain.txt"
  fresh || return 1
  tm send-keys -t "$session" "clear; HALVIK_ROOT='$root' '$editor' '$root/plain.txt'; echo \"ENDED \$?\"" Enter
  wait_for 'Through the File Manager' && wait_for 'plain text' || return 1
  ! screen | grep -q 'Volume sector' && quit
}
check "the fork window: both forks of Notes beside their volume sectors (dd), a Linux file" fork_window

# ---- the volume browser -------------------------------------------------------
# The first window at start-up: both volumes with their sizes and kinds; by
# keyboard, Down selects the HFS Plus volume's row and Alt-O (Open) expands it, its
# items in name order; Right and Left expand and collapse a folder.
in_order() {
  local previous=-1 row name
  for name in "$@"; do
    row=$(row_of "$name")
    [ -n "$row" ] && [ "$row" -gt "$previous" ] || { echo "  $name at row ${row:-none}"; return 1; }
    previous=$row
  done
}
browsed() {
  [ -n "$disk" ] && wait_until mounts_are 2 || return 1
  started && wait_for 'Volume Browser 1' || return 1
  wait_for 'Sample HFS\+ .* MB free of [0-9]+ MB \(' && wait_for 'Sample HFS .* MB free of [0-9]+ MB \(' || return 1
  wait_for 'Mac OS Extended' && wait_for 'Mac OS Standard' || return 1
  # The volumes come in the File Manager's order, the first row selected:
  # Down selects the second, Up then the first again. Each wait is for a
  # selection other than the one shown, so a key not yet drawn is not
  # taken for done.
  wait_until shown_selected 'Sample HFS' || return 1
  if shown_selected 'Sample HFS\+'; then
    key Down && wait_until shown_selected 'Sample HFS ' && key Up && wait_until shown_selected 'Sample HFS\+' || return 1
  else
    key Down && wait_until shown_selected 'Sample HFS\+' || return 1
  fi
  key M-o && wait_for 'Applications' && wait_for 'Read Me' || return 1
  wait_until in_order 'Sample HFS\+' Applications Documents 'Empty Folder' 'Read Me' || return 1
  key Down Down && wait_until shown_selected 'Documents' || return 1
  key Right && wait_for 'Letter' && wait_until in_order Documents Archive Letter Notes 'Empty Folder' || return 1
  wait_for 'Letter +.*TEXT +.*ttxt' || return 1
  key Left && wait_gone 'Letter'
}
check "the browser first: both volumes with sizes and kinds; Down, Alt-O and Right expand in order" browsed
letters() { [ "$(screen | grep -c ' Letter ')" = "$1" ]; }
# Copy of "Letter", Paste on "Empty Folder": the copy shows there once the
# folder is expanded, and sleuthkit finds it on the disk after detaching.
pasted() {
  key Right && wait_for ' Letter ' || return 1
  key Down && wait_until shown_selected 'Archive' && key Down && wait_until shown_selected 'Letter' || return 1
  key M-c && key Down && wait_until shown_selected 'Notes' || return 1
  key Down && wait_until shown_selected 'Empty Folder' || return 1
  key M-v && key Right && wait_until letters 2 && quit
}
check "Alt-C on Letter, Alt-V on Empty Folder: the copy shows in the folder" pasted
# Go To on "Read Me" opens a sector editor at the file's first block.
first_block() {
  started && wait_for 'Sample HFS\+' || return 1
  click_text 'Sample HFS+' && wait_until shown_selected 'Sample HFS\+' || return 1
  key M-o && wait_for 'Read Me' && click_text 'Read Me' && wait_until shown_selected 'Read Me' || return 1
  # The text page shows 16 bytes a line.
  open_go_menu && choose 'Go To' && wait_for 'This is the suit' && wait_for "e's sample disk\." || return 1
  key M-w && wait_gone 'This is the suit' && quit
}
check "Go To on Read Me shows its first block in a sector editor" first_block
# Unmount Volume on the HFS volume's row asks first; OK unmounts it (hdiutil
# info, another process, sees one mount left), says so, and its row goes.
unmounted() {
  wait_until mounts_are 2 && started && wait_for 'Sample HFS ' || return 1
  # The first row starts selected: Down (and Up) to the HFS row, each wait
  # for a selection other than the one shown.
  wait_until shown_selected 'Sample HFS' || return 1
  if shown_selected 'Sample HFS '; then
    key Down && wait_until shown_selected 'Sample HFS\+' && key Up && wait_until shown_selected 'Sample HFS ' || return 1
  else
    key Down && wait_until shown_selected 'Sample HFS ' || return 1
  fi
  open_file_menu && choose 'Unmount Volume' && wait_for 'Unmount the volume' || return 1
  click_text 'OK' && wait_gone 'Unmount the volume' && wait_until mounts_are 1 || return 1
  wait_for 'The volume "Sample HFS" was unmounted' && key Enter && wait_gone 'was unmounted' || return 1
  wait_gone 'Sample HFS (disk|  )' && wait_for 'Sample HFS\+' && quit
}
check "Unmount Volume on the HFS row asks; OK unmounts it and its row goes" unmounted
detach_disk
if command -v fls >/dev/null && [ -n "$hfsplus_start" ]; then
  on_disk() { fls -r -p -o "$hfsplus_start" "$image" | grep -q $'\tEmpty Folder/Letter$'; }
  check "fls -r finds Empty Folder/Letter in the detached image" on_disk
fi

# A disk image that is one HFS volume, mounted, with writing to mounted
# volumes allowed: a byte typed in the volume's window and written lands in
# the image at its offset (byte 0 of the boot blocks), nothing else changes.
if command -v hformat >/dev/null; then
  raw="$root/raw.img"
  head -c $((4 << 20)) /dev/zero >"$raw" && HOME=$root hformat -l 'Raw Volume' "$raw" >/dev/null 2>&1
  walk_attach disk "$raw"
  cp "$raw" "$root/raw.before"
  written_mounted() {
    [ -n "$disk" ] && wait_until mounts_are 1 && started && open_preferences && wait_for '☐ Write blocks' || return 1
    key Tab && wait_until shown_selected 'The volume browser' && key Tab && wait_until shown_selected 'Write blocks' &&
      key Space && wait_for '☒ Write blocks' && key Enter && wait_gone 'At start-up, open:' || return 1
    key M-n && wait_for 'Open Sector Editor' && wait_for 'Raw Volume' || return 1
    key Enter && wait_gone 'Open Sector Editor' && wait_for 'Raw Volume :' || return 1
    key M-j && wait_for '^│ 000   ' && key 5 5 && wait_for '^│ 000   55' && key M-s || return 1
    # Octal: byte 1 was 0 and is 0x55.
    wait_until eval '[ "$(cmp -l "$root/raw.before" "$raw")" = "      1   0 125" ]' && ! screen | grep -q 'error' || return 1
    key M-w && wait_gone 'Raw Volume :' && quit && mounts_are 1
  }
  check "a mounted whole-disk volume, writes allowed: Write Block changes its one byte in the image" written_mounted
  detach_disk
  rm -f "$raw" "$root/raw.before"
fi

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "all passed"
