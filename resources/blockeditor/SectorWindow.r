# The sector editor window (129) and the device picker (128), laid on the
# 8 x 16 grid, with their menus and texts: the history menu (133), the
# picker's mode and partition popups (134, 135), the leave-a-changed-block
# alerts (3203, 3214, 3215). The captions and titles (STR# 260) are in Texts.r.

resource 'WIND' 129 { bounds { 32, 8, 352, 632 } procID 0 visible false goAway true refCon 0 title "Sector" }

# Seven rows above the page, in 78 columns. A framed field's frame and
# focus ring take the rows above and below it, so the fields stand two rows
# apart and nothing else lies in those rows across them: the sector with
# its total beside the number base; the block's owner; the block and the
# node with their totals; the structure at the sector; the history and node
# buttons; their help lines, shown while the pointer rests on one, over the
# count of blocks queued for writing.
resource 'PPob' 129 "Sector editor" {
    object 'QXEw' base 'wind' { windID 129 attributes 0x07000000 }
    begin
        object 'WMnu' { message -2 extra { int8 1 } }  # listed in the Window menu
        object 'capt' { width 56 height 16 left 8 top 0 text "Sector" }
        object 'tabg' { }
        begin
        object 'D64s' base 'edit' { paneID 1004 width 160 height 16 left 72 top 0 maxChars 20 attributes 0x80
                                    keyFilter 1 extra { int32 0 ostype 'SECd' int8 0 } }
        object 'capt' { width 24 height 16 left 240 top 0 text "of" }
        object 'D64c' base 'stxt' { paneID 1006 width 168 height 16 left 272 top 0 text "0" extra { int8 0 } }
        object 'stxt' { paneID 1014 width 600 height 16 left 8 top 64 }
        object 'rgpv' { paneID 1019 width 104 height 32 left 512 top 0 initialRadio 1050 }
        begin
            object 'rdbt' { paneID 1050 width 104 height 16 left 0 top 0 maxValue 1 valueMessage 0x5F444543
                            title "Decimal" }
            object 'rdbt' { paneID 1051 width 104 height 16 left 0 top 16 maxValue 1 valueMessage 0x5F484558
                            title "Hex" }
        end
        object 'capt' { width 56 height 16 left 8 top 32 text "Block" }
        object 'D64s' base 'edit' { paneID 1009 width 160 height 16 left 72 top 32 maxChars 20 attributes 0x80
                                    keyFilter 1 extra { int32 0 ostype 'ALCd' int8 0 } }
        object 'D64s' base 'edit' { paneID 1012 width 88 height 16 left 416 top 32 maxChars 10 attributes 0x80
                                    keyFilter 1 extra { int32 0 ostype 'NODd' int8 0 } }
        end
        object 'capt' { width 24 height 16 left 240 top 32 text "of" }
        object 'D64c' base 'stxt' { paneID 1010 width 88 height 16 left 272 top 32 text "0" extra { int8 0 } }
        object 'stxt' { paneID 1011 width 120 height 16 left 248 top 16 }
        object 'capt' { width 40 height 16 left 368 top 32 text "Node" }
        object 'capt' { width 24 height 16 left 512 top 32 text "of" }
        object 'D64c' base 'stxt' { paneID 1013 width 72 height 16 left 536 top 32 text "0" extra { int8 0 } }
        object 'Dbbb' base 'bbut' { paneID 'BACK' width 32 height 16 left 8 top 80 valueMessage 0x4241434B title "<" }
        object 'Dcpm' base 'popb' { paneID 'HIST' width 144 height 16 left 48 top 80 valueMessage 0x48495354 menuID 133 }
        object 'Dbbb' base 'bbut' { paneID 'FRWD' width 32 height 16 left 200 top 80 valueMessage 0x46525744 title ">" }
        object 'Dbbb' base 'bbut' { paneID 'btBK' width 40 height 16 left 240 top 80 valueMessage 0x6274424B title "Prev" }
        object 'Dbbb' base 'bbut' { paneID 'btUP' width 40 height 16 left 288 top 80 valueMessage 0x62745550 title "Up" }
        object 'Dbbb' base 'bbut' { paneID 'btFW' width 40 height 16 left 336 top 80 valueMessage 0x62744657 title "Next" }
        object 'Dbbb' base 'bbut' { paneID 'btDN' width 40 height 16 left 384 top 80 valueMessage 0x6274444E title "Down" }
        # The writes queued, under the help lines (shown only while they say
        # something).
        object 'capt' { paneID 'QCAP' width 600 height 16 left 8 top 96 text "" }
        object 'capt' { paneID 'HCAP' width 296 height 16 left 8 top 96 text "" visible false }
        object 'capt' { paneID 'TCAP' width 296 height 16 left 312 top 96 text "" visible false }
        object 'QXts' base 'sclv' { paneID 1001 width 624 height 208 left 0 top 112 bindLeft true bindTop true
                                    bindRight true bindBottom true horizLeftIndent 0
                                    horizRightIndent 16 vertTopIndent 0 vertBottomIndent 16 barThickness 16
                                    scrollingView 1002 extra { int16 1 int16 1 int16 1 int16 1 } }
        begin
            object 'QXtv' base 'view' { paneID 1002 width 608 height 192 left 0 top 0 bindLeft true bindTop true
                                        bindRight true bindBottom true }
            begin
                object 'view' { paneID 'Pane' width 608 height 192 left 0 top 0 bindLeft true bindTop true
                                bindRight true bindBottom true }
            end
        end
    end
}

