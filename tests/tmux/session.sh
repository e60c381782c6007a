# What the terminal walk-throughs share: reading the tmux pane, waiting for
# what it shows, clicking cells and texts, and reporting each check; for a
# walk-through of the installed suite, its private root, disks, session and
# clean-up (walk_root, at the end). The script that sources this sets `sock`
# (its tmux server) and `session`, and defines tm() { tmux -L "$sock" "$@"; }
# and `failures` before its checks, or calls walk_root, which does.
#
# The waits poll the pane several times a second for minutes on end, so they
# start no program: the looks go through one tmux client kept for the
# script (shoot, below), and the matching, the pauses and the counting are
# the shell's own (a process start costs several milliseconds of CPU).

screen() { shoot && tmux_shot_text_; }
styled() { shoot -e && tmux_shot_text_; }
# screen_into / styled_into <variable>: the same text in a variable, with no
# subshell.
screen_into() { shoot || return 1; IFS= read -r -d '' "$1" < "$tmux_shot_"; return 0; }
styled_into() { shoot -e || return 1; IFS= read -r -d '' "$1" < "$tmux_shot_"; return 0; }
# screen_rows_into / styled_rows_into <variable> <first> <last>: the rows
# first to last (1-based, as sed -n 'first,lastp' prints them) as one text.
screen_rows_into() { shoot || return 1; tmux_rows_into_ "$@"; }
styled_rows_into() { shoot -e || return 1; tmux_rows_into_ "$@"; }
tmux_rows_into_() {
  local -a rows_
  mapfile -t -s "$(($2 - 1))" -n "$(($3 - $2 + 1))" rows_ < "$tmux_shot_"
  printf -v "$1" '%s\n' "${rows_[@]}"
}
tmux_shot_text_() {
  local text
  IFS= read -r -d '' text < "$tmux_shot_"
  printf '%s' "$text"
}
row() {  # row <n>: the screen's line n (0-based), or nothing
  local tmux_lines_
  shoot
  mapfile -t tmux_lines_ < "$tmux_shot_"
  (($1 < ${#tmux_lines_[@]})) && printf '%s\n' "${tmux_lines_[$1]}"
  return 0
}
# A pipe nothing writes to: `read -t` on it is a pause without a process.
exec {tmux_nap_fd_}<> <(:)
nap() { read -r -t "$1" -u "$tmux_nap_fd_" _ || :; }
# The waits look at the screen ten times a second for five seconds, then
# four times a second: 110 looks make twenty seconds. A loaded machine (two
# cores running the sanitized tests) draws later: HALVIK_WALK_WAIT_SCALE (a
# whole number) stretches every wait.
tmux_scale_=${HALVIK_WALK_WAIT_SCALE:-1}
[[ $tmux_scale_ =~ ^[1-9][0-9]*$ ]] || tmux_scale_=1
tmux_looks_=$((50 + (20 * tmux_scale_ - 5) * 4))
look_pause() { if (($1 < 50)); then nap 0.1; else nap 0.25; fi; }
# Where the waits put the pane's text: an unlinked file of this shell's, so
# no subshell is needed to read it and nothing is left behind.
tmux_shot_=$(mktemp "${TMPDIR:-/tmp}/tmux-shot.XXXXXX")
exec {tmux_shot_fd_}<> "$tmux_shot_"
rm -f "$tmux_shot_"
tmux_shot_=/proc/$$/fd/$tmux_shot_fd_
# shoot [-e]: the pane's text (with its colours under -e) into that file.
# Every look would start a tmux client, and a process start costs
# milliseconds of CPU on a virtual machine, ten times a second for each
# walk-through: the looks go through one client in control mode instead,
# kept for the script's server, which writes the text into the file. Where
# that client cannot answer (no server yet, the session gone, the server
# killed and started again), the look is the plain capture as before.
shoot() {
  local opt=${1:-}
  tmux_cc_ask_ "capture-pane ${opt:+$opt }-t '$session' -b halvik-shot ; save-buffer -b halvik-shot '$tmux_shot_' ; delete-buffer -b halvik-shot" ||
    tm capture-pane -p $opt -t "$session" > "$tmux_shot_"
}
tmux_cc_pid_=
tmux_cc_sock_=
tmux_cc_in_=
tmux_cc_out_=
tmux_cc_stop_() {
  [ -n "$tmux_cc_in_" ] && exec {tmux_cc_in_}>&-
  [ -n "$tmux_cc_out_" ] && exec {tmux_cc_out_}<&-
  if [ -n "$tmux_cc_pid_" ]; then
    kill "$tmux_cc_pid_" 2>/dev/null
    wait "$tmux_cc_pid_" 2>/dev/null
  fi
  tmux_cc_pid_= tmux_cc_in_= tmux_cc_out_= tmux_cc_sock_=
  return 0
}
# Ends the script's tmux server (`sock`), its control client first: a
# server killed under a client still attached waits for that client and
# stays behind, unanswering, after the script.
tmux_kill_server() {
  tmux_cc_stop_
  tm kill-server 2>/dev/null
}
# The client attaches to the session without a size of its own (the
# session keeps the size it was made with) and without the pane's output,
# which it would otherwise be sent byte for byte.
tmux_cc_start_() {
  tmux_cc_stop_
  [ -n "${sock:-}" ] && [ -n "${session:-}" ] || return 1
  coproc TMUX_CC_ { exec tmux -L "$sock" -C attach -t "$session" 2>/dev/null; }
  tmux_cc_pid_=$TMUX_CC__PID
  tmux_cc_sock_=$sock
  # Copies a subshell ($(screen)) can use too.
  exec {tmux_cc_in_}>&"${TMUX_CC_[1]}" {tmux_cc_out_}<&"${TMUX_CC_[0]}"
  # A command sent before the client is attached finds no client: the
  # attachment is done once the client is told its session.
  local line
  while IFS= read -r -t 10 -u "$tmux_cc_out_" line; do
    case $line in
      %session-changed*) tmux_cc_send_ 'refresh-client -f no-output'; return ;;
      %exit*) return 1 ;;
    esac
  done
  return 1
}
# tmux_cc_ask_ <commands>: true when the client ran them; false when one
# failed, or (the client let go) when there is none or its reply does not
# come. Only the script's own shell starts a client: a subshell ($(screen))
# uses its shell's when there is one and looks the plain way when not, since
# tmux can fail to let go of a control client whose input ends at once.
tmux_cc_ask_() {
  if [ -z "$tmux_cc_pid_" ] || [ "$tmux_cc_sock_" != "${sock:-}" ] || ! kill -0 "$tmux_cc_pid_" 2>/dev/null; then
    [ "$BASHPID" = "$$" ] || return 1
    tmux_cc_start_ || { tmux_cc_stop_; return 1; }
  fi
  tmux_cc_send_ "$1"
  case $? in
    0) return 0 ;;
    1) return 1 ;;
    *) tmux_cc_stop_; return 1 ;;
  esac
}
# Each command of the line gets a reply of its own, and a look that was cut
# short (a subshell killed) leaves its replies unread: the line is followed
# by one that prints a number of this look's own, and the replies up to that
# number's are read, failed when one of them is an error.
tmux_cc_seq_=0
tmux_cc_send_() {
  local line sent failed=0 mark
  tmux_cc_seq_=$((tmux_cc_seq_ + 1))
  mark="halvik-look-$BASHPID-$tmux_cc_seq_"
  # A client that has just ended would end this shell by SIGPIPE.
  trap '' PIPE
  printf '%s\ndisplay-message -p %s\n' "$1" "$mark" >&"$tmux_cc_in_" 2>/dev/null
  sent=$?
  trap - PIPE
  ((sent == 0)) || return 2
  while IFS= read -r -t 10 -u "$tmux_cc_out_" line; do
    case $line in
      "$mark") return $failed ;;
      %error*) failed=1 ;;
      %exit*) return 2 ;;
    esac
  done
  return 2
}
# Whether a line of the text matches the extended regex (as grep -E would).
lines_match() {
  local text=$1 pattern=$2 line
  while IFS= read -r line; do
    [[ $line =~ $pattern ]] && return 0
  done <<< "$text"
  return 1
}
screen_matches() {
  local line
  shoot || return 1
  while IFS= read -r line; do
    [[ $line =~ $1 ]] && return 0
  done < "$tmux_shot_"
  return 1
}
wait_for() {  # up to twenty seconds for the screen to match the extended regex
  local pattern=$1 i
  for ((i = 0; i < tmux_looks_; i++)); do
    screen_matches "$pattern" && return 0
    look_pause "$i"
  done
  return 1
}
wait_gone() {
  local pattern=$1 i
  for ((i = 0; i < tmux_looks_; i++)); do
    screen_matches "$pattern" || return 0
    look_pause "$i"
  done
  return 1
}
wait_until() {  # wait_until <command...>: up to twenty seconds for it to succeed
  local i
  for ((i = 0; i < tmux_looks_; i++)); do
    "$@" && return 0
    look_pause "$i"
  done
  return 1
}
# With HALVIK_WALK_AUDIT=1, every program of the suite started in the
# session checks its screen each time it waits for input
# (platform/ui/terminal/TerminalScreenAudit.h): the screen as drawn step by
# step against the same state drawn afresh, and every window and control
# on the screen. Its reports go to a file of this shell's (unlinked, read
# through /proc as the shots are); a step after which the file holds one
# fails. CTest sets it for the walk-throughs whose screens pass it (their
# tests' ENVIRONMENT); the others are run with it by hand until they do.
if [ "${HALVIK_WALK_AUDIT:-0}" = 1 ]; then
  screen_audit_=$(mktemp "${TMPDIR:-/tmp}/screen-audit.XXXXXX")
  exec {screen_audit_fd_}<> "$screen_audit_"
  rm -f "$screen_audit_"
  export HALVIK_SCREEN_AUDIT=/proc/$$/fd/$screen_audit_fd_
