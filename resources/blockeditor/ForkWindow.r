# The fork window (131), laid on the 8 x 16 grid: the fork tabs (their
# titles STR# 131), the lock with its words, the radix, the fork sector, the
# fork's sector count and the volume sector beside it (or the words of the
# File Manager route), then the content page in its scroller (1020). The
# location word of its print text is STR# 268; its leave question is
# alert 3203 (SectorWindow.r).

resource 'WIND' 131 { bounds { 32, 8, 352, 632 } procID 0 visible false goAway true refCon 0 title "Fork" }

# Two rows above the page, in 78 columns: the tabs, the lock and the
# radix; the fork sector, its total and the volume sector (or the File
# Manager's words).
resource 'PPob' 131 "Fork window" {
    object 'QXFS' base 'Zwnd' { windID 131 layer 2 extra { int8 0 int8 0 } }
    begin
        object 'WMnu' { message -2 extra { int8 1 } }  # listed in the Window menu
        object 'tabg' { }
        begin
        object 'tabs' { paneID '_TAB' width 304 height 16 left 8 top 0 value 1 valueMessage 0x464F524B tabsID 131 }
        object 'tbut' { paneID 'LOCK' width 16 height 16 left 320 top 0 maxValue 1 graphicsType 'ics#' onID 131
                        offID 132 }
        object 'capt' { paneID 'RDOL' width 88 height 16 left 344 top 0 text "Read only" visible false }
        object 'rdbt' { paneID '_DEC' width 88 height 16 left 440 top 0 maxValue 1 valueMessage 0x5F444543
                        title "Decimal" }
        object 'rdbt' { paneID '_HEX' width 80 height 16 left 536 top 0 maxValue 1 valueMessage 0x5F484558
                        title "Hex" }
        object 'capt' { width 56 height 16 left 8 top 16 text "Sector" }
        object 'D64s' base 'edit' { paneID 'SECT' width 160 height 16 left 72 top 16 maxChars 20 attributes 0x80
                                    keyFilter 1 extra { int32 0 ostype 'SECd' int8 0 } }
        object 'capt' { width 24 height 16 left 240 top 16 text "of" }
        object 'D64c' base 'stxt' { paneID 'TOTL' width 120 height 16 left 272 top 16 text "0" extra { int8 0 } }
        object 'capt' { paneID 'DSKL' width 112 height 16 left 400 top 16 text "Volume sector" }
        object 'D64c' base 'stxt' { paneID 'DSKB' width 104 height 16 left 512 top 16 text "0" extra { int8 0 } }
        object 'capt' { paneID 'FSLB' width 216 height 16 left 400 top 16 text "Through the File Manager"
                        visible false }
        end
        object 'QXts' base 'sclv' { paneID 1020 width 624 height 288 left 0 top 32 bindLeft true bindTop true
                                    bindRight true bindBottom true horizLeftIndent 0
                                    horizRightIndent 16 vertTopIndent 0 vertBottomIndent 16 barThickness 16
                                    scrollingView 1002 extra { int16 1 int16 1 int16 1 int16 1 } }
        begin
            object 'QXtv' base 'view' { paneID 1002 width 608 height 272 left 0 top 0 bindLeft true bindTop true
                                        bindRight true bindBottom true }
            begin
                object 'view' { paneID 'Pane' width 608 height 272 left 0 top 0 bindLeft true bindTop true
                                bindRight true bindBottom true }
            end
        end
    end
}

# The fork tabs: 1 the data fork, 2 the resource fork.
resource 'STR#' 131 "Fork tabs" {
    "Data Fork"
    "Resource Fork"
}

# The print text's location word.
resource 'STR#' 268 "Location words" {
    "sector"
}

# The lock: 131 locked (the fork is read-only), 132 open.
resource 'ics#' 131 "locked" {
    image {
        "................"
        "......XXXX......"
        ".....X....X....."
        "....X......X...."
        "....X......X...."
        "....X......X...."
        "..XXXXXXXXXXXX.."
        "..X..........X.."
        "..X....XX....X.."
        "..X....XX....X.."
        "..X.....X....X.."
        "..X.....X....X.."
        "..X..........X.."
        "..XXXXXXXXXXXX.."
        "................"
        "................"
    }
    mask {
        "................"
        "......XXXX......"
        ".....XXXXXX....."
        "....XXX..XXX...."
        "....XX....XX...."
        "....XX....XX...."
        "..XXXXXXXXXXXX.."
        "..XXXXXXXXXXXX.."
        "..XXXXXXXXXXXX.."
        "..XXXXXXXXXXXX.."
        "..XXXXXXXXXXXX.."
        "..XXXXXXXXXXXX.."
        "..XXXXXXXXXXXX.."
        "..XXXXXXXXXXXX.."
        "................"
        "................"
    }
}

resource 'ics#' 132 "open" {
    image {
        "......XXXX......"
        ".....X....X....."
        "....X......X...."
        "....X......X...."
        "...........X...."
        "...........X...."
        "..XXXXXXXXXXXX.."
        "..X..........X.."
        "..X....XX....X.."
        "..X....XX....X.."
        "..X.....X....X.."
        "..X.....X....X.."
        "..X..........X.."
        "..XXXXXXXXXXXX.."
        "................"
        "................"
    }
    mask {
        "......XXXX......"
        ".....XXXXXX....."
        "....XXX..XXX...."
        "....XX....XX...."
        "..........XX...."
        "..........XX...."
        "..XXXXXXXXXXXX.."
        "..XXXXXXXXXXXX.."
        "..XXXXXXXXXXXX.."
        "..XXXXXXXXXXXX.."
        "..XXXXXXXXXXXX.."
        "..XXXXXXXXXXXX.."
        "..XXXXXXXXXXXX.."
        "..XXXXXXXXXXXX.."
        "................"
        "................"
    }
}
