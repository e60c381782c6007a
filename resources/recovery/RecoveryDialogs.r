# The main window's dialogs and alerts, the rebuild dialogs (130-132,
# 135), the controller's status windows (136, 139-141), the restore's
# window (1004) and the texts of the results page.

resource 'WIND' 128 { bounds { 96, 96, 224, 576 } procID 5 visible false goAway false refCon 0 title "" }
resource 'PPob' 128 "Dialog 128" {
    object 'dlog' { windID 128 layer 0 attributes 0x80000000 defaultButton 1 }
    begin
        object 'capt' { paneID 2 width 448 height 64 left 16 top 16 text "No snapshot files were found on this volume." }
        object 'capt' { paneID 3 width 448 height 16 left 16 top 80 text "" }
        object 'push' { paneID 1 width 80 height 16 left 384 top 96 valueMessage 900 title "OK" isDefault true }
    end
}

resource 'WIND' 1003 { bounds { 96, 96, 224, 576 } procID 5 visible false goAway false refCon 0 title "" }
resource 'PPob' 1003 "Dialog 1003" {
    object 'dlog' { windID 1003 layer 0 attributes 0x80000000 defaultButton 1 cancelButton 2 }
    begin
        object 'capt' { paneID 4 width 448 height 64 left 16 top 16 text "Restore the volume from the selected snapshot file? The volume's catalog and structures are replaced by the saved ones." }
        object 'capt' { paneID 3 width 448 height 16 left 16 top 80 text "" }
        object 'push' { paneID 1 width 88 height 16 left 376 top 96 valueMessage 900 title "Restore" isDefault true }
        object 'push' { paneID 2 width 80 height 16 left 280 top 96 valueMessage 901 title "Cancel" }
    end
}

resource 'WIND' 1005 { bounds { 96, 96, 224, 576 } procID 5 visible false goAway false refCon 0 title "" }
resource 'PPob' 1005 "Dialog 1005" {
    object 'dlog' { windID 1005 layer 0 attributes 0x80000000 defaultButton 1 cancelButton 2 }
    begin
        object 'capt' { paneID 4 width 448 height 64 left 16 top 16 text "The volume was restored. The computer must restart before you use it. Restart now?" }
        object 'capt' { paneID 3 width 448 height 16 left 16 top 80 text "" }
        object 'push' { paneID 1 width 88 height 16 left 376 top 96 valueMessage 900 title "Restart" isDefault true }
        object 'push' { paneID 2 width 88 height 16 left 272 top 96 valueMessage 901 title "Not Now" }
    end
}

resource 'WIND' 1006 { bounds { 96, 96, 224, 576 } procID 5 visible false goAway false refCon 0 title "" }
resource 'PPob' 1006 "Dialog 1006" {
    object 'dlog' { windID 1006 layer 0 attributes 0x80000000 defaultButton 1 cancelButton 2 }
    begin
        object 'capt' { paneID 4 width 448 height 64 left 16 top 16 text "The volume could not be restored completely. The computer must restart before you use it. Restart now?" }
        object 'capt' { paneID 3 width 448 height 16 left 16 top 80 text "" }
        object 'push' { paneID 1 width 88 height 16 left 376 top 96 valueMessage 900 title "Restart" isDefault true }
        object 'push' { paneID 2 width 88 height 16 left 272 top 96 valueMessage 901 title "Not Now" }
    end
}

resource 'WIND' 1007 { bounds { 96, 96, 224, 576 } procID 5 visible false goAway false refCon 0 title "" }
resource 'PPob' 1007 "Dialog 1007" {
    object 'dlog' { windID 1007 layer 0 attributes 0x80000000 defaultButton 1 cancelButton 2 }
    begin
        object 'capt' { paneID 4 width 448 height 64 left 16 top 16 text "This volume is in use by the system or by Morrowby. Search it for snapshot files anyway?" }
        object 'capt' { paneID 3 width 448 height 16 left 16 top 80 text "" }
        object 'push' { paneID 1 width 80 height 16 left 384 top 96 valueMessage 900 title "Search" isDefault true }
        object 'push' { paneID 2 width 80 height 16 left 288 top 96 valueMessage 901 title "Cancel" }
    end
}

