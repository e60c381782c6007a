#!/usr/bin/env bash
# The device dialog as root, on a private platform root whose /sys/block
# shows one removable USB drive: its device node is a loop device of an
# image holding an Apple partition map and two volumes. The dialog lists
# the drive with its volumes' names and no attached disk image; Wipe, the
# confirmation naming the drive, the progress window; afterwards every byte
# of the drive is the pass's zero, and the attached image keeps its file.
# Eject then takes the drive out of the list.
#
#   wipe-device-tmux.sh <install-suite.sh> <build folder>
# Exits 77 (skipped) without tmux, as an ordinary user (only root enters a
# drive in the disk table) or without loop devices.
[ "$(id -u)" = 0 ] || { echo "not root: skipped"; exit 77; }
command -v losetup >/dev/null || { echo "no losetup: skipped"; exit 77; }
# shellcheck source=/dev/null
. "$(dirname "$0")/wipe-tmux-setup.sh" wipe-device "$1" "$2"
loop=""
walk_on_exit '[ -z "$loop" ] || losetup -d "$loop"'
prepare_root
attach_sample 64
HALVIK_ROOT=$root "$fill" "$volume" file k 20000 "MARKER-KEPT-" || { echo "FAILED: filling the volume"; exit 1; }

# The drive: sdz, 16 MB, on a USB bus; its node under the root is the loop
# device's, its device number in the tree the loop device's.
HALVIK_ROOT=$root "$makedisk" -size 16 -hfs 4 "$work/stick.img" >/dev/null || { echo "FAILED: the drive's image"; exit 1; }
loop=$(losetup -f --show "$work/stick.img" 2>/dev/null) || { loop=""; echo "no loop device: skipped"; exit 77; }
stick="$root/dev/sdz"
usb="/devices/pci0000:00/0000:00:14.0/usb2/2-1"
scsi="$usb/2-1:1.0/host6/target6:0:0/6:0:0:0"
mkdir -p "$root/dev" "$root/sys/block/sdz/queue" "$root/sys$scsi"
cp -a "$loop" "$stick"
sectors=$(($(stat -c %s "$work/stick.img") / 512))
printf '%s\n' "$sectors" > "$root/sys/block/sdz/size"
printf '%d:%d\n' "0x$(stat -c %t "$loop")" "0x$(stat -c %T "$loop")" > "$root/sys/block/sdz/dev"
printf '1\n' > "$root/sys/block/sdz/removable"
printf '0\n' > "$root/sys/block/sdz/ro"
printf '512\n' > "$root/sys/block/sdz/queue/logical_block_size"
ln -s "../..$scsi" "$root/sys/block/sdz/device"
printf 'Maker\n' > "$root/sys$scsi/vendor"
printf 'Stick\n' > "$root/sys$scsi/model"
printf '1.00\n' > "$root/sys$scsi/rev"
printf '2\n' > "$root/sys$usb/busnum"
printf '5\n' > "$root/sys$usb/devnum"
printf 'Maker Inc\n' > "$root/sys$usb/manufacturer"

changed_from() {  # changed_from <screen>: up to three seconds for the screen to differ
  local j
  for j in {1..30}; do
    [ "$(styled)" != "$1" ] && return 0
    sleep 0.1
  done
  return 1
}
select_drive() {  # Down onto the drive's row (Tab round to the list first)
  local i previous
  for i in {1..8}; do
    selected ' *USB' && return 0
    previous=$(styled)
    tm send-keys -t "$session" Down
    changed_from "$previous" && continue
    previous=$(styled)
    tm send-keys -t "$session" Tab
    changed_from "$previous" || return 1
  done
  return 1
}
zeros() { cmp -s -n "$((sectors * 512))" "$stick" /dev/zero; }

# press_button <key> <title>: the drive selected, then by keys alone: Tab
# or Shift-Tab takes the focus from the list to the button, whose title
# then shows in reverse video, and Space presses it.
press_button() {
  select_drive || { echo "  could not select the drive"; return 1; }
  shown_selected "$2" && { echo "  $2 shows focus before $1"; return 1; }
  tm send-keys -t "$session" "$1"
  wait_until shown_selected "$2" || { echo "  $1 shows no focus on $2"; return 1; }
  tm send-keys -t "$session" Space
}
dialog_up() {
  tm send-keys -t "$session" M-d
  wait_for 'Choose the drive to wipe or eject' || { echo "  no device dialog"; return 1; }
}

listed() {
  dialog_up || return 1
  wait_for 'USB.*Sample HFS\+,Sample HFS' || { echo "  the drive is not listed with its volumes"; return 1; }
  # The attached image is no drive: its volumes show once, on the drive's row.
  [ "$(screen | grep -c 'Sample HFS')" = 1 ] || { echo "  another row shows the volumes"; return 1; }
}
wiped() {
  # Shift-Tab goes round from the list to Wipe, the last button.
  press_button BTab 'Wipe\.\.\.' || return 1
  wait_for 'Wipe the whole drive .*USB' || { echo "  no confirmation naming the drive"; return 1; }
  zeros && { echo "  wiped before the confirmation"; return 1; }
  tm send-keys -t "$session" Enter
  wait_gone 'Wipe the whole drive' && main_shown || return 1
  zeros || { echo "  bytes other than zero are left on the drive"; return 1; }
  [ "$(markers MARKER-KEPT-)" != 0 ] || { echo "  the attached image lost its file"; return 1; }
}
# The wiped drive ejected: the row goes, the disk table under the root
# keeps no disk of the drive's node, and nothing was written to it.
ejected() {
  dialog_up && press_button Tab 'Eject' || return 1
  wait_gone 'USB' || { echo "  the drive is still listed"; return 1; }
  screen | grep -q 'Choose the drive to wipe or eject' || { echo "  the dialog closed"; return 1; }
  ! grep -qF -- "$stick" "$root/var/run/vek-platform/disks" || { echo "  the drive is still a disk"; return 1; }
  zeros || { echo "  the eject wrote to the drive"; return 1; }
  tm send-keys -t "$session" Escape
  wait_gone 'Choose the drive to wipe or eject' && main_shown
}

check "the program starts" started
check "Alt-D lists the private tree's USB drive with its volumes, no disk image" listed
check "Shift-Tab to Wipe, Space, the confirmation, Return: every byte of the drive is zero; the attached image keeps its file" wiped
check "Tab to Eject, Space: the wiped drive leaves the list and the disk table, its bytes untouched" ejected
check "Alt-Q quits" quit
finish