fi
# Empties the file; false (the reports shown) when it held any.
audit_clean() {
  [ -n "${HALVIK_SCREEN_AUDIT:-}" ] && [ -s "$HALVIK_SCREEN_AUDIT" ] || return 0
  echo "  the screen audit reports:"
  sed 's/^/  > /' "$HALVIK_SCREEN_AUDIT"
  : > "$HALVIK_SCREEN_AUDIT"
  return 1
}
check() {  # check <what> <command...>; says how long the step took
  # Names of its own: the step runs inside this function and sees its locals
  # in place of the script's variables of the same name.
  local check_what_=$1 check_began_=$SECONDS
  shift
  if "$@" && audit_clean; then
    echo "ok: $check_what_ ($((SECONDS - check_began_)) s)"
  else
    echo "FAILED: $check_what_ ($((SECONDS - check_began_)) s)"
    audit_clean
    screen | sed 's/^/  | /'
    failures=$((failures + 1))
  fi
}
# The row (0-based) that shows the text, or nothing.
row_of() {
  local hit
  shoot
  hit=$(grep -n -m 1 -- "$1" "$tmux_shot_") || return 0
  echo "$((${hit%%:*} - 1))"
}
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
tmux_reverse_re_=$'\e\\[7m(\e\\[[0-9;]*m)*([^\e]*)'
# The selection's look: reverse video, or the highlight colour (as in 256
# colours or in truecolor), then any colours, then the text.
tmux_selected_lead_re_=$'(\e\\[7m|\e\\[48;5;153m|\e\\[48;2;179;217;255m)(\e\\[[0-9;]*m)*'
tmux_selected_re_=$tmux_selected_lead_re_$'([^\e]*)'
# runs_of <text> <regex> [lines]: sets tmux_runs_ to the last group of each
# match, line by line, at most `lines` lines from the top.
runs_of() {
  local text=$1 re=$2 lines=${3:-100000} line run n=0
  tmux_runs_=()
  while IFS= read -r line && ((n++ < lines)); do
    while [[ $line =~ $re ]]; do
      run=${BASH_REMATCH[0]}
      tmux_runs_+=("${BASH_REMATCH[${#BASH_REMATCH[@]} - 1]}")
      line=${line#*"$run"}
    done
  done <<< "$text"
}
# The waits below call these many times a second: they take the screen into
# a variable, where $(styled) would start a subshell each time.
reverse_runs_() {
  local text=
  styled_into text
  runs_of "$text" "$tmux_reverse_re_"
}
reverse_runs() {
  reverse_runs_
  ((${#tmux_runs_[@]})) && printf '%s\n' "${tmux_runs_[@]}"
  return 0
}
# Sets tmux_highlighted_ to the last reverse run (or nothing).
highlighted_() {
  reverse_runs_
  tmux_highlighted_=
  ((${#tmux_runs_[@]})) && tmux_highlighted_=${tmux_runs_[-1]}
  return 0
}
highlighted() {
  highlighted_
  [ -n "$tmux_highlighted_" ] && printf '%s\n' "$tmux_highlighted_"
  return 0
}
# Whether the text shows selected.
shown_selected() {
  local text=
  styled_into text
  lines_match "$text" "$tmux_selected_lead_re_"$'[^\e]*'"$1"
}
# Clicks the middle of a text on the screen.
click_text() {
  local top col
  top=$(row_of "$1")
  [ -n "$top" ] || return 1
  col=$(col_of "$top" "$1") || return 1
  click "$((col + ${#1} / 2))" "$top"
}
# Whether the focused control (shown in reverse video) holds the text.
focused() {
  local run
  reverse_runs_
  for run in "${tmux_runs_[@]}"; do
    [[ $run == *"$1"* ]] && return 0
  done
  return 1
}
# Tab (at most eight times) until the focused control holds the text. The
# focus moves at once: three seconds for it before the next Tab (the
# controls come round again, so a Tab too many is no harm).
tab_to() {
  local n i
  for ((n = 0; n < 8; n++)); do
    tm send-keys -t "$session" Tab
    for ((i = 0; i < 30 * tmux_scale_; i++)); do
      focused "$1" && return 0
      nap 0.1
    done
  done
  return 1
}
# Whether the screen's second row (an open menu's top edge) holds the text.
second_row_has() {
  local text=
  screen_into text
  text=${text#*$'\n'}
  [[ ${text%%$'\n'*} == *"$1"* ]]
}
# The gallery's Pages menu, opened by F10 and Right: up to ten seconds for
# it to show with its title highlighted.
menu_open() {
  local i
  for ((i = 0; i < 100 * tmux_scale_; i++)); do
    highlighted_
    [[ $tmux_highlighted_ == *Pages* ]] && second_row_has '─┐' && return 0
    nap 0.1
  done
  return 1
}
# walk_menu <name> [Up] [steps]: steps through the open menu, Down (or Up),
# each time waiting for the highlight to move, until the highlighted item
# holds the name, then chooses it; Escape after `steps` (80) steps.
walk_menu() {
  local name=$1 step=${2:-Down} i j previous current
  highlighted_
  previous=$tmux_highlighted_
  for ((i = 0; i < ${3:-80}; i++)); do
    tm send-keys -t "$session" "$step"
    for ((j = 0; j < 100 * tmux_scale_; j++)); do
      highlighted_
      current=$tmux_highlighted_
      # A menu caught half drawn has no item lit: that is not the step.
      [[ -n $current && $current != "$previous" ]] && break
      nap 0.05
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
menu_bar_title_() {
  local text=
  styled_into text
  runs_of "$text" "$tmux_selected_re_" 1
  tmux_bar_title_=
  ((${#tmux_runs_[@]})) && tmux_bar_title_=${tmux_runs_[0]}
  return 0
}
menu_bar_title() {
  menu_bar_title_
  [ -n "$tmux_bar_title_" ] && printf '%s\n' "$tmux_bar_title_"
  return 0
}
# Opens the menu whose title holds the text: F10, then Right until that
# title is highlighted with its menu open, each key sent once the menu
# before it shows (or after three seconds); the titles come round again,
# so a late key cannot overshoot for good.
open_menu_titled() {
  local i j previous="" current
  tm send-keys -t "$session" F10
  for ((i = 0; i < 12; i++)); do
    for ((j = 0; j < 30; j++)); do
      menu_bar_title_
      current=$tmux_bar_title_
      [ -n "$current" ] && [ "$current" != "$previous" ] && second_row_has '┌─' && break
      nap 0.1
    done
    menu_bar_title_
    previous=$tmux_bar_title_
    [[ $previous == *"$1"* ]] && return 0
    tm send-keys -t "$session" Right
  done
  return 1
}

# ---- a walk-through of the installed suite -------------------------------------
# walk_root <name> <install-suite.sh> <build folder>: skips (77) without
# tmux; sets `install`, `build`, `hdiutil`, `makedisk`, `sock` (a tmux
# server of its own), `session`, `failures`, `work` (a temporary folder) and
# `root` (the private platform root in it, laid out by the install step),
# and defines tm(). From then on the EXIT trap, whatever failed, runs the
# steps given to walk_on_exit, ends the tmux server and whatever still runs
# from the root, detaches the disks listed in `disks` and removes `work`.
walk_root() {
  command -v tmux >/dev/null || { echo "no tmux: skipped"; exit 77; }
  install=$2
  build=$3
  hdiutil="$build/tools/hdiutil/hdiutil"
  makedisk="$build/tools/sampledisk/make-sample-disk"
  sock="$1-$$"
  session=t
  failures=0
  disks=()
  walk_exit_steps_=()
  tm() { tmux -L "$sock" "$@"; }
  work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX") || exit 1
  root="$work/root"
  trap walk_cleanup EXIT
  mkdir -p "$root"
  chmod 0755 "$work" "$root"
  "$install" "$build" "$root" >/dev/null || { echo "FAILED: the install step"; exit 1; }
}
walk_on_exit() { walk_exit_steps_+=("$1"); }
walk_cleanup() {
  local step
  tmux_kill_server
  # A program held by a dialog can outlive its pane's shell.
  pkill -KILL -f -- "^$root/" 2>/dev/null
  for step in "${walk_exit_steps_[@]}"; do eval "$step"; done
  walk_detach_all
  rm -rf "$work"
}
# walk_session <columns> <rows> [command]: the session, a shell in it
# (bash without its start-up files unless told), no status line. The
# server's process is noted for end_tmux_server.
tmux_server_pid_=
walk_session() {
  tm new-session -d -s "$session" -x "$1" -y "$2" "${3:-bash --norc --noprofile}"
  tm set-option -t "$session" -g status off >/dev/null
  tmux_server_pid_=$(tm display-message -p -t "$session" '#{pid}' 2>/dev/null)
}
# Ends the script's tmux server (a server whose last session was killed
# ends by itself) and waits until its process is gone: a new session on
# the same socket while the old server still exits reaches that server,
# which fails it ("server exited unexpectedly"). False when it outlives a
# minute.
end_tmux_server() {
  local i
  tmux_kill_server
  [ -n "$tmux_server_pid_" ] || return 0
  for ((i = 0; i < 600; i++)); do
    kill -0 "$tmux_server_pid_" 2>/dev/null || { tmux_server_pid_=; return 0; }
    nap 0.1
  done
  return 1
}
# walk_sample_disk <image> [make-sample-disk options]: the sample disk made
# under the root; the walk ends when it cannot be.
walk_sample_disk() {
  local image=$1
  shift
  HALVIK_ROOT=$root "$makedisk" "$@" "$image" >/dev/null || { echo "FAILED: the sample disk"; exit 1; }
}
# walk_attach <variable> [hdiutil attach options] <image>: the image
# attached under the root, its disk's name (disk4) in the variable and in
# `disks`, hdiutil's listing in `walk_attached`; false when it fails.
walk_attach() {
  local into=$1 name
  shift
  walk_attached=$(HALVIK_ROOT=$root "$hdiutil" attach "$@") || { printf -v "$into" ''; return 1; }
  name=$(awk -F'\t' 'NR == 1 {sub("/dev/", "", $1); print $1}' <<< "$walk_attached")
  printf -v "$into" '%s' "$name"
  [ -n "$name" ] || return 1
  disks+=("$name")
}
# Detaches every disk in `disks` and empties the list.
walk_detach_all() {
  local d
  for d in "${disks[@]}"; do HALVIK_ROOT=$root "$hdiutil" detach "$d" >/dev/null 2>&1; done
  disks=()
}