resource 'WIND' 1008 { bounds { 96, 96, 224, 576 } procID 5 visible false goAway false refCon 0 title "" }
resource 'PPob' 1008 "Dialog 1008" {
    object 'dlog' { windID 1008 layer 0 attributes 0x80000000 defaultButton 1 cancelButton 2 }
    begin
        object 'capt' { paneID 4 width 448 height 64 left 16 top 16 text "This volume is locked. Search it for snapshot files anyway?" }
        object 'capt' { paneID 3 width 448 height 16 left 16 top 80 text "" }
        object 'push' { paneID 1 width 80 height 16 left 384 top 96 valueMessage 900 title "Search" isDefault true }
        object 'push' { paneID 2 width 80 height 16 left 288 top 96 valueMessage 901 title "Cancel" }
    end
}

resource 'WIND' 2001 { bounds { 96, 96, 224, 576 } procID 5 visible false goAway false refCon 0 title "" }
resource 'PPob' 2001 "Dialog 2001" {
    object 'dlog' { windID 2001 layer 0 attributes 0x80000000 defaultButton 1 cancelButton 2 }
    begin
        object 'capt' { paneID 4 width 448 height 64 left 16 top 16 text "The selected snapshot file is more than a week old. Restoring it loses every change made since. You can scan the volume instead." }
        object 'capt' { paneID 3 width 448 height 16 left 16 top 80 text "" }
        object 'push' { paneID 1 width 88 height 16 left 376 top 96 valueMessage 1 title "Restore" isDefault true }
        object 'push' { paneID 5 width 128 height 16 left 232 top 96 valueMessage 2 title "Scan Instead" }
        object 'push' { paneID 2 width 80 height 16 left 136 top 96 valueMessage 3 title "Cancel" }
    end
}

resource 'WIND' 2003 { bounds { 96, 96, 224, 576 } procID 5 visible false goAway false refCon 0 title "" }
resource 'PPob' 2003 "Dialog 2003" {
    object 'dlog' { windID 2003 layer 0 attributes 0x80000000 defaultButton 1 }
    begin
        object 'capt' { paneID 2 width 448 height 64 left 16 top 16 text "The catalog was rebuilt onto the disk." }
        object 'capt' { paneID 3 width 448 height 16 left 16 top 80 text "" }
        object 'push' { paneID 1 width 80 height 16 left 384 top 96 valueMessage 900 title "OK" isDefault true }
    end
}

resource 'WIND' 2007 { bounds { 96, 96, 224, 576 } procID 5 visible false goAway false refCon 0 title "" }
resource 'PPob' 2007 "Dialog 2007" {
    object 'dlog' { windID 2007 layer 0 attributes 0x80000000 defaultButton 1 }
    begin
        object 'capt' { paneID 2 width 448 height 64 left 16 top 16 text "Morrowby cannot scan the startup volume or the volume it runs from." }
        object 'capt' { paneID 3 width 448 height 16 left 16 top 80 text "" }
        object 'push' { paneID 1 width 80 height 16 left 384 top 96 valueMessage 900 title "OK" isDefault true }
    end
}

resource 'WIND' 2016 { bounds { 96, 96, 224, 576 } procID 5 visible false goAway false refCon 0 title "" }
resource 'PPob' 2016 "Dialog 2016" {
    object 'dlog' { windID 2016 layer 0 attributes 0x80000000 defaultButton 1 cancelButton 2 }
    begin
        object 'capt' { paneID 4 width 448 height 64 left 16 top 16 text "Stop reading the volume and rebuild from what was found so far?" }
        object 'capt' { paneID 3 width 448 height 16 left 16 top 80 text "" }
        object 'push' { paneID 1 width 128 height 16 left 336 top 96 valueMessage 900 title "Stop Reading" isDefault true }
        object 'push' { paneID 2 width 96 height 16 left 224 top 96 valueMessage 901 title "Continue" }
    end
}

