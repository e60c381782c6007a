# The recovery program's own resources: its menus, Apple events, version,
# preferences defaults, the main window's disk page (1000), the
# preferences window (137), the "volume not usable" dialog (2014), the
# disk table's texts and icon, and the missing-components alert.

resource 'MBAR' 128 { 128, 129 }

resource 'MENU' 128 {
    title "File"
    item "About Morrowby..." { command 1 }
    item "-" { enabled false }
    item "Disk List" { key "L" command 3 }
    item "Close Window" { key "W" command 4 }
    item "-" { enabled false }
    item "Get Info" { key "I" command 0x496E666F }   # 'Info'
    item "Eject" { key "E" command 0x456A6563 }      # 'Ejec'
    item "-" { enabled false }
    item "Scan Catalog" { key "R" command 0x52656343 }      # 'RecC'
    item "Scan Whole Volume" { command 0x52656346 }         # 'RecF'
    item "Search Snapshot Files" { command 0x5265636F }     # 'Reco'
    item "Stop and Keep Results" { command 0x53746F70 }     # 'Stop'
    item "-" { enabled false }
    item "Preferences..." { key "," command 27 }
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
}

# 1: the Help menu's item.
resource 'STR#' 400 "Menu texts" {
    "Morrowby Help"
}

resource 'aedt' 129 "recovery" {
    'aevt' 'oapp' 1001
    'aevt' 'odoc' 1002
    'aevt' 'quit' 1004
    'aevt' 'clos' 2002
}

resource 'vers' 1 {
    version 4.0
    stage final 0
    short "4.0"
    long "4.0, Morrowby"
}

# The defaults until the program saves its own: version 400, stop at a
# node's declared record count, show the overlay over a preview.
data 'pref' 0 "Recovery defaults" {
    int16 400
    hex "00 01"
}

resource 'STR#' 19500 "Missing components" {
    "Morrowby cannot start because parts of the Halvik Utilities are missing or damaged."
    "Install the Halvik Utilities again, then open Morrowby."
    "Quit"
}

# Disk states 1-11 (2-4 are not used).
resource 'STR#' 1001 "Disk states" {
    "Ready"
    ""
    ""
    ""
    "Snapshot files found"
    "Restored"
    "Restore failed"
    "No snapshot files"
    "Startup disk"
    "Holds Morrowby"
    "Locked"
}

# 1: the name of a volume without one.
resource 'STR#' 1002 "Disk names" {
    "Untitled"
}

# A row's second line, which tells volumes of one name apart: 1 the line
# (^0 the volume's size, ^1 where it lies, ^2 whether it is mounted), 2
# where a volume lies (^0 its node, ^1 its disk's size, ^2 the drive or
# image), 3 a volume whose disk is not known, 4 and 5 mounted or not.
resource 'STR#' 1008 "Disk places" {
    "^0, ^1, ^2"
    "^0 on a ^1 ^2"
    "disk not known"
    "mounted"
    "not mounted"
}

# The remount window's texts: 1 mounting, 2 unmounting.
resource 'STR#' 1006 "Remount" {
    "Mounting the volume again..."
    "Unmounting the volume..."
}

# The disk table's rows.
resource 'Txtr' 130 "disk rows" {
    size 12
    style 0
    justification 0
    mode 1
    color { 0x0000, 0x0000, 0x0000 }
    fontNumber 0
    fontName ""
}

resource 'WIND' 1000 { bounds { 32, 8, 352, 632 } procID 0 visible false goAway true refCon 0
                       title "Morrowby" }

