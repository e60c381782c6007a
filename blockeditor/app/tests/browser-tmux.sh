#!/usr/bin/env bash
# The volume browser's item commands in a detached tmux session of 120 x
# 40, on a private platform root with the sample disk attached and its
# volumes mounted: the Window menu lists the browser; a drag of the second
# column's boundary widens it; Catalog Node of Item on "Documents" shows
# the catalog node that holds its record; Catalog Record of Item on
# "Notes" opens its record window; Command-Delete on "Letter" asks with its
# name, Yes removes it and its row. Once the editor has quit and the disk
# is detached, sleuthkit's fls no longer finds Letter and reads the IDs
# the node and the record showed for Documents and Notes.
#
#   browser-tmux.sh <install-suite.sh> <build folder>
# Exits 77 (skipped) without tmux.
set -u
export LC_ALL=C.UTF-8  # columns of the screen counted in characters
install=$1
build=$2
name=browser
# shellcheck source=/dev/null
. "$(dirname "$0")/mounted-sample.sh"

click_on() {  # click_on <text>: the second cell of the text where it shows first
  local top col
  top=$(row_of "$1")
  [ -n "$top" ] || return 1
  col=$(col_of "$top" "$1") || return 1
  click "$((col + 1))" "$top"
}
# A row already selected is not clicked again: a second click there soon
# after the first is a double-click, which collapses an expanded folder.
select_row() {
  local literal
  literal=$(printf '%s' "$1" | sed 's/[][\.*^$+?(){}|]/\\&/g')
  shown_selected "$literal" || { click_on "$1" && wait_until shown_selected "$literal"; }
}
drag() {  # drag <column> <row> <to column>: press, half way, there, release
  local mid=$((($1 + $3) / 2 + 1))
  key -l $'\e[<0;'"$(($1 + 1));$(($2 + 1))"'M'$'\e[<32;'"$mid;$(($2 + 1))"'M'
  key -l $'\e[<32;'"$(($3 + 1));$(($2 + 1))"'M'$'\e[<0;'"$(($3 + 1));$(($2 + 1))"'m'
}
# Chooses the item of the menu titled with the first text, stepping Up from
# the menu's foot (the browser's items are near the Go menu's end).
choose_in() { open_menu_titled "$1" && walk_menu "$2" Up 30; }
bar='^ +File +Edit +Go +Block +Templates +Window'

tm new-session -d -s "$session" -x 120 -y 40 "bash --norc --noprofile"
tm set-option -t "$session" -g status off >/dev/null

# The browser first; "Sample HFS+" and "Documents" expanded.
started() {
  key "clear; HALVIK_ROOT='$root' '$editor'; echo \"ENDED \$?\"" Enter
  wait_for "$bar" && wait_for 'Volume Browser 1' && wait_for 'Sample HFS\+ ' || return 1
  select_row 'Sample HFS+' && key M-o && wait_for 'Read Me' || return 1
  select_row 'Documents' && key Right && wait_for ' Letter ' && wait_for ' Notes '
}
check "the browser: Sample HFS+ and Documents expanded" started
# The browser's item, checked and not dim (it can be chosen).
window_menu() {
  local listed
  open_menu_titled 'Window' || return 1
  screen | sed -n '2,12p' | grep -q '│✓Volume Browser 1 │' && ! styled | sed -n '2,12p' | grep -Eq $'\e\\[2m(\e\\[[0-9;]*m)*✓Volume'
  listed=$?
  key Escape
  wait_until eval '! screen | sed -n 2p | grep -q "┌─"' && [ "$listed" = 0 ]
}
check "the Window menu lists the browser, checked and enabled" window_menu
# Home and End select the list's first and last rows (a volume's row, and
# either the other volume's or Read Me, the last item of the expanded
# volume); Page Up from the last row goes back up.
home_end() {
  select_row 'Documents' && key Home && wait_until eval '! shown_selected Documents' || return 1
  wait_until shown_selected 'Sample HFS' || return 1
  local last='Read Me'
  shown_selected 'Sample HFS\+' && last='Sample HFS (disk|  )'
  key End && wait_until shown_selected "$last" || return 1
  key PPage && wait_until eval "! shown_selected '$last'"
}
check "Home and End select the first and last rows; Page Up moves up" home_end

