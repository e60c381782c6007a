# The main window (128) and the progress windows (130; 131 for folders),
# laid on the 8 x 16 grid. The main window's four wipe buttons are made
# disabled until their commands are part of the program.

resource 'WIND' 128 { bounds { 64, 80, 272, 560 } procID 0 visible false goAway true refCon 0
                      title "Halvik Secure Wipe" }

resource 'PPob' 128 "Main window" {
    object 'YBwn' base 'Zwnd' { windID 128 layer 2 extra { int8 0 int8 0 } }
    begin
        object 'capt' { paneID 10 width 448 height 16 left 16 top 16
                        text "Choose what to wipe. Nothing wiped can be recovered." }
        object 'push' { paneID 2001 width 208 height 16 left 16 top 64 valueMessage 2001 title "Wipe Free Space..." }
        object 'push' { paneID 2002 width 208 height 16 left 256 top 64 valueMessage 2002 title "Wipe Volume..." }
        object 'push' { paneID 2003 width 208 height 16 left 16 top 112 valueMessage 2003 title "Wipe Files..." }
        object 'push' { paneID 2004 width 208 height 16 left 256 top 112 valueMessage 2004 title "Wipe Device..." }
    end
}

resource 'WIND' 130 { bounds { 112, 120, 256, 600 } procID 5 visible false goAway false refCon 0
                      title "Wiping" }

resource 'PPob' 130 "Progress" {
    object 'PWin' base 'Zdlg' { windID 130 layer 0 extra { int8 0 int8 0 int32 0 int32 5 } }
    begin
        object 'stxt' { paneID 3 width 448 height 16 left 16 top 16 text "" }
        object 'pbar' { paneID 2 width 448 height 16 left 16 top 48 maxValue 100 }
        object 'capt' { paneID 10 width 96 height 16 left 16 top 80 text "Items:" }
        object 'capt' { paneID 4 width 96 height 16 left 112 top 80 text "0" }
        object 'push' { paneID 5 width 96 height 16 left 368 top 112 valueMessage 901 title "Cancel" }
    end
}

resource 'WIND' 131 { bounds { 112, 120, 256, 600 } procID 5 visible false goAway false refCon 0
                      title "Wiping Folder" }

resource 'PPob' 131 "Folder progress" {
    object 'PWin' base 'Zdlg' { windID 131 layer 0 extra { int8 0 int8 0 int32 0 int32 5 } }
    begin
        object 'stxt' { paneID 3 width 448 height 16 left 16 top 16 text "" }
        object 'pbar' { paneID 2 width 448 height 16 left 16 top 48 maxValue 100 }
        object 'capt' { paneID 10 width 96 height 16 left 16 top 80 text "Files:" }
        object 'capt' { paneID 4 width 96 height 16 left 112 top 80 text "0" }
        object 'push' { paneID 5 width 96 height 16 left 368 top 112 valueMessage 901 title "Cancel" }
    end
}
