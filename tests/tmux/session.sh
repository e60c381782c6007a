# What the terminal walk-throughs share: reading the tmux pane, waiting for
# what it shows, clicking cells and texts, and reporting each check. The
# script that sources this sets `sock` (its tmux server) and `session`, and
# defines tm() { tmux -L "$sock" "$@"; } and `failures` before its checks.

screen() { tm capture-pane -p -t "$session"; }
styled() { tm capture-pane -p -e -t "$session"; }
row() { screen | sed -n "$(($1 + 1))p"; }
wait_for() {  # up to twenty seconds for the screen to match the extended regex
  local pattern=$1 i
  for i in $(seq 200); do
    screen | grep -Eq -- "$pattern" && return 0
    sleep 0.1
  done
  return 1
}
wait_gone() {
  local pattern=$1 i
  for i in $(seq 200); do
    screen | grep -Eq -- "$pattern" || return 0
    sleep 0.1
  done
  return 1
}
wait_until() {  # wait_until <command...>: up to twenty seconds for it to succeed
  local i
  for i in $(seq 200); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
check() {  # check <what> <command...>; says how long the step took
  # Names of its own: the step runs inside this function and sees its locals
  # in place of the script's variables of the same name.
  local check_what_=$1 check_began_=$SECONDS
  shift
  if "$@"; then
    echo "ok: $check_what_ ($((SECONDS - check_began_)) s)"
  else
    echo "FAILED: $check_what_ ($((SECONDS - check_began_)) s)"
    screen | sed 's/^/  | /'
    failures=$((failures + 1))
  fi
}
# The row (0-based) that shows the text, or nothing.
row_of() { screen | grep -n -- "$1" | head -1 | cut -d: -f1 | awk '{ print $1 - 1 }'; }
# The column (0-based) where the text starts in that row.
col_of() {
  local line prefix
  line=$(row "$1")
  [[ $line == *"$2"* ]] || return 1
  prefix=${line%%"$2"*}
  echo "${#prefix}"
}
click() {  # click <column> <row>, 0-based cells
  tm send-keys -t "$session" -l $'\e[<0;'"$(($1 + 1));$(($2 + 1))"'M'$'\e[<0;'"$(($1 + 1));$(($2 + 1))"'m'
}
# The runs of text in reverse video (a highlighted menu title or item, an
# inverted selection), one a line, their colours taken out.
reverse_runs() { styled | grep -oE $'\e\\[7m(\e\\[[0-9;]*m)*[^\e]*' | sed -E $'s/\e\\[[0-9;]*m//g'; }
highlighted() { reverse_runs | tail -1; }
# Whether the text shows selected: in reverse video, or on the highlight
# colour (as in 256 colours or in truecolor).
shown_selected() {
  styled | grep -Eq -- $'(\e\\[7m|\e\\[48;5;153m|\e\\[48;2;179;217;255m)(\e\\[[0-9;]*m)*[^\e]*'"$1"
}
# Clicks the middle of a text on the screen.
click_text() {
  local top col
  top=$(row_of "$1")
  [ -n "$top" ] || return 1
  col=$(col_of "$top" "$1") || return 1
  click "$((col + ${#1} / 2))" "$top"
}
# The gallery's Pages menu, opened by F10 and Right: up to ten seconds for
# it to show with its title highlighted.
menu_open() {
  local i
  for i in $(seq 100); do
    highlighted | grep -q 'Pages' && screen | sed -n 2p | grep -q '─┐' && return 0
    sleep 0.1
  done
  return 1
}
# walk_menu <name> [Up] [steps]: steps through the open menu, Down (or Up),
# each time waiting for the highlight to move, until the highlighted item
# holds the name, then chooses it; Escape after `steps` (80) steps.
walk_menu() {
  local name=$1 step=${2:-Down} i j previous current
  previous=$(highlighted)
  for i in $(seq "${3:-80}"); do
    tm send-keys -t "$session" "$step"
    for j in $(seq 100); do
      current=$(highlighted)
      [ "$current" != "$previous" ] && break
      sleep 0.05
    done
    previous=$current
    if [[ $current == *"$name"* ]]; then
      tm send-keys -t "$session" Enter
      return 0
    fi
  done
  tm send-keys -t "$session" Escape
  return 1
}
# open_page <name> [Up]: opens the gallery's Pages menu item with this name,
# stepping Up from the menu's end for the layouts at its foot.
open_page() {
  tm send-keys -t "$session" F10 Right
  menu_open || return 1
  walk_menu "$1" "${2:-Down}"
}
# The highlighted title of the menu bar (reverse video or the highlight colour).
menu_bar_title() {
  styled | head -1 | grep -oE $'(\e\\[7m|\e\\[48;5;153m|\e\\[48;2;179;217;255m)(\e\\[[0-9;]*m)*[^\e]*' |
    sed -E $'s/\e\\[[0-9;]*m//g' | head -1
}
# Opens the menu whose title holds the text: F10, then Right until that
# title is highlighted with its menu open, each key sent once the menu
# before it shows (or after three seconds); the titles come round again,
# so a late key cannot overshoot for good.
open_menu_titled() {
  local i j previous="" current
  tm send-keys -t "$session" F10
  for i in $(seq 12); do
    for j in $(seq 30); do
      current=$(menu_bar_title)
      [ -n "$current" ] && [ "$current" != "$previous" ] && screen | sed -n 2p | grep -q '┌' && break
      sleep 0.1
    done
    previous=$(menu_bar_title)
    [[ $previous == *"$1"* ]] && return 0
    tm send-keys -t "$session" Right
  done
  return 1
}