# ---- the column header ---------------------------------------------------------------
# A press on the second column's separator (a cell left of its end, on
# its hit band), dragged 2 cells right, moves the titles after it, and
# the rows' columns, by as much; the header is drawn afresh (each title
# once, the last column's still on screen).
widened() {
  local top before
  top=$(row_of 'Name .*│Data .*│Resource')
  [ -n "$top" ] || return 1
  before=$(col_of "$top" 'Resource') || return 1
  drag "$((before - 1))" "$top" "$((before + 2))"
  wait_until eval '[ "$(col_of "$top" Resource)" = $((before + 2)) ]' || return 1
  wait_until eval '[ "$(col_of "$(row_of " Notes ")" "340 bytes")" = $((before + 2)) ]' || return 1
  local title
  for title in Name Data Resource Type Creator; do
    [ "$(row "$top" | grep -o "$title" | wc -l)" = 1 ] || { echo "  $title: $(row "$top")"; return 1; }
  done
}
check "a drag of the second column's boundary widens it by the cells dragged" widened

# ---- the catalog node and record of an item ------------------------------------------
# The node lists Documents' folder record under the root (parent 2) with
# its folder ID, and Notes' record window shows its file ID: both are
# compared with the IDs fls reads once the disk is detached.
documents_id=""
notes_id=""
node_shown() {
  select_row 'Documents' && choose_in Go 'Catalog Node of Item' || return 1
  wait_for 'Sample HFS\+ : Catalog B-tree node' && wait_for ' 2 +Documents +[0-9]+ +Folder ' || return 1
  documents_id=$(screen | grep -oE ' 2 +Documents +[0-9]+ +Folder ' | awk '{ print $3 }')
  key M-w && wait_gone 'Sample HFS\+ : Catalog'
}
check "Catalog Node of Item on Documents shows the catalog node listing its record" node_shown
record_shown() {
  select_row 'Notes' && choose_in Go 'Catalog Record of Item' || return 1
  # (A file record is of type 2; its Finder info lies below the window's
  # first page.)
  wait_for '┌ ×.*File record [0-9]+ of node [0-9]+' && wait_for '│ nodeName +[0-9A-F]+ +Notes ' &&
    wait_for '│ recordType +[0-9A-F]+ +2 ' && wait_for '│ fileID +[0-9A-F]+ +[0-9]+ ' || return 1
  notes_id=$(screen | grep -E '│ fileID ' | awk '{ print $4 }')
  key M-w && wait_gone 'File record'
}
check "Catalog Record of Item on Notes opens its file record window" record_shown

# ---- Command-Delete ------------------------------------------------------------------
deleted() {
  select_row 'Letter' && key M-BSpace && wait_for 'Delete "Letter"\?' || return 1
  click_on 'Yes' && wait_gone 'Delete "Letter"' && wait_for '"Letter" was deleted\.' || return 1
  key Enter && wait_gone 'was deleted' && wait_gone ' Letter ' && wait_for ' Notes '
}
check "Command-Delete on Letter asks with its name; Yes removes it and its row" deleted

check "the block editor quits" ended
check "the disk detaches" detach
on_disk() {
  if ! command -v fls >/dev/null; then
    echo "(no fls: the disk is not checked)"
    return 0
  fi
  local listing
  listing=$(fls -r -p -o "$(hfsplus_start)" "$image") || return 1
  ! echo "$listing" | grep -q $'\tDocuments/Letter$' || { echo "  Letter is still there"; return 1; }
  echo "$listing" | grep -q "^d/d $documents_id:"$'\tDocuments$' || { echo "  Documents is not $documents_id"; return 1; }
  echo "$listing" | grep -q "^r/r $notes_id:"$'\tDocuments/Notes$' || { echo "  Notes is not $notes_id"; return 1; }
}
check "fls: Letter gone; Documents and Notes with the IDs the node and the record showed" on_disk

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "all passed"
