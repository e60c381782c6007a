# What the secure wipe program's walk-throughs share beyond tests/tmux: their
# tools, the program and its volume under the private root, the user's
# preferences folder, the sample disk, and the steps that start and quit
# the program and send it events.
#
#   . wipe-tmux-setup.sh <name> <install-suite.sh> <build folder>
# then, for clean-up steps of the script's own, walk_on_exit; then
# prepare_root. Exits 77 (skipped) without tmux.
set -u
export LC_ALL=C.UTF-8
# shellcheck source=/dev/null
. "$(dirname "${BASH_SOURCE[0]}")/../../../tests/tmux/session.sh"
walk_root "$1" "$2" "$3"
ae="$build/tools/halvik-ae/halvik-ae"
fill="$build/wipe/app/wipe-fill"
uidump="$build/tools/uidump/uidump"
image="$work/disk.img"
disk=""
program="$root/Applications/Halvik Utilities/wipe/wipe"
volume="$root/Volumes/Sample HFS+"

# How often the marker occurs in the attached image.
markers() { "$fill" "$image" count "$1"; }
# The program in the root and the user's preferences folder; then the tmux
# session.
prepare_root() {
  [ -x "$program" ] || { echo "FAILED: the install step left no wipe program"; exit 1; }
  home="$root$(getent passwd "$(id -u)" | cut -d: -f6)"
  mkdir -p "$home/Library/Preferences"
  prefs="$home/Library/Preferences/Halvik Utilities Preferences/Halvik Secure Wipe Prefs"
  walk_session 120 40
}
# attach_sample <megabytes>: the sample disk made and attached, its HFS Plus
# volume mounted at $volume.
attach_sample() {
  walk_sample_disk "$image" -size "$1"
  walk_attach disk "$image" || { echo "FAILED: attaching the sample disk"; exit 1; }
  [ -d "$volume" ] || echo "$walk_attached" | grep -q '/Volumes/Sample HFS+$' ||
    { echo "FAILED: the HFS Plus volume is not mounted"; exit 1; }
}

fresh() {
  tm respawn-pane -k -t "$session" "PS1='$ ' bash --norc --noprofile"
  wait_for '^\$'
}
run_program() {  # run_program [prefix] [args]: the program started from a new shell, as the prefix runs it
  fresh || return 1
  tm send-keys -t "$session" "clear; ${1:-} HALVIK_ROOT='$root' '$program' ${2:-}; echo \"ENDED \$?\"" Enter
}
started() { run_program "${1:-}" && wait_for '^ +File +Edit +Help' && wait_for 'Wipe Free Space'; }
quit() {
  tm send-keys -t "$session" M-q
  wait_for 'ENDED 0' && wait_gone '^ +File +Edit +Help'
}
main_shown() { wait_for 'Wipe Item\.\.\. +Wipe Free Space'; }

send() { HALVIK_ROOT=$root "$ae" sign:HybX "$@"; }
reply_of() { send "$@" 2>&1; }
errn_is() {  # errn_is N <event...>: the reply's error number is N (0: none or 0)
  local want=$1 out status
  shift
  out=$(reply_of "$@")
  status=$?
  if [ "$want" = 0 ]; then
    [ "$status" = 0 ] && ! echo "$out" | grep -q '^errn: [1-9-]' && return 0
  else
    echo "$out" | grep -q "^errn: $want\$" && return 0
  fi
  echo "  reply: $out"
  return 1
}

# Whether a highlighted (selected) run on the screen starts with the text
# (a list's first row shares its line with the list's frame).
selected() {
  local text=
  styled_into text && lines_match "$text" "$tmux_selected_lead_re_"$'[┌│]?(\e\\[[0-9;]*m)*'"$1"
}
step_to() {  # step_to <text>: Down until a selected row shows the text
  local i j previous current
  for i in {1..40}; do
    selected "$1" && return 0
    styled_into previous
    tm send-keys -t "$session" Down
    for j in {1..30}; do
      styled_into current
      [ "$current" != "$previous" ] && break
      nap 0.1
    done
  done
  return 1
}
finish() {
  [ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
  echo "all passed"
}
