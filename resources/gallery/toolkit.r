# Gallery: the widget toolkit. Layout 4200 is a window of the toolkit's own
# class that keeps its place in the gallery's preferences (close it, start
# the gallery again: it opens where it was), with static texts, captions,
# fields that grey while another window is in front, and the help, sort
# direction and disclosure buttons. Layout 4201 is the
# toolkit dialog, run modally by the Pages menu's "Toolkit dialog".

resource 'WIND' 4200 { bounds { 48, 64, 288, 512 } procID 0 visible true goAway true refCon 0
                       title "Toolkit window" }

resource 'PPob' 4200 "Toolkit window" {
    dopl 'GWnd'
    object 'Zwnd' { windID 4200 minWidth 256 minHeight 128 extra { int8 0 int8 1 } }
    begin
        object 'Zstx' { paneID 1 width 416 height 16 left 16 top 16
                        text "Static text: the toolkit's own, redrawn in place" extra { int8 1 } }
        object 'capt' { paneID 2 width 136 height 16 left 16 top 48 text "Integer text:" }
        object 'Istt' { paneID 3 width 120 height 16 left 160 top 48 extra { int8 1 int32 1234567 int8 0 } }
        object 'RsCp' { paneID 4 width 416 height 16 left 16 top 80
                        extra { int16 0 pstring "A resizing caption cuts a text too long for its place in the middle, like this one" int8 1 } }
        object 'Dvdr' { paneID 5 width 416 height 16 left 16 top 112 }
        object 'tabg' { }
        begin
            object 'capt' { paneID 6 width 72 height 16 left 16 top 144 text "Name:" }
            object 'Zedt' { paneID 10 width 200 height 16 left 96 top 144 text "Greyed when behind"
                            maxChars 40 attributes 0x80 keyFilter 3 extra { int32 0 } }
            object 'capt' { paneID 7 width 72 height 16 left 16 top 176 text "Count:" }
            object 'Zint' { paneID 11 width 80 height 16 left 96 top 176 text "250" maxChars 11 attributes 0x80 keyFilter 1
                            extra { int32 0 int32 0 int32 1000 } }
        end
    object 'HlpB' { paneID 12 width 16 height 16 left 16 top 208 valueMessage 0 }
        object 'SrtD' { paneID 13 width 16 height 16 left 48 top 208 valueMessage 0 extra { int8 0 } }
        object 'NDTr' base 'dtri' { paneID 14 width 120 height 16 left 80 top 208 valueMessage 0
                                    extra { pstring "Details" int16 0 } }
    end
}

resource 'WIND' 4201 { bounds { 96, 144, 336, 560 } procID 5 visible true goAway false refCon 0
                       title "Toolkit dialog" }

resource 'PPob' 4201 "Toolkit dialog" {
    dopl 'GDlg'
    object 'Zdlg' { windID 4201 layer 0 attributes 0x80000000 extra { int8 0 int8 1 int32 1 int32 2 } }
    begin
        object 'capt' { paneID 20 width 144 height 16 left 16 top 16 text "Number (0-9999):" }
        object 'capt' { paneID 21 width 144 height 16 left 16 top 48 text "Hex (2 bytes):" }
        object 'capt' { paneID 22 width 144 height 16 left 16 top 80 text "Type code:" }
        object 'capt' { paneID 23 width 144 height 16 left 16 top 112 text "Unicode text:" }
        object 'Zstx' { paneID 24 width 384 height 16 left 16 top 144
                        text "Tab moves, Return is OK, Escape or Alt-. cancels" extra { int8 0 } }
        object 'tabg' { }
        begin
            object 'Zint' { paneID 10 width 80 height 16 left 168 top 16 text "42" maxChars 11 attributes 0x80 keyFilter 1
                            extra { int32 0 int32 0 int32 9999 } }
            object 'Zhex' { paneID 11 width 80 height 16 left 168 top 48 text "1F" maxChars 8 attributes 0x80 keyFilter 1
                            extra { int32 0 int32 0 int32 0 } }
            object 'ZOst' { paneID 12 width 80 height 16 left 168 top 80 text "TEXT" maxChars 4 attributes 0x80 keyFilter 3
                            extra { int32 0 } }
            object 'zmlt' base 'mlte' { paneID 13 width 224 height 16 left 168 top 112
                                        extra { pstring "Text" int16 0 int16 20 int8 -128 int32 0 int8 3 } }
        end
        object 'push' { paneID 2 width 80 height 16 left 224 top 192 valueMessage 901 title "Cancel" }
        object 'push' { paneID 1 width 80 height 16 left 320 top 192 valueMessage 900 title "OK" }
    end
}

# The Framework alerts page: the error alert's message, the error's text
# for %0.
resource 'STR#' 4300 { "The file could not be opened: %0." }
