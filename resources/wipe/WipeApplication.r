# The secure wipe program's menu bar, Apple events, start-up texts and
# version.

resource 'MBAR' 128 { 128, 129, 130 }

resource 'MENU' 128 {
    title "File"
    item "About Halvik Secure Wipe..." { command 1 }
    item "-" { enabled false }
    item "Secure Wipes" { key "S" command 2011 }
    item "Wipe Pattern..." { key "P" command 2012 }
    item "-" { enabled false }
    item "Wipe Item..." { key "I" command 2001 }
    item "Wipe Free Space..." { key "F" command 2002 }
    item "Wipe Volume..." { key "E" command 2003 }
    item "Wipe Device..." { key "D" command 2004 }
    item "-" { enabled false }
    item "Quit" { key "Q" command 10 }
}

resource 'MENU' 129 {
    title "Edit"
    item "Undo" { key "Z" command 11 }
    item "-" { enabled false }
    item "Cut" { key "X" command 12 }
    item "Copy" { key "C" command 13 }
    item "Paste" { key "V" command 14 }
    item "Clear" { command 15 }
    item "Select All" { key "A" command 16 }
}

# The Help item's text is set from 'STR#' 280 when the menu bar is made.
resource 'MENU' 130 {
    title "Help"
    item "Help" { command 0x61686C70 }  # 'ahlp'
}

# Texts of menu items the program sets: 1 the Help item.
resource 'STR#' 280 "Menu texts" {
    "Halvik Secure Wipe Help"
}

# The wipe events of class 'RWyb' (wipe, free-space wipe, cancel, wait),
# the launcher's hand-over, and the required events.
resource 'aedt' 130 "secure wipe" {
    'aevt' 'oapp' 1001
    'aevt' 'odoc' 1002
    'aevt' 'quit' 1004
    'RWyb' 'WipA' 10001
    'RWyb' 'WipF' 10002
    'RWyb' 'STOP' 10003
    'RWyb' 'Wait' 10004
    'RWae' 'RWlm' 10005
}

# The start-up failure alert: 1 the button, 2 the message.
resource 'STR#' 172 "Start-up failure" {
    "Quit"
    "Halvik Secure Wipe could not set itself up (its menus, its scripting support or its preferences) and must quit."
}

# The question a quit asks while wipes wait to run: 1 the message, 2 the
# button that quits, 3 the one that stays.
resource 'STR#' 173 "Quit question" {
    "Wipes you asked for have not run yet. If you quit now, they will not run and nothing more is wiped."
    "Quit"
    "Don't Quit"
}

# The missing-components alert: message, explanation, button.
resource 'STR#' 19500 "Missing components" {
    "Halvik Secure Wipe cannot start because parts of the Halvik Utilities are missing or damaged."
    "Install the Halvik Utilities again, then open Halvik Secure Wipe."
    "Quit"
}

# Progress window titles: 1 a file, 2 a volume's free space, 3 a volume,
# 4 a device.
resource 'STR#' 130 "Progress captions" {
    "Wiping File"
    "Wiping Free Space"
    "Wiping Volume"
    "Wiping Device"
}

# The progress window's line beside the bar: 1 the pass, 2 the bytes
# written, 3 the share done. What the main window says of a wipe that was
# stopped: 4 with its pass (the item, the pass, the passes, the bytes, the
# share), 5 without one (the item, the bytes, the share).
resource 'STR#' 131 "Progress texts" {
    "Pass ^0 of ^1"
    "^0 written"
    "^0% done"
    "Stopped: the wipe of \xD2^0\xD3 ended in pass ^1 of ^2, after ^3 were written (^4% of the wipe)."
    "Stopped: the wipe of \xD2^0\xD3 ended after ^1 were written (^2% of the wipe)."
}

# How volumes of one name are told apart: 1 where a volume lies (its node,
# its disk's size, the drive or image), 2 a volume with its size and place
# (name, size, node, disk size, drive), 3 a volume without a known place
# (name, size), 4 and 5 what else of its disk is listed, 6 a volume whose
# disk is not known (a row's place), 7 what the chooser's list says when it
# lists no volume.
resource 'STR#' 132 "Volume texts" {
    "^0 on a ^1 ^2"
    "\xD2^0\xD3 (^1; ^2 on a ^3 ^4)"
    "\xD2^0\xD3 (^1)"
    "Also on that disk: ^0."
    "Nothing else of that disk is mounted."
    "disk not known"
    "No HFS or HFS Plus volume is mounted."
}

# A whole-volume wipe whose program ended before it did: 1 the offer to
# finish it (%0 the partition, %1 its passes), 2 the button that finishes,
# 3 the one that leaves it, 4 and 5 the passes, 6 a finish that wrote
# nothing (%0 the partition, %1 why).
resource 'STR#' 133 "Unfinished wipes" {
    "The wipe of %0 (%1) was cut off before its end: the partition may still hold old data, and it holds no volume. Finish the wipe now?"
    "Finish"
    "Not Now"
    "one pass of zeros"
    "three secure passes"
    "The wipe of %0 was not finished and nothing was written: %1."
}

# Device names: 1 before a SCSI device's name, 2 before an ATA device's.
resource 'STR#' 129 "Device names" {
    "SCSI "
    "ATA "
}

resource 'vers' 1 {
    version 1.0
    stage final 0
    short "1.0"
    long "1.0, Halvik Secure Wipe"
}
