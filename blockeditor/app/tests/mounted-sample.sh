# What the block editor's walk-throughs on the mounted sample disk share:
# a tmux server of their own, a private platform root laid out by the
# install step, the sample disk attached with its volumes mounted (detached
# and all removed on exit), and the HFS Plus partition's start for
# sleuthkit. The script that sources this sets `install`, `build` and
# `name` (its socket's and temporary folder's prefix) first.
# Exits 77 (skipped) without tmux.
hdiutil="$build/tools/hdiutil/hdiutil"
makedisk="$build/tools/sampledisk/make-sample-disk"
command -v tmux >/dev/null || { echo "no tmux: skipped"; exit 77; }
sock="$name-$$"
session=t
failures=0
work=$(mktemp -d "${TMPDIR:-/tmp}/$name-tmux.XXXXXX")
root="$work/root"
image="$work/sample.img"
disk=""
tm() { tmux -L "$sock" "$@"; }
# shellcheck source=/dev/null
. "$(dirname "${BASH_SOURCE[0]}")/../../../tests/tmux/session.sh"
detach() {
  [ -n "$disk" ] && HALVIK_ROOT=$root "$hdiutil" detach "$disk" >/dev/null && disk=""
  [ -z "$disk" ]
}
cleanup() { tmux_kill_server; detach; rm -rf "$work"; }
key() { tm send-keys -t "$session" "$@"; }
ended() {  # Alt-Q, and the block editor's shell line says it ended well
  key M-q
  wait_for 'ENDED 0'
}
trap cleanup EXIT
mkdir -p "$root"
"$install" "$build" "$root" >/dev/null || { echo "FAILED: the install step"; exit 1; }
editor="$root/Applications/Halvik Utilities/blockeditor/blockeditor"
[ -x "$editor" ] || { echo "FAILED: the install step left no block editor"; exit 1; }
HALVIK_ROOT=$root "$makedisk" "$image" >/dev/null || { echo "FAILED: the sample disk"; exit 1; }
attached=$(HALVIK_ROOT=$root "$hdiutil" attach "$image") || { echo "FAILED: attaching the sample disk"; exit 1; }
disk=$(echo "$attached" | awk -F'\t' 'NR == 1 {sub("/dev/", "", $1); print $1}')
echo "$attached" | grep -q '/Volumes/Sample HFS+$' || { echo "FAILED: the HFS Plus volume is not mounted"; exit 1; }

# The sector where the HFS Plus volume starts: the map's first Apple_HFS
# partition, as sleuthkit's mmls reads it.
hfsplus_start() {
  local start
  start=$(mmls -t mac "$image" 2>/dev/null | awk '$0 ~ /Apple_HFS/ { print $3; exit }')
  echo "$((10#${start:-64}))"
}