# Page 1, the disk page: the column heads (90, 100), the disk table (20)
# in its scroller (21) and the scan and search buttons (30, 31); the table is in a tab group, so
# that Tab steps from it to the buttons and back. The window erases what it
# redraws: a page hidden leaves nothing behind. Page 2, the results page: the
# action's and the disk's icons (110, 130), the disk's name (160), the
# found files or the scan's summary (170: its rows start a grid row below
# its frame, behind a header band), the progress (190) with the share of
# the blocks read (290), the status line (250), the found-record count
# (270, its label 280), the search's note (260) and the buttons: search
# further (180), restore or rebuild (220, the default), dismiss (230) and
# stop (240). Both pages take 78 x 20 cells (a terminal of 80 x 24) and
# follow the window when it grows: the lists and the texts beside them
# widen, the buttons stay at the bottom right. The window zooms to as much
# of the screen as lies right of and below its corner.
resource 'PPob' 1000 "Main window" {
    object 'JMmn' base 'Zwnd' { windID 1000 attributes 0x01020000 minWidth 512 minHeight 224
                                standardWidth 32767 standardHeight 32767 extra { int8 0 int8 0 } }
    begin
        object 'view' { paneID 1 width 624 height 320 left 0 top 0 bindLeft true bindTop true bindRight true
                        bindBottom true }
        begin
            object 'capt' { paneID 90 width 80 height 16 left 16 top 16 text "Disk" }
            object 'capt' { paneID 100 width 512 height 16 left 96 top 16 bindLeft true bindRight true text "Name" }
            object 'tabg' { }
            begin
                object 'sclv' { paneID 21 width 592 height 224 left 16 top 48 bindLeft true bindTop true
                                bindRight true bindBottom true horizLeftIndent -1 horizRightIndent 0
                                vertTopIndent 0 vertBottomIndent 0 barThickness 16 scrollingView 20 }
                begin
                    object 'JMdt' base 'tabv' { paneID 20 width 576 height 224 left 0 top 0 bindLeft true
                                                bindTop true bindRight true bindBottom true rows 0 cols 1
                                                rowHeight 48 colWidth 576 cellDataSize 0 extra { int8 1 } }
                end
            end
            object 'push' { paneID 31 width 184 height 16 left 232 top 288 bindRight true bindBottom true valueMessage 0x5265636F title "Search Snapshot Files" }
            object 'push' { paneID 30 width 160 height 16 left 448 top 288 bindRight true bindBottom true valueMessage 0x52656343 title "Scan Catalog" }
        end
        object 'view' { paneID 2 width 624 height 320 left 0 top 0 bindLeft true bindTop true bindRight true
                        bindBottom true visible false enabled false }
        begin
            object 'IcRP' { paneID 110 width 32 height 32 left 16 top 16 extra { ostype 'hdsk' ostype 'macs' int16 5 int16 0 } }
            object 'IcRP' { paneID 130 width 32 height 32 left 64 top 16 extra { ostype 'hdsk' ostype 'macs' int16 5 int16 0 } }
            object 'capt' { paneID 160 width 496 height 16 left 112 top 16 bindLeft true bindRight true text "" }
            object 'capt' { paneID 250 width 592 height 16 left 16 top 48 bindLeft true bindRight true text "" }
            object 'JMfl' base 'pane' { paneID 170 width 592 height 160 left 16 top 64 bindLeft true bindTop true
                                    bindRight true bindBottom true
                extra { int8 0 int8 1 int8 0 int8 1 int32 0x5273746F int16 0 int16 0 int16 0
                        int8 1 int8 0 int16 15 int16 -1 int16 16 int16 592 int8 0 int8 0 } }
            object 'pbar' { paneID 190 width 592 height 16 left 16 top 240 bindLeft true bindRight true bindBottom true
                            maxValue 100 visible false }
            object 'capt' { paneID 280 width 208 height 16 left 16 top 256 bindBottom true
                            text "Catalog records found:" visible false }
            object 'capt' { paneID 270 width 128 height 16 left 224 top 256 bindBottom true text "0"
                            visible false }
            object 'capt' { paneID 290 width 224 height 16 left 384 top 256 bindBottom true text ""
                            visible false }
            object 'capt' { paneID 260 width 400 height 16 left 16 top 256 bindBottom true
                            text "Looking for the snapshot tool's files..." visible false }
            object 'push' { paneID 180 width 160 height 16 left 16 top 288 bindBottom true
                            valueMessage 0x534D6F72 title "Search Further" visible false }
            object 'push' { paneID 230 width 96 height 16 left 288 top 288 bindRight true
                            bindBottom true valueMessage 901 title "Done" }
            object 'push' { paneID 240 width 80 height 16 left 400 top 288 bindRight true
                            bindBottom true valueMessage 901 title "Stop" visible false }
            object 'push' { paneID 220 width 112 height 16 left 496 top 288 bindRight true
                            bindBottom true valueMessage 0x5273746F title "Restore" isDefault true visible false }
        end
    end
}

resource 'WIND' 137 { bounds { 128, 64, 288, 544 } procID 5 visible false goAway false refCon 0
                      title "Morrowby Preferences" }

resource 'PPob' 137 "Preferences" {
    object 'JMpf' base 'Zdlg' { windID 137 layer 0 attributes 0x80000000
                                extra { int8 0 int8 0 int32 1 int32 2 } }
    begin
        object 'chbx' { paneID 1000 width 448 height 16 left 16 top 16 maxValue 1
                        title "Scan past a node's record count" }
        object 'chbx' { paneID 1001 width 448 height 16 left 16 top 48 maxValue 1
                        title "Do not show the preview overlay" }
        object 'push' { paneID 2 width 80 height 16 left 288 top 112 valueMessage 901 title "Cancel" }
        object 'push' { paneID 1 width 80 height 16 left 384 top 112 valueMessage 900 title "OK" isDefault true }
    end
}

resource 'WIND' 2014 { bounds { 128, 96, 256, 576 } procID 5 visible false goAway false refCon 0 title "" }

resource 'PPob' 2014 "Volume not usable" {
    object 'dlog' { windID 2014 layer 0 attributes 0x80000000 defaultButton 1 cancelButton 1 }
    begin
        object 'capt' { paneID 3 width 448 height 48 left 16 top 16
                        text "Morrowby can only work on a mounted Mac OS Standard or Mac OS Extended volume. Choose such a volume in the list." }
        object 'push' { paneID 1 width 80 height 16 left 384 top 96 valueMessage 900 title "OK" isDefault true }
    end
}

resource 'ICN#' 128 "disk" {
    image {
        "................................"
        "................................"
        "................................"
        "................................"
        "................................"
        "................................"
        "................................"
        "................................"
        "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"
        "XX............................XX"
        "XX............................XX"
        "XX............................XX"
        "XX............................XX"
        "XX............................XX"
        "XX............................XX"
        "XX....................XXXX....XX"
        "XX....................XXXX....XX"
        "XX............................XX"
        "XX............................XX"
        "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"
        "................................"
        "................................"
        "................................"
        "................................"
        "................................"
        "................................"
        "................................"
        "................................"
        "................................"
        "................................"
    }
    mask {
        "................................"
        "................................"
        "................................"
        "................................"
        "................................"
        "................................"
        "................................"
        "................................"
        "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"
        "................................"
        "................................"
        "................................"
        "................................"
        "................................"
        "................................"
        "................................"
        "................................"
        "................................"
        "................................"
    }
}
