# The recovery stand-in: its file menu, window title and version.

resource 'MENU' 128 {
    title "File"
    item "About Recovery Stand-in..." { command 1 }
    item "-" { enabled false }
    item "Quit" { key "Q" command 10 }
}

resource 'WIND' 128 { bounds { 64, 80, 192, 400 } procID 0 visible true goAway false refCon 0
                      title "Recovery Stand-in" }

resource 'vers' 1 {
    version 1.0
    stage final 0
    short "1.0"
    long "1.0, a test tool"
}
