# Gallery: a menu bar with marks, disabled items and key equivalents
# (uidump window gallery/menus.rsrc 3000 prints the bar and each menu open).

resource 'MBAR' 128 { 128, 129, 130, 131 }
resource 'MENU' 128 {
    title "File"
    item "New" { key "N" command 2 }
    item "Open..." { key "O" command 3 }
    item "-" { enabled false }
    item "Close" { key "W" command 4 }
    item "Save" { key "S" command 5 enabled false }
    item "-" { enabled false }
    item "Quit" { key "Q" command 10 }
}
resource 'MENU' 129 {
    title "Edit"
    item "Undo" { key "Z" command 11 enabled false }
    item "-" { enabled false }
    item "Cut" { key "X" command 12 }
    item "Copy" { key "C" command 13 }
    item "Paste" { key "V" command 14 }
}
resource 'MENU' 130 {
    title "View"
    item "as Hex" { mark 18 command 3000 }
    item "as Text" { command 3001 }
    item "-" { enabled false }
    item "Ruler" { mark 0xA5 command 3002 }
    item "Grid" { enabled false command 3003 }
}
resource 'MENU' 131 {
    title "Disabled"
    enabled false
    item "Nothing here" { command 3100 }
}

resource 'WIND' 3000 { bounds { 48, 16, 96, 208 } procID 4 visible true goAway true refCon 0 title "Menus" }
resource 'PPob' 3000 "Window with its own menus" {
    object 'wind' { windID 3000 }
    begin object 'capt' { paneID 1 width 176 height 16 left 8 top 16 text "the menu bar is below" } end
}