# The locations the window left, newest first (filled by the window).
resource 'MENU' 133 {
    title "History"
}

# Menu item texts: 1-4 the volume header and alternate header commands,
# 5-6 the display-mode command (decimal shown, hex shown).
resource 'STR#' 257 "Header items" {
    "Master Directory Block"
    "Volume Header"
    "Alternate Master Directory Block"
    "Alternate Volume Header"
    "Show Numbers in Hex"
    "Show Numbers in Decimal"
}

# The leave alerts' words.
# 1-2 the kind of block changed; 3-6 the queue's count and its pronoun.
resource 'STR#' 271 "Block words" {
    "block"
    "node"
    "block is"
    "blocks are"
    "it"
    "them"
}

# The Undo item: 1 a changed block, 2 none.
resource 'STR#' 275 "Revert items" {
    "Revert Block"
    "Can't Revert"
}

# The fixed-size item: 1 when off, 2 when on.
resource 'STR#' 276 "Fixed size items" {
    "Fixed Size..."
    "Size by Template"
}

# 1 the Go To item, 2 the same disabled, 3-4 the unmount command.
resource 'STR#' 277 "Go and mount items" {
    "Go To..."
    "Go To"
    "Unmount Volume"
    "Mount Volume"
}

# 1 the name of a volume or device without one.
resource 'STR#' 281 "No name" {
    "Untitled"
}

# Where a picker row lies: 1 a volume (^0 its node, ^1 the disk's size,
# ^2 the drive or image file), 2 a device, 3 a disk not known.
resource 'STR#' 290 "Row places" {
    "^0 on a ^1 ^2"
    "^0, ^2"
    "disk not known"
}

# The partition popup: 1 the whole device, 2 a separator, 3 a partition
# (^0 its number, ^1 its name in the map, ^2 its size).
resource 'STR#' 270 "Partition items" {
    "Whole Device"
    "-"
    "Partition ^0: ^1, ^2"
}

# The history controls' help: 1 Back, 2 Forward (a block number follows),
# 3 the menu.
resource 'STR#' 265 "History captions" {
    "Back to sector "
    "Forward to sector "
    "Recently shown sectors"
}

# The node buttons' help: 1 up, 2 down, 3 back, 4 forward.
resource 'STR#' 266 "Node captions" {
    "The parent index node"
    "The child node"
    "The previous node of this level"
    "The next node of this level"
}

# Leaving a changed block. ^0 the block number, ^1 the word (3214); ^1
# the number (3203). Item 2 (stay) is the default and Escape stays too:
# only a deliberate choice leaves the changes behind.
resource 'ALRT' 3214 { bounds { 0, 0, 128, 464 } items 3214 stages 0xDDDD position 0x300A }
resource 'DITL' 3214 {
    button { bounds { 96, 16, 112, 136 } text "Don't Write" }
    button { bounds { 96, 248, 112, 344 } text "Stay" }
    button { bounds { 96, 360, 112, 448 } text "Write" }
    staticText disabled { bounds { 16, 64, 80, 448 } text "The ^1 ^0 was changed. Write the changes before moving to another ^1?" }
}

