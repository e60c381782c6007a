# The block editor's menu bar: File (the application's commands), Edit (for
# the fields of its dialogs and windows) and Window (136, the open
# windows). New, Open and the volume browser stay dimmed until their
# windows are part of the program.

resource 'MBAR' 128 { 128, 129, 136 }

resource 'MENU' 128 {
    title "File"
    item "About Halvik Block Editor..." { command 1 }
    item "-" { enabled false }
    item "New Editor Window..." { key "N" command 2 }
    item "Open File..." { key "O" command 3 }
    item "Volume Browser" { key "B" command 0x4452776E }  # 'DRwn'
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
}

resource 'MENU' 136 {
    title "Window"
}

# Texts of menu items the program sets: 1 the Open item.
resource 'STR#' 279 "Menu texts" {
    "Open File..."
}
