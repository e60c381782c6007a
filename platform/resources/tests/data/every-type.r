# One resource of every type rez knows by syntax, for the table test and
# for uidump's printout (every-type.txt).

resource 'STR#' 128 "Errors" (purgeable) {
    "The disk is full."
    "The file \"x\" was not found."
}

resource 'STR ' 129 { "Hello\xA9" }

resource 'vers' 1 {
    version 1.2.3
    stage beta 4
    region 0
    short "1.2.3b4"
    long "1.2.3b4, \xA9 2004"
}

resource 'WIND' 128 "Main" {
    bounds { 40, 16, 360, 496 }
    procID 8
    visible false
    goAway true
    refCon 7
    title "Untitled"
    position 0x280A
}

resource 'MBAR' 128 { 128, 129 }

resource 'MENU' 128 {
    title "File"
    item "New" { key "N" command 2 }
    item "-" { enabled false }
    item "Quit" { key "Q" command 3 }
}

resource 'MENU' 129 {
    title "Edit"
    enabled false
    item "Undo" { key "Z" mark 18 icon 1 style 1 }
}

resource 'ALRT' 28940 {
    bounds { 80, 80, 208, 400 }
    items 28940
    stages 0x5555
    position 0x300A
}

resource 'DITL' 28940 {
    button { bounds { 96, 232, 116, 304 } text "Yes" }
    button { bounds { 96, 144, 116, 216 } text "No" }
    staticText disabled { bounds { 16, 64, 80, 304 } text "^0 uses ^1." }
    icon disabled { bounds { 16, 16, 48, 48 } id 2 }
    checkBox { bounds { 0, 0, 16, 96 } text "Again" }
    radioButton { bounds { 0, 0, 16, 96 } text "One" }
    control { bounds { 0, 0, 16, 96 } id 300 }
    editText { bounds { 0, 0, 16, 96 } text "name" }
    picture disabled { bounds { 0, 0, 32, 32 } id 128 }
    userItem disabled { bounds { 0, 0, 8, 8 } }
    helpItem disabled { bounds { 0, 0, 0, 0 } data { hex "00010080" } }
}

resource 'RidL' 128 { 1, 2, 'Bord', -1 }

resource 'Txtr' 130 {
    size 10
    style 1
    justification -1
    mode 1
    color { 0xDDDD, 0x0000, 0xAAAA }
    fontNumber 0
    fontName "Geneva"
}

resource 'TEXT' 1150 {
    "About this program\r"
    "Second line"
}

resource 'styl' 1150 {
    run { start 0 height 16 ascent 12 font 0 face 1 size 12 color { 0x0000, 0x0000, 0x0000 } }
    run { start 19 height 16 ascent 12 font 1 face 0 size 10 color { 0xFFFF, 0x0000, 0x0000 } }
}

resource 'CURS' 600 {
    image {
        "................"
        "......XXXX......"
        ".....X....X....."
        "....X......X...."
        "....X......X...."
        "....X......X...."
        ".....X....X....."
        "......XXXX......"
        "................"
        "................"
        "................"
        "................"
        "................"
        "................"
        "................"
        "................"
    }
    mask {
        "................"
        "......XXXX......"
        ".....XXXXXX....."
        "....XXXXXXXX...."
        "....XXXXXXXX...."
        "....XXXXXXXX...."
        ".....XXXXXX....."
        "......XXXX......"
        "................"
        "................"
        "................"
        "................"
        "................"
        "................"
        "................"
        "................"
    }
    hotSpot { 4, 8 }
}

resource 'acur' 129 { frames { 600, 601 } }

resource 'ics#' 128 {
    image {
        "XXXXXXXXXXXXXXXX"
        "X..............X"
        "X..............X"
        "X....XXXXXX....X"
        "X....X....X....X"
        "X....X....X....X"
        "X....X....X....X"
        "X....XXXXXX....X"
        "X..............X"
        "X..............X"
        "X..............X"
        "X..............X"
        "X..............X"
        "X..............X"
        "X..............X"
        "XXXXXXXXXXXXXXXX"
    }
    mask {
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
    }
}