resource 'WIND' 2017 { bounds { 96, 96, 224, 576 } procID 5 visible false goAway false refCon 0 title "" }
resource 'PPob' 2017 "Dialog 2017" {
    object 'dlog' { windID 2017 layer 0 attributes 0x80000000 defaultButton 1 cancelButton 2 }
    begin
        object 'capt' { paneID 4 width 448 height 64 left 16 top 16 text "Stop searching and list what was found so far?" }
        object 'capt' { paneID 3 width 448 height 16 left 16 top 80 text "" }
        object 'push' { paneID 1 width 80 height 16 left 384 top 96 valueMessage 900 title "Stop" isDefault true }
        object 'push' { paneID 2 width 96 height 16 left 272 top 96 valueMessage 901 title "Continue" }
    end
}

resource 'WIND' 2018 { bounds { 96, 96, 224, 576 } procID 5 visible false goAway false refCon 0 title "" }
resource 'PPob' 2018 "Dialog 2018" {
    object 'dlog' { windID 2018 layer 0 attributes 0x80000000 defaultButton 1 cancelButton 2 }
    begin
        object 'capt' { paneID 4 width 448 height 64 left 16 top 16 text "Stop the scan? Nothing is rebuilt and the volume is mounted again." }
        object 'capt' { paneID 3 width 448 height 16 left 16 top 80 text "" }
        object 'push' { paneID 1 width 80 height 16 left 384 top 96 valueMessage 900 title "Stop" isDefault true }
        object 'push' { paneID 2 width 96 height 16 left 272 top 96 valueMessage 901 title "Continue" }
    end
}

resource 'WIND' 2019 { bounds { 96, 96, 224, 576 } procID 5 visible false goAway false refCon 0 title "" }
resource 'PPob' 2019 "Dialog 2019" {
    object 'dlog' { windID 2019 layer 0 attributes 0x80000000 defaultButton 1 cancelButton 2 }
    begin
        object 'capt' { paneID 4 width 448 height 64 left 16 top 16 text "Cancel the search for snapshot files?" }
        object 'capt' { paneID 3 width 448 height 16 left 16 top 80 text "" }
        object 'push' { paneID 1 width 136 height 16 left 328 top 96 valueMessage 900 title "Cancel Search" isDefault true }
        object 'push' { paneID 2 width 96 height 16 left 216 top 96 valueMessage 901 title "Continue" }
    end
}

resource 'WIND' 2020 { bounds { 96, 96, 224, 576 } procID 5 visible false goAway false refCon 0 title "" }
resource 'PPob' 2020 "Dialog 2020" {
    object 'dlog' { windID 2020 layer 0 attributes 0x80000000 defaultButton 1 }
    begin
        object 'capt' { paneID 2 width 448 height 64 left 16 top 16 text "The volume is in use and cannot be restored. Quit the programs using it and try again." }
        object 'capt' { paneID 3 width 448 height 16 left 16 top 80 text "" }
        object 'push' { paneID 1 width 80 height 16 left 384 top 96 valueMessage 900 title "OK" isDefault true }
    end
}

resource 'WIND' 2021 { bounds { 96, 96, 224, 576 } procID 5 visible false goAway false refCon 0 title "" }
resource 'PPob' 2021 "Dialog 2021" {
    object 'dlog' { windID 2021 layer 0 attributes 0x80000000 defaultButton 1 cancelButton 2 }
    begin
        object 'capt' { paneID 4 width 448 height 64 left 16 top 16 text "This volume is locked: Morrowby can show a rebuilt preview but cannot write onto it. Scan anyway?" }
        object 'capt' { paneID 3 width 448 height 16 left 16 top 80 text "" }
        object 'push' { paneID 1 width 80 height 16 left 384 top 96 valueMessage 900 title "Scan" isDefault true }
        object 'push' { paneID 2 width 80 height 16 left 288 top 96 valueMessage 901 title "Cancel" }
    end
}

resource 'WIND' 141 { bounds { 96, 96, 224, 576 } procID 5 visible false goAway false refCon 0 title "" }
resource 'PPob' 141 "Dialog 141" {
    object 'dlog' { windID 141 layer 0 attributes 0x80000000 defaultButton 1 }
    begin
        object 'capt' { paneID 2 width 448 height 64 left 16 top 16 text "The rebuilt preview holds the same files and folders as the volume." }
        object 'capt' { paneID 3 width 448 height 16 left 16 top 80 text "" }
        object 'push' { paneID 1 width 80 height 16 left 384 top 96 valueMessage 900 title "OK" isDefault true }
    end
}

