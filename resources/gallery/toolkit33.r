# Gallery: the toolkit's list box, icon paged dialog, view separator,
# expandable window and Window menu, and the hand-over to a sibling program.
# Each window carries the Window menu attachment ('WMnu', relaying its
# activation), so the Window menu lists it and checks the front one. Their
# placement (and the dialog's page, the panel's state) is kept in the
# gallery's preferences: close one, start the gallery again, open it, and it
# comes back as it was. The line at the bottom of each window tells what
# the widgets broadcast. All on the 8 x 16 grid.

# A list of many selections that always keeps one: arrows move, Shift
# arrows extend, Alt (Command) arrows jump to an end, a click selects, a
# double click opens (the line below says which).
resource 'WIND' 4330 { bounds { 48, 64, 288, 384 } procID 0 visible true goAway true refCon 0 title "List box" }

resource 'PPob' 4330 "List box" {
    dopl 'G3Wn'
    object 'Zwnd' { windID 4330 minWidth 256 minHeight 160 extra { int8 0 int8 1 } }
    begin
        object 'WMnu' { message -2 extra { int8 1 } }
        object 'G3Tl' base 'pane' { paneID 20 width 288 height 162 left 16 top 16 visible true enabled true
            extra { int8 0 int8 1 int8 0 int8 0 int32 1194550371 int16 0 int16 0 int16 12
                    pstring "Macintosh HD" pstring "Scratch" pstring "Backup" pstring "Disk Image"
                    pstring "Untitled" pstring "Archive 2026" pstring "Recovered" pstring "Snapshots"
                    pstring "Home" pstring "Projects" pstring "Photos" pstring "Music"
                    int8 1 int8 1 int16 0 int16 -1 int16 16 int16 0 int8 0 int8 0 } }
        object 'Zstx' { paneID 99 width 288 height 16 left 16 top 192 text "Nothing chosen yet" extra { int8 1 } }
    end
}

# Two panes side by side; drag the grey bar between them with the mouse.
resource 'WIND' 4331 { bounds { 64, 96, 272, 512 } procID 0 visible true goAway true refCon 0 title "Separator" }

resource 'PPob' 4331 "Separator" {
    dopl 'G3Wn'
    object 'Zwnd' { windID 4331 minWidth 256 minHeight 128 extra { int8 0 int8 1 } }
    begin
        object 'WMnu' { message -2 extra { int8 1 } }
        object 'Zstx' { paneID 31 width 160 height 144 left 0 top 0 text "Left pane" extra { int8 1 } }
        object 'Zstx' { paneID 32 width 248 height 144 left 168 top 0 text "Right pane" extra { int8 1 } }
        # Between 31 and 32: no cursors, 64-pixel minimums, grey, proportional,
        # a full-length band, broadcasting 'G3sp'.
        object 'VVSp' base 'pane' { paneID 30 width 8 height 144 left 160 top 0 visible true enabled true
            extra { int32 31 int32 32 int16 0 int16 0 int16 64 int8 0 int16 64 int8 0 int8 3 int8 0 int8 1
                    int32 1194554224 } }
        object 'Zstx' { paneID 99 width 384 height 16 left 16 top 176 text "Drag the bar" extra { int8 1 } }
    end
}

# A window whose lower panel the disclosure triangle hides and shows.
resource 'WIND' 4332 { bounds { 80, 128, 320, 480 } procID 0 visible true goAway true refCon 0 title "Expandable window" }

resource 'PPob' 4332 "Expandable window" {
    dopl 'G3Xw'
    object 'ZXwn' base 'wind' { windID 4332 extra { int8 0 int8 1 int32 40 int32 41 int8 1 } }
    begin
        object 'WMnu' { message -2 extra { int8 1 } }
        object 'Zstx' { paneID 42 width 320 height 16 left 16 top 16 text "Always shown" extra { int8 1 } }
        object 'NDTr' base 'dtri' { paneID 41 width 160 height 16 left 16 top 48 valueMessage 1194547312
                                    extra { pstring "Details" int16 0 } }
        object 'ZExP' base 'view' { paneID 40 width 352 height 128 left 0 top 80
            extra { int8 1 int16 8 int16 8 int8 1 int16 8 int16 8 } }
        begin
            object 'Zstx' { paneID 43 width 320 height 16 left 16 top 24 text "The panel: hidden when collapsed"
                            extra { int8 1 } }
            object 'Zstx' { paneID 44 width 320 height 16 left 16 top 56 text "It comes back as you left it"
                            extra { int8 1 } }
        end
        object 'Zstx' { paneID 45 width 320 height 16 left 16 top 216 text "Below the panel: moves up"
                        extra { int8 1 } }
    end
}

# An icon paged dialog: choose a page in the icon list on the left (click
# or arrows). The page shown is kept with the placement.
resource 'WIND' 4333 { bounds { 96, 160, 336, 576 } procID 0 visible true goAway true refCon 0 title "Paged dialog" }

resource 'PPob' 4333 "Paged dialog" {
    dopl 'G3Pd'
    object 'PgDl' { windID 4333 layer 0 attributes 0 extra { int8 0 int8 1 int32 1 int32 -1 int32 51 int16 0 int8 1 int32 50 } }
    begin
        object 'WMnu' { message -2 extra { int8 1 } }
        object 'G3Il' base 'pane' { paneID 50 width 80 height 194 left 8 top 8 visible true enabled true
            extra { int8 0 int8 0 int8 0 int8 0 int32 0 int16 0 int16 0 int16 0 int8 1 int8 1 int16 0 int16 -1
                    int16 64 int16 0 int8 0 int8 0 } }
        object 'view' { paneID 51 width 304 height 176 left 104 top 8 }
        object 'push' { paneID 1 width 80 height 16 left 320 top 208 valueMessage 900 title "OK" }
    end
}

# The hand-over: 'Util' 21000 + n describes a program of the suite (file
# type, creator, name, menu name). 60 is the gallery itself (its alias is
# written in the shared alias folder), 61 the Apple-event probe of the
# event tests, which the gallery launches with the launch event and then
# quits.
resource 'Util' 21060 { int16 0 ostype 'APPL' ostype 'HvGl' int32 0 pstring "UI Gallery" pstring "" }
resource 'Util' 21061 { int16 0 ostype 'APPL' ostype 'HvkA' int32 0 pstring "AE Probe" pstring "" }