resource 'ICN#' 128 {
    image {
        "................................"
        "................................"
        "..XXXXXXXXXXXXXXXXXXXXXXXXXXXX.."
        "..X..........................X.."
        "..X..........................X.."
        "..X..........................X.."
        "..X..........................X.."
        "..X..........................X.."
        "..X..........................X.."
        "..X..........................X.."
        "..X..........................X.."
        "..X..........................X.."
        "..X..........................X.."
        "..X..........................X.."
        "..X..........................X.."
        "..X..........................X.."
        "..X..........................X.."
        "..X..........................X.."
        "..X..........................X.."
        "..X..........................X.."
        "..X..........................X.."
        "..X..........................X.."
        "..X..........................X.."
        "..X..........................X.."
        "..X.................XXXXXX...X.."
        "..X..........................X.."
        "..X..........................X.."
        "..X..........................X.."
        "..X..........................X.."
        "..XXXXXXXXXXXXXXXXXXXXXXXXXXXX.."
        "................................"
        "................................"
    }
    mask {
        "................................"
        "................................"
        "..XXXXXXXXXXXXXXXXXXXXXXXXXXXX.."
        "..XXXXXXXXXXXXXXXXXXXXXXXXXXXX.."
        "..XXXXXXXXXXXXXXXXXXXXXXXXXXXX.."
        "..XXXXXXXXXXXXXXXXXXXXXXXXXXXX.."
        "..XXXXXXXXXXXXXXXXXXXXXXXXXXXX.."
        "..XXXXXXXXXXXXXXXXXXXXXXXXXXXX.."
        "..XXXXXXXXXXXXXXXXXXXXXXXXXXXX.."
        "..XXXXXXXXXXXXXXXXXXXXXXXXXXXX.."
        "..XXXXXXXXXXXXXXXXXXXXXXXXXXXX.."
        "..XXXXXXXXXXXXXXXXXXXXXXXXXXXX.."
        "..XXXXXXXXXXXXXXXXXXXXXXXXXXXX.."
        "..XXXXXXXXXXXXXXXXXXXXXXXXXXXX.."
        "..XXXXXXXXXXXXXXXXXXXXXXXXXXXX.."
        "..XXXXXXXXXXXXXXXXXXXXXXXXXXXX.."
        "..XXXXXXXXXXXXXXXXXXXXXXXXXXXX.."
        "..XXXXXXXXXXXXXXXXXXXXXXXXXXXX.."
        "..XXXXXXXXXXXXXXXXXXXXXXXXXXXX.."
        "..XXXXXXXXXXXXXXXXXXXXXXXXXXXX.."
        "..XXXXXXXXXXXXXXXXXXXXXXXXXXXX.."
        "..XXXXXXXXXXXXXXXXXXXXXXXXXXXX.."
        "..XXXXXXXXXXXXXXXXXXXXXXXXXXXX.."
        "..XXXXXXXXXXXXXXXXXXXXXXXXXXXX.."
        "..XXXXXXXXXXXXXXXXXXXXXXXXXXXX.."
        "..XXXXXXXXXXXXXXXXXXXXXXXXXXXX.."
        "..XXXXXXXXXXXXXXXXXXXXXXXXXXXX.."
        "..XXXXXXXXXXXXXXXXXXXXXXXXXXXX.."
        "..XXXXXXXXXXXXXXXXXXXXXXXXXXXX.."
        "..XXXXXXXXXXXXXXXXXXXXXXXXXXXX.."
        "................................"
        "................................"
    }
}

resource 'ics4' 128 {
    pixels {
        "0123456789ABCDEF"
        "123456789ABCDEF0"
        "23456789ABCDEF01"
        "3456789ABCDEF012"
        "456789ABCDEF0123"
        "56789ABCDEF01234"
        "6789ABCDEF012345"
        "789ABCDEF0123456"
        "89ABCDEF01234567"
        "9ABCDEF012345678"
        "ABCDEF0123456789"
        "BCDEF0123456789A"
        "CDEF0123456789AB"
        "DEF0123456789ABC"
        "EF0123456789ABCD"
        "F0123456789ABCDE"
    }
}

resource 'ics8' 128 {
    pixels {
        "00102030405060708090A0B0C0D0E0F0"
        "01112131415161718191A1B1C1D1E1F1"
        "02122232425262728292A2B2C2D2E2F2"
        "03132333435363738393A3B3C3D3E3F3"
        "04142434445464748494A4B4C4D4E4F4"
        "05152535455565758595A5B5C5D5E5F5"
        "06162636465666768696A6B6C6D6E6F6"
        "07172737475767778797A7B7C7D7E7F7"
        "08182838485868788898A8B8C8D8E8F8"
        "09192939495969798999A9B9C9D9E9F9"
        "0A1A2A3A4A5A6A7A8A9AAABACADAEAFA"
        "0B1B2B3B4B5B6B7B8B9BABBBCBDBEBFB"
        "0C1C2C3C4C5C6C7C8C9CACBCCCDCECFC"
        "0D1D2D3D4D5D6D7D8D9DADBDCDDDEDFD"
        "0E1E2E3E4E5E6E7E8E9EAEBECEDEEEFE"
        "0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFFF"
    }
}

resource 'cicn' 128 {
    depth 2
    colors {
        { 0, 0xFFFF, 0xFFFF, 0xFFFF }
        { 1, 0x0000, 0x0000, 0x0000 }
        { 2, 0xFFFF, 0xDDDD, 0x0000 }
        { 3, 0xC443, 0x0000, 0x0000 }
    }
    mask {
        "..XXXX.."
        ".XXXXXX."
        "XXXXXXXX"
        "XXXXXXXX"
        ".XXXXXX."
        "..XXXX.."
    }
    bitmap {
        "........"
        "..X..X.."
        "........"
        ".X....X."
        "..XXXX.."
        "........"
    }
    pixels {
        "00111100"
        "01222210"
        "12322321"
        "12222221"
        "01333310"
        "00111100"
    }
}

