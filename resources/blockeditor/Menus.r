# The block editor's menu bar: File (the application's and the editor
# window's file commands), Edit (the fields' and the block's), Go (moves
# through the disk), Block (writing and showing the block), Templates
# (132, filled by the first template view) and Window (136, the open
# windows). Commands whose windows are not part of the program yet stay
# dimmed.

resource 'MBAR' 128 { 128, 129, 130, 131, 132, 136 }

resource 'MENU' 128 {
    title "File"
    item "About Halvik Block Editor..." { command 1 }
    item "-" { enabled false }
    item "New Editor Window..." { key "N" command 2 }
    item "New Window on This Volume" { command 0x4E77576E }  # 'NwWn'
    item "Open File..." { key "O" command 3 }
    item "Volume Browser" { key "B" command 0x4452776E }  # 'DRwn'
    item "Get Info" { key "I" command 0x47546966 }  # 'GTif'
    item "Delete Items" { command 3200 }
    item "Reveal in Finder" { command 0x5256656C }  # 'RVel'
    item "Put Away" { command 0x50546179 }  # 'PTay'
    item "Save Snapshot..." { command 0x536E6170 }  # 'Snap'
    item "Compare with Snapshot..." { command 0x436F6D70 }  # 'Comp'
    item "Close" { key "W" command 4 }
    item "-" { enabled false }
    item "Write Queued Blocks" { command 5 }
    item "Unmount Volume" { command 0x554E6D74 }  # 'UNmt'
    item "-" { enabled false }
    item "Page Setup..." { command 8 }
    item "Print..." { command 9 }
    item "Print One" { command 17 }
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
    item "Select All" { key "A" command 16 }
    item "-" { enabled false }
    item "Copy Block" { command 0x43707953 }  # 'CpyS'
    item "Paste Block" { command 0x50737453 }  # 'PstS'
    item "Copy Blocks..." { command 0x436D7473 }  # 'Cmts'
    item "Paste Blocks" { command 0x506D7473 }  # 'Pmts'
    item "Clear Block" { command 0x436C7374 }  # 'Clst'
    item "-" { enabled false }
    item "Copy Blocks to File..." { command 0x43707946 }  # 'CpyF'
    item "Paste Fork..." { command 0x50737446 }  # 'PstF'
    item "-" { enabled false }
    item "Find..." { key "F" command 4200 }
    item "Find Again" { key "G" command 4220 }
}

resource 'MENU' 130 {
    title "Go"
    item "Driver Descriptor Map" { command 3002 }
    item "Partition Map" { command 3003 }
    item "Boot Blocks" { command 3004 }
    item "Volume Header" { key "H" command 3005 }
    item "Alternate Volume Header" { command 3014 }
    item "-" { enabled false }
    item "Extents Header" { command 3006 }
    item "Extents Root" { command 3007 }
    item "Catalog Header" { key "K" command 3008 }
    item "Catalog Root" { command 3009 }
    item "Attributes Header" { command 3010 }
    item "Attributes Root" { command 3011 }
    item "Startup File" { command 3012 }
    item "Allocation File" { command 3013 }
    item "-" { enabled false }
    item "Next Node" { key "]" command 3016 }
    item "Previous Node" { key "[" command 3017 }
    item "Parent Node" { key "U" command 3018 }
    item "-" { enabled false }
    item "Previous Page" { command 3023 }
    item "Next Page" { command 3024 }
    item "Go To" { command 0x476F546F }  # 'GoTo'
    item "Catalog Node of Item" { command 0x476F4E6F }  # 'GoNo'
    item "Catalog Record of Item" { command 0x42547263 }  # 'BTrc'
    item "-" { enabled false }
    item "Back" { command 0x4241434B }  # 'BACK', as the history's button
    item "Forward" { command 0x46525744 }  # 'FRWD'
    item "-" { enabled false }
    item "Data Fork" { key "1" command 0x4446726B }  # 'DFrk', the fork window's tabs
    item "Resource Fork" { key "2" command 0x5246726B }  # 'RFrk'
}

resource 'MENU' 131 {
    title "Block"
    item "Write Block" { key "S" command 3030 }
    item "-" { enabled false }
    item "Automatic Templates" { command 3026 }
    item "Show Numbers in Hex" { key "D" command 3027 }
    item "Fixed Size..." { command 3028 }
    item "-" { enabled false }
    item "Save Key Structures..." { command 3029 }
}

resource 'MENU' 136 {
    title "Window"
}

# Texts of menu items the program sets: 1 the Open item; 2-11 Open in a
# volume browser: 2 several files, 3 one file, 4 files with folders or
# volumes, 5 and 7 one folder (collapsed, expanded), 6 and 8 one volume, 9
# to 11 several folders or volumes (none, some, all expanded).
resource 'STR#' 279 "Menu texts" {
    "Open File..."
    "Open Files"
    "Open File"
    "Open Items"
    "Expand Folder"
    "Expand Volume"
    "Collapse Folder"
    "Collapse Volume"
    "Expand Items"
    "Expand or Collapse Items"
    "Collapse Items"
}
