# The block editor stand-in: its file menu (with the information windows:
# Get Info on a chosen item, Device Info on the sample disk's HFS Plus
# volume, and Save for the front one), window title and version.

resource 'MENU' 128 {
    title "File"
    item "About Block Editor Stand-in..." { command 1 }
    item "-" { enabled false }
    item "Get Info..." { key "I" command 1100 }
    item "Device Info..." { command 1101 }
    item "Save" { key "S" command 5 }
    item "-" { enabled false }
    item "Quit" { key "Q" command 10 }
}

resource 'WIND' 128 { bounds { 64, 80, 192, 400 } procID 0 visible true goAway false refCon 0
                      title "Block Editor Stand-in" }

resource 'vers' 1 {
    version 1.0
    stage final 0
    short "1.0"
    long "1.0, a test tool"
}