resource 'WIND' 136 { bounds { 96, 96, 160, 496 } procID 5 visible false goAway false refCon 0 title "" }
resource 'PPob' 136 "Remount" {
    object 'dlog' { windID 136 layer 0 attributes 0x80000000 }
    begin
        object 'capt' { paneID 1 width 368 height 16 left 16 top 24 text "Mounting the volume again..." }
    end
}

resource 'WIND' 139 { bounds { 96, 96, 160, 496 } procID 5 visible false goAway false refCon 0 title "" }
resource 'PPob' 139 "Stopping" {
    object 'dlog' { windID 139 layer 0 attributes 0x80000000 }
    begin
        object 'capt' { paneID 1 width 368 height 16 left 16 top 24 text "Stopping the scan..." }
    end
}

resource 'WIND' 140 { bounds { 96, 96, 160, 496 } procID 5 visible false goAway false refCon 0 title "" }
resource 'PPob' 140 "Options busy" {
    object 'dlog' { windID 140 layer 0 attributes 0x80000000 }
    begin
        object 'capt' { paneID 1 width 368 height 16 left 16 top 24 text "Unmounting the volumes..." }
    end
}

resource 'WIND' 130 { bounds { 96, 96, 192, 544 } procID 5 visible false goAway false refCon 0 title "Comparing" }
resource 'PPob' 130 "Verifying" {
    object 'JMve' base 'dlog' { windID 130 layer 0 attributes 0x80000000 cancelButton 1101 }
    begin
        object 'capt' { paneID 1 width 416 height 16 left 16 top 16 text "Comparing the preview with the volume..." }
        object 'pbar' { paneID 1102 width 416 height 16 left 16 top 40 maxValue 100 }
        object 'push' { paneID 1101 width 80 height 16 left 352 top 72 valueMessage 901 title "Cancel" }
    end
}

resource 'WIND' 131 { bounds { 32, 8, 352, 632 } procID 0 visible false goAway false refCon 0 title "Differences" }
resource 'PPob' 131 "Comparison" {
    object 'JMdc' base 'dlog' { windID 131 layer 0 attributes 0x80000000 defaultButton 1201 }
    begin
        object 'capt' { paneID 6 width 592 height 16 left 16 top 8 text "" }
        object 'capt' { paneID 7 width 592 height 16 left 16 top 24 text "" }
        object 'capt' { paneID 8 width 592 height 32 left 16 top 40 text "" }
        object 'capt' { paneID 3 width 592 height 16 left 16 top 72
                        text "What differs between them (the preview is mounted read-only):" }
        object 'sclv' { paneID 1203 width 592 height 176 left 16 top 88 horizLeftIndent -1 horizRightIndent 0
                        vertTopIndent 0 vertBottomIndent 0 barThickness 16 scrollingView 1202 }
        begin
            object 'JMct' base 'tabv' { paneID 1202 width 576 height 176 left 0 top 0 rows 0 cols 1
                                        rowHeight 16 colWidth 576 cellDataSize 0 extra { int8 1 } }
        end
        object 'capt' { paneID 5 width 104 height 16 left 16 top 272 text "Differences:" }
        object 'capt' { paneID 4 width 96 height 16 left 120 top 272 text "0" }
        object 'push' { paneID 1201 width 80 height 16 left 528 top 288 valueMessage 900 title "OK" isDefault true }
    end
}

# The comparison window's summary (items 1-5, 9), an incomplete file's mark
# in its list (6-8) and the options window's note of them (10).
resource 'STR#' 1007 "Comparison" {
    "The volume's catalog lists ^0 items; nodes it could not read: ^1."
    "The volume's catalog lists ^0 items; every node of it was read."
    "The volume's catalog cannot be opened: its place or header is lost."
    "The rebuilt preview holds ^0 items, ^1 of them not on the volume."
    "Checker on the volume: ^0."
    "incomplete: ^0"
    "data ^0 of ^1 bytes"
    "resource ^0 of ^1 bytes"
    "^0 tree ^1"
    "Incomplete files in the rebuild: ^0 (marked in the differences)"
}