resource 'ALRT' 3203 { bounds { 0, 0, 128, 464 } items 3203 stages 0xDDDD position 0x300A }
resource 'DITL' 3203 {
    button { bounds { 96, 16, 112, 136 } text "Don't Write" }
    button { bounds { 96, 248, 112, 344 } text "Cancel" }
    button { bounds { 96, 360, 112, 448 } text "Write" }
    staticText disabled { bounds { 16, 64, 80, 448 } text "Block ^1 was changed. Write the changes before closing?" }
}

# Closing or quitting with blocks queued for writing: ^0 the count, ^1
# "block is" or "blocks are", ^2 "it" or "them". Cancel (item 2) is the
# default and Escape keeps the window and its queue too.
resource 'ALRT' 3215 { bounds { 0, 0, 128, 464 } items 3215 stages 0xDDDD position 0x300A }
resource 'DITL' 3215 {
    button { bounds { 96, 16, 112, 136 } text "Don't Write" }
    button { bounds { 96, 248, 112, 344 } text "Cancel" }
    button { bounds { 96, 360, 112, 448 } text "Write" }
    staticText disabled { bounds { 16, 64, 80, 448 } text "^0 ^1 queued and not yet written. Write ^2 to the disk before closing?" }
}

# The device picker.
resource 'WIND' 128 { bounds { 32, 16, 352, 624 } procID 5 visible false goAway false refCon 0
                      title "Open Sector Editor" }

resource 'PPob' 128 "Device picker" {
    object 'dlog' { windID 128 layer 0 attributes 0x80020000 defaultButton 1 cancelButton 2 }
    begin
        object 'popb' { paneID 1003 width 288 height 16 left 16 top 16 value 1 title "Show:" menuID 134
                        titleWidth 56 valueMessage 1003 }
        # The list in a tab group: Tab goes on from it to the controls and
        # back, each shown focused in turn.
        object 'tabg' { }
        begin
        object 'QXdl' base 'pane' { paneID 1000 width 560 height 160 left 24 top 48
            extra { int8 0 int8 1 int8 0 int8 1 int32 0x646C4443 int16 0 int16 0 int16 0
                    int8 1 int8 1 int16 0 int16 -1 int16 16 int16 544 int8 1 int8 0 } }
        end
        object 'popb' { paneID 1004 width 576 height 16 left 16 top 224 value 0 title "Open:" menuID 135
                        titleWidth 56 valueMessage 1004 visible false }
        object 'chbx' { paneID 3 width 576 height 16 left 16 top 256 maxValue 1 title "Open the HFS wrapper, not the HFS Plus volume inside" }
        object 'push' { paneID 2 width 80 height 16 left 416 top 288 valueMessage 901 title "Cancel" }
        object 'push' { paneID 1 width 80 height 16 left 512 top 288 valueMessage 900 title "Open" isDefault true }
    end
}

resource 'RidL' 128 { 1, 2, 3, 1003, 1004 }

resource 'MENU' 134 {
    title "Show"
    item "Volumes" { }
    item "Devices" { }
}

resource 'MENU' 135 {
    title "Open"
}

# The progress of Copy Blocks to File and Paste Fork: caption, bar, and
# Stop, which Escape presses too.
resource 'WIND' 142 { bounds { 112, 160, 240, 600 } procID 5 visible false goAway false refCon 0
                      title "Progress" }

resource 'PPob' 142 "Copy and paste progress" {
    object 'dlog' { windID 142 layer 0 attributes 0x80000000 defaultButton 0 cancelButton 4201 }
    begin
        object 'capt' { paneID 4200 width 408 height 16 left 16 top 16 text "" }
        object 'pbar' { paneID 4202 width 408 height 16 left 16 top 48 maxValue 100 }
        object 'push' { paneID 4201 width 80 height 16 left 344 top 96 valueMessage 4221 title "Stop" }
    end
}