resource 'icns' 128 {
    'ics#' {
        image {
            "XXXXXXXXXXXXXXXX"
            "X..............X"
            "X..............X"
            "X..............X"
            "X..............X"
            "X..............X"
            "X..............X"
            "X..............X"
            "X..............X"
            "X..............X"
            "X..............X"
            "X..............X"
            "X..............X"
            "X..............X"
            "X..............X"
            "XXXXXXXXXXXXXXXX"
        }
        mask {
            "XXXXXXXXXXXXXXXX"
            "XXXXXXXXXXXXXXXX"
            "XXXXXXXXXXXXXXXX"
            "XXXXXXXXXXXXXXXX"
            "XXXXXXXXXXXXXXXX"
            "XXXXXXXXXXXXXXXX"
            "XXXXXXXXXXXXXXXX"
            "XXXXXXXXXXXXXXXX"
            "XXXXXXXXXXXXXXXX"
            "XXXXXXXXXXXXXXXX"
            "XXXXXXXXXXXXXXXX"
            "XXXXXXXXXXXXXXXX"
            "XXXXXXXXXXXXXXXX"
            "XXXXXXXXXXXXXXXX"
            "XXXXXXXXXXXXXXXX"
            "XXXXXXXXXXXXXXXX"
        }
    }
    'is32' {
        hex "0102 0304"
    }
}

resource 'PICT' 128 {
    frame { 0, 0, 8, 14 }
    bitmap {
        "....XXXXXX...."
        "...X......X..."
        "...X......X..."
        "..XXXXXXXXXX.."
        "..XXXXXXXXXX.."
        "..XXXXX.XXXX.."
        "..XXXXXXXXXX.."
        "..XXXXXXXXXX.."
    }
}

resource 'PPob' 1150 {
    object 'wind' {
        windID 1150
        layer 0
        attributes 0x80000000
        minWidth 240
        minHeight 128
        maxWidth 480
        maxHeight 320
        standardWidth 400
        standardHeight 240
        userCon 0
    }
    begin
        object 'pane' {
            paneID 'Bord'
            width 384
            height 160
            visible true
            enabled true
            bindLeft true
            bindTop true
            bindRight true
            bindBottom false
            left 8
            top 16
            userCon 0
            superView -1
        }
        begin
            object 'brda' {
                message 811
                executeHost true
                ownedByHost true
                penWidth 1
                penHeight 1
                penMode 8
                pattern "AA55AA55AA55AA55"
                foreColor { 0x0000, 0x0000, 0x0000 }
                backColor { 0xFFFF, 0xFFFF, 0xFFFF }
            }
        end
        dopl 'CTeV'
        object 'txtv' {
            paneID 'Text'
            width 368
            height 144
            left 16
            top 24
            imageWidth 368
            imageHeight 144
            textAttributes 0x0001
            textTraits 130
            textID 1150
        }
        user 'bbut'
        object 'HlpB' {
            paneID 8000
            width 24
            height 24
            valueMessage 900
            title "?"
            extra {
                hex "01"
            }
        }
        object 'Zstx' {
            paneID 8001
            textTraits 130
            text "Name:"
            extra {
                hex "02"
            }
        }
        object 'mpvw' {
            switchMessage 1003
            initialPanel 1
            panels { 25200, 25201 }
        }
        object 'radg' {
            radios { 1, 2, 'Rad3' }
        }
        object 'tabg' {
        }
        begin
        end
        object 'Xyzw' {
            extra {
                hex "0001 0203"
            }
        }
    end
}

resource 'PPob' 1151 {
    dopl 'QEBx'
    object 'Zdlg' {
        windID 1151
        extra {
            hex "0101 0000 0384 0000 0385"
        }
    }
}

# The suite's classes written by field name; the MLTE pane's own traits,
# limit and filter hide those of its base.
resource 'PPob' 1152 {
    object 'view' { paneID 1 width 320 height 200 }
    begin
        object 'push' { paneID 10 width 96 height 20 title "Save" }
        begin
            object 'ZCtM' { watchOption true optionText "Save All" optionMessage 901 }
            object 'ZDsM' { message 5 watchCommand true commandText "Cmd" }
        end
        object 'Zstr' { paneID 40 width 80 height 16 text "one" redrawMode 2 target 1 }
        object 'NDTr' { paneID 50 width 100 height 20 title "Options" textTraits 130 }
        object 'zmlt' { paneID 60 width 200 height 16 text "Hi" textTraits 130 maxChars 5 attributes 0x80
                        valueMessage 700 keyFilter 1 }
    end
}
