#!/usr/bin/env bash
# What each program of the suite answers at its front door: one table per
# program over the arguments a new user tries (none, --help, --version, an
# unknown option, a missing path, a folder, /dev/null, an empty file, a host
# file outside the suite's volumes), run as nobody, without a terminal and,
# in tmux, on a 20 x 5 terminal and with a path the program cannot use.
# Each row gives the exit status and a pattern for the first line of the
# message (standard output, then standard error); the windowed programs'
# refusals are said again on standard error after the screen is restored,
# as their last line.
#
#   front-door.sh <install-suite.sh> <build folder>
# The tmux rows are skipped without tmux; the nobody rows when not root.
set -u
export LC_ALL=C.UTF-8
install=$1
build=$(cd "$2" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/front-door.XXXXXX")
root="$work/root"
failures=0
sock="front-door-$$"
session=t
tm() { tmux -L "$sock" "$@"; }
cleanup() {
  command -v tmux >/dev/null && tmux_kill_server
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$root"
chmod 0755 "$work" "$root"
"$install" "$build" "$root" >/dev/null || { echo "FAILED: the install step"; exit 1; }
apps="$root/Applications/Halvik Utilities"

# The inputs of the rows.
missing="$work/no/such.img"
folder="$work/folder"
empty="$work/empty.img"
host="$work/host.img"  # random bytes on the host's file system
mkdir -p "$folder"
: > "$empty"
head -c 65536 /dev/urandom > "$host"
chmod 0755 "$folder"
chmod 0644 "$empty" "$host"
answers="$work/answers"
echo quit > "$answers"
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then as_nobody=1; else as_nobody=0; fi

# row <program> <case> <status> <pattern> [first|last] -- <command...>
# Runs the command without a terminal under the private root and checks
# its exit status and the first (or last) line of its output.
row() {
  local program=$1 name=$2 want=$3 pattern=$4 which=first out status line
  shift 4
  if [ "$1" = last ]; then which=last; shift; fi
  [ "$1" = -- ] && shift
  out=$(cd "$work" && HALVIK_ROOT=$root timeout 60 "$@" 2>"$work/err" </dev/null)
  status=$?
  out=$(printf '%s\n' "$out"; cat "$work/err")
  out=$(printf '%s\n' "$out" | sed '/^$/d')
  if [ "$which" = first ]; then line=$(printf '%s\n' "$out" | head -1); else line=$(printf '%s\n' "$out" | tail -1); fi
  if [ "$status" = "$want" ] && [[ $line =~ $pattern ]]; then
    echo "ok: $program: $name"
  else
    echo "FAILED: $program: $name: status $status (wanted $want), $which line: $line"
    printf '%s\n' "$out" | head -5 | sed 's/^/  | /'
    failures=$((failures + 1))
  fi
}
nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
# The rows shared by every program: --help, --version, an unknown option.
common_rows() {
  local program=$1 path=$2 version=$3
  row "$program" --help 0 '^[Uu]sage:' -- "$path" --help
  row "$program" --version 0 "^$program version $version\$" -- "$path" --version
  row "$program" 'an unknown option' 64 "^$program: unknown option --frobnicate\$" -- "$path" --frobnicate
}

# --- hdiutil
p="$build/tools/hdiutil/hdiutil"
common_rows hdiutil "$p" 1.0
row hdiutil 'no argument' 64 '^usage: hdiutil attach' -- "$p"
row hdiutil 'a missing path' 1 "^hdiutil: attach failed - $missing: No such file or directory\$" -- "$p" attach "$missing"
row hdiutil 'a folder' 1 "^hdiutil: attach failed - $folder: it is a folder, not a disk image\$" -- "$p" attach "$folder"
row hdiutil /dev/null 1 '^hdiutil: attach failed - /dev/null: it is not a regular file' -- "$p" attach /dev/null
row hdiutil 'an empty file' 1 "^hdiutil: attach failed - $empty: it is empty\$" -- "$p" attach "$empty"
row hdiutil 'a file of random bytes' 0 '^hdiutil: /dev/disk[0-9]+: no partition map and no HFS volume; attached as a blank disk$' \
  last -- "$p" attach -nomount "$host"
sparse="$work/sparse.img"
truncate -s 1T "$sparse" && chmod 0644 "$sparse" &&
  row hdiutil 'a sparse file of 1 TiB' 0 '^hdiutil: /dev/disk[0-9]+: no partition map and no HFS volume; attached as a blank disk$' \
    last -- "$p" attach -nomount "$sparse"
# A sample disk cut to 40 KiB: its map's first HFS entry is cut at the end.
cut="$work/cut.img"
HALVIK_ROOT=$root "$build/tools/sampledisk/make-sample-disk" -size 8 -hfs 2 "$cut" >/dev/null && truncate -s 40K "$cut" &&
  row hdiutil 'a map cut to 40 KiB' 1 \
    '^hdiutil: mount failed - /dev/disk[0-9]+s[0-9]+ cannot be mounted: the volume .* is larger than its disk or partition' \
    last -- "$p" attach "$cut"
# Cut before its first HFS partition: the map's volumes lie past the end.
cut="$work/cut-map.img"
HALVIK_ROOT=$root "$build/tools/sampledisk/make-sample-disk" -size 8 -hfs 2 "$cut" >/dev/null && truncate -s 16K "$cut" &&
  row hdiutil 'a map cut before its volumes' 1 \
    '^hdiutil: /dev/disk[0-9]+: its partition map lists 2 HFS volumes, past the end of the image' last -- "$p" attach "$cut"
if ((as_nobody)); then
  row hdiutil nobody 1 '^hdiutil: attach failed - the table of attached disks in .*: Permission denied \(this user may not write it' \
    -- "${nobody[@]}" "$p" attach -nomount "$host"
fi
HALVIK_ROOT=$root "$p" info | awk -F'\t' '/^\/dev\/disk[0-9]+\t/ {print $1}' | while read -r d; do
  HALVIK_ROOT=$root "$p" detach "$d" >/dev/null
done
for size in abc 0 1000 131072 99999999999999999999; do
  row hdiutil "a block size of $size" 1 "^hdiutil: bad block size \"$size\": a multiple of 512, at most 65536\$" \
    -- "$p" attach -nomount -blocksize "$size" "$host"
done
row hdiutil 'a block size left out' 64 '^hdiutil: option -blocksize needs a value$' -- "$p" attach -nomount -blocksize
row hdiutil 'a name of no disk' 1 '^hdiutil: detach failed - /dev/nothing: No such file or directory$' -- "$p" detach /dev/nothing
row hdiutil 'a disk not attached' 1 '^hdiutil: detach failed - /dev/disk77: No such file or directory$' -- "$p" eject disk77s2

# --- newfs_hfs
p="$build/tools/newfs_hfs/newfs_hfs"
common_rows newfs_hfs "$p" 1.0
row newfs_hfs 'no argument' 64 '^usage: newfs_hfs' -- "$p"
row newfs_hfs 'a size left out' 64 '^newfs_hfs: option -s needs a value$' -- "$p" -s
row newfs_hfs 'letters after -h' 64 '^newfs_hfs: unknown option -hx$' -- "$p" -hx "$missing"
row newfs_hfs 'a missing path' 1 "^newfs_hfs: $missing: No such file or directory\$" -- "$p" "$missing"
if ((as_nobody)); then
  row newfs_hfs nobody 1 "^newfs_hfs: $host: Permission denied\$" -- "${nobody[@]}" "$p" "$host"
fi

# --- treecheck
p="$build/tools/treecheck/treecheck"
common_rows treecheck "$p" 1.0
row treecheck 'no argument' 64 '^usage: treecheck' -- "$p"
row treecheck 'a missing path' 2 "^treecheck: $missing: No such file or directory\$" -- "$p" "$missing"
row treecheck 'an empty file' 2 "no HFS or HFS Plus volume\$" -- "$p" "$empty"
row treecheck 'a file of random bytes' 2 "no HFS or HFS Plus volume\$" -- "$p" "$host"
row treecheck 'a folder' 2 "^treecheck: $folder: it is a folder, not a volume or disk image\$" -- "$p" "$folder"
fifo="$work/fifo"
mkfifo "$fifo" &&
  row treecheck 'a FIFO' 2 "^treecheck: $fifo: it is a device or other special file, not a volume or disk image\$" -- \
    "$p" "$fifo"

# --- make-sample-disk
p="$build/tools/sampledisk/make-sample-disk"
common_rows make-sample-disk "$p" 1.0
row make-sample-disk 'no argument' 64 '^usage: make-sample-disk' -- "$p"
row make-sample-disk 'a size left out' 64 '^make-sample-disk: option -size needs a value$' -- "$p" -size
for value in 0 abc 1x -5 1048577; do
  row make-sample-disk "a size of $value" 64 "^make-sample-disk: bad -size \"$value\": a whole number of megabytes, 1 to 1048576\$" \
    -- "$p" -hfs 8 -size "$value" "$missing"
done
row make-sample-disk 'letters of x' 64 '^make-sample-disk: bad -letters "x": a whole number, 1 to 10000$' -- "$p" -letters x "$missing"
row make-sample-disk /dev/null 1 '^make-sample-disk: cannot create /dev/null: it is a device or other special file' -- \
  "$p" /dev/null
row make-sample-disk 'a missing folder' 1 "^make-sample-disk: cannot create $missing: No such file or directory" -- \
  "$p" "$missing"
row make-sample-disk 'a folder' 1 "^make-sample-disk: cannot create $folder: it is a folder, not a disk image file" -- \
  "$p" "$folder"

# --- halvik-ae
p="$build/tools/halvik-ae/halvik-ae"
common_rows halvik-ae "$p" 1.0
row halvik-ae 'no argument' 64 '^halvik-ae: ' -- "$p"

# --- Snapwarden (installed: its checks before the volumes pass as root)
p="$root/Library/Application Support/Halvik Solutions Support/Halvik Utilities/Snapwarden"
common_rows Snapwarden "$p" 1.0
if [ "$(id -u)" = 0 ]; then
  row Snapwarden 'a missing path' 2 "^Snapwarden: $missing: no such file or folder\$" -- "$p" "$missing"
fi
if ((as_nobody)); then
  row Snapwarden nobody 4 '^Snapwarden: Operation not permitted: only root may run it.*sudo$' -- "${nobody[@]}" "$p"
fi

# --- the log-in check (without a terminal it waits for log-ins: not a row)
compat="$build/compatcheck/QELCompatibilityCheck"
p=$compat
common_rows QELCompatibilityCheck "$p" 1.0
row QELCompatibilityCheck 'an argument' 64 "^QELCompatibilityCheck: it takes no argument: $host\$" -- "$p" "$host"

# --- the windowed programs: without a terminal each says so; with a file
# of answers (the road that runs without one) the paths are checked.
windowed_rows() {
  local program=$1 rule=$2 p="$apps/$1/$1"
  common_rows "$program" "$p" "$3"
  row "$program" 'no tty' 1 "^$program: needs a terminal of at least 40 x 12" -- "$p"
  row "$program" 'a missing path' 1 "^$program: $missing: no such file or folder\$" last -- \
    env HALVIK_ANSWERS="$answers" "$p" "$missing"
  row "$program" /dev/null 1 "^$program: /dev/null: it is a device or other special file, not a file\$" last -- \
    env HALVIK_ANSWERS="$answers" "$p" /dev/null
  if [ "$rule" = suite ]; then
    row "$program" 'a folder' 1 "^$program: $folder: it is not on an HFS or HFS Plus volume of the suite" last -- \
      env HALVIK_ANSWERS="$answers" "$p" "$folder"
    row "$program" 'an empty file' 1 "^$program: $empty: it is not on an HFS or HFS Plus volume of the suite" last -- \
      env HALVIK_ANSWERS="$answers" "$p" "$empty"
    row "$program" 'a host file' 1 "^$program: $host: it is not on an HFS or HFS Plus volume of the suite" last -- \
      env HALVIK_ANSWERS="$answers" "$p" "$host"
  else
    # Paths it opens: the answers' quit ends the program.
    row "$program" 'a folder' 0 '^answers: quit$' last -- env HALVIK_ANSWERS="$answers" "$p" "$folder"
    row "$program" 'an empty file' 0 '^answers: quit$' last -- env HALVIK_ANSWERS="$answers" "$p" "$empty"
    row "$program" 'a host file' 0 '^answers: quit$' last -- env HALVIK_ANSWERS="$answers" "$p" "$host"
  fi
}
windowed_rows blockeditor any 1.0
windowed_rows wipe suite 1.0
windowed_rows Morrowby suite 4.0
if ((as_nobody)); then
  # nobody's home does not exist: the wipe program cannot make its
  # preferences there and does not run without them.
  row wipe nobody 1 '^wipe: its preferences file .*/Halvik Secure Wipe Prefs cannot be opened or made: the folder .* does not exist and could not be made$' \
    last -- "${nobody[@]}" env HALVIK_ANSWERS="$answers" "$apps/wipe/wipe"
  row blockeditor nobody 1 '^blockeditor: you do not have the right to use the block editor.*policy' last -- \
    "${nobody[@]}" env HALVIK_ANSWERS="$answers" "$apps/blockeditor/blockeditor"
fi

# --- in a terminal: a 20 x 5 one is too small; a path the program cannot
# use is shown in an alert, and said again once the screen is restored.
if command -v tmux >/dev/null; then
  # shellcheck source=/dev/null
  . "$(dirname "$0")/../../../tests/tmux/session.sh"
  # in_tmux <columns> <rows> <command line>: the command in a new session.
  in_tmux() {
    end_tmux_server || return 1
    walk_session "$1" "$2" "PS1='$ ' bash --norc --noprofile"
    wait_for '^\$' || return 1
    tm send-keys -t "$session" "clear; HALVIK_ROOT='$root' $3; echo \"ENDED \$?\"" Enter
  }
  small() {  # small <program> <path>: one line and status 1 on a 20 x 5 terminal
    in_tmux 20 5 "'$2'" && wait_for 'ENDED 1' &&
      tm capture-pane -p -J -S -50 -t "$session" | tr -d '\n' | grep -q "$1: the terminal is 20 x 5; it needs at least 40 x 12"
  }
  for program in blockeditor wipe Morrowby; do
    check "$program: a 20 x 5 terminal" small "$program" "$apps/$program/$program"
  done
  check "QELCompatibilityCheck: a 20 x 5 terminal" small QELCompatibilityCheck "$compat"
  refused() {  # refused <program>: the alert on the screen, then the line after it
    in_tmux 80 24 "'$apps/$1/$1' '$missing'" && wait_for 'such file or folder' &&
      tm send-keys -t "$session" Enter && wait_for 'ENDED 1' &&
      screen_matches "^$1: $missing: no such file or folder\$"
  }
  for program in blockeditor wipe Morrowby; do
    check "$program: a missing path in a terminal" refused "$program"
  done
else
  echo "no tmux: the terminal rows skipped"
fi

((failures == 0)) || { echo "$failures failed"; exit 1; }
echo "all passed"