resource 'WIND' 132 { bounds { 96, 32, 352, 592 } procID 0 visible false goAway false refCon 0 title "Rebuilt Preview" }
resource 'PPob' 132 "Options" {
    object 'JMop' base 'dlog' { windID 132 layer 0 attributes 0x80000000 }
    begin
        object 'capt' { paneID 8 width 144 height 16 left 16 top 16 text "Preview volume:" }
        object 'capt' { paneID 9 width 384 height 16 left 160 top 16 text "Recovery Preview" }
        object 'push' { paneID 1301 width 224 height 16 left 16 top 48 valueMessage 1301 title "Rebuild onto the Disk" }
        object 'capt' { paneID 4 width 288 height 32 left 256 top 48 text "Writes the rebuilt catalog onto the volume." }
        object 'capt' { paneID 7 width 528 height 16 left 16 top 80 text "Check the preview first: the old catalog is replaced." }
        object 'push' { paneID 1302 width 224 height 16 left 16 top 112 valueMessage 1302 title "Scan the Whole Volume" }
        object 'capt' { paneID 1304 width 288 height 32 left 256 top 112 text "" }
        object 'capt' { paneID 5 width 528 height 16 left 16 top 144 text "A whole-volume scan reads every block and takes longer." }
        object 'push' { paneID 1303 width 224 height 16 left 16 top 176 valueMessage 1303 title "Discard the Preview" }
        object 'capt' { paneID 6 width 288 height 32 left 256 top 176 text "Nothing is written to the volume." }
        object 'capt' { paneID 10 width 528 height 16 left 16 top 216 text "" }
    end
}

resource 'WIND' 135 { bounds { 96, 96, 192, 544 } procID 5 visible false goAway false refCon 0 title "Rebuilding" }
resource 'PPob' 135 "Rebuild progress" {
    object 'JMrp' base 'dlog' { windID 135 layer 0 attributes 0x80000000 }
    begin
        object 'capt' { paneID 1001 width 416 height 16 left 16 top 16 text "Rebuilding the catalog..." }
        object 'capt' { paneID 1003 width 416 height 16 left 16 top 40 text "This can take a while on a large volume." }
        object 'capt' { paneID 1002 width 416 height 16 left 16 top 64 text "" }
        object 'push' { paneID 1004 width 80 height 16 left 352 top 72 valueMessage 901 title "Hide" visible false }
    end
}

resource 'WIND' 1004 { bounds { 96, 96, 176, 544 } procID 5 visible false goAway false refCon 0 title "Restoring" }
resource 'PPob' 1004 "Restore" {
    object 'RcWn' base 'wind' { windID 1004 }
    begin
        object 'capt' { paneID 1 width 416 height 16 left 16 top 16 text "Restoring the volume from the snapshot file..." }
        object 'pbar' { paneID 100 width 416 height 16 left 16 top 48 maxValue 100 indeterminate true }
    end
}

resource 'WIND' 2100 { bounds { 96, 96, 208, 576 } procID 5 visible false goAway false refCon 0 title "" }
resource 'PPob' 2100 "Scan summary" {
    object 'JmRS' base 'dlog' { windID 2100 layer 0 attributes 0x80000000 defaultButton 1 }
    begin
        object 'capt' { paneID 3 width 448 height 48 left 16 top 16 text "" }
        object 'push' { paneID 2 width 176 height 16 left 80 top 80 valueMessage 2 title "Scan Whole Volume" }
        object 'push' { paneID 1 width 192 height 16 left 272 top 80 valueMessage 1 title "Rebuild onto the Disk" isDefault true }
    end
}

# Ages of found snapshot files (singular, plural), then the unreadable
# entry's texts.
resource 'STR#' 1003 "Ages" {
    "second  " "seconds  " "minute  " "minutes  " "hour  " "hours  " "day  " "days  "
    "week  " "weeks  " "month  " "months  " "year  " "years  "
    "" "" "Unreadable snapshot file" ", found at sector"
}

# The results page's status line: 11 idle or searching, 12 scanning, 13
# the search for snapshot files over; 14 the share of the scan's blocks
# read, beside its progress bar.
resource 'STR#' 1004 "Status" {
    "" "" "" "" "" "" "" "" "" ""
    "Searching for snapshot files"
    "Scanning the volume for catalog records"
    "Search for snapshot files ended"
    "^0 % of the blocks read"
}

