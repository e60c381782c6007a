# The volume browser's header and item actions: the column titles and row
# texts (STR# 267), the header's text traits (132 on screen, 137 in
# print), the column-resize cursor (600), the lock icons (1128 locked,
# 1129 unlocked, 1130 unknown), the delete question (135) and the alerts of
# deleting and unmounting (^0 the error number or the count).

resource 'STR#' 267 "Browser texts" {
    ""
    "items"
    ""
    "MB"
    ""
    " free of "
    "No free space"
    "Mac OS Extended"
    "GB"
    "Mac OS Standard"
    # 11-15: the column titles.
    "Name"
    "Data"
    "Resource"
    "Type"
    "Creator"
    "item"
    "Untitled"
    # 18 where a volume row lies (^0 its node, ^2 the drive or image
    # file), 19 a disk not known.
    "^0 ^2"
    ""
}

resource 'Txtr' 132 "browser header" {
    size 10
    style 0
    justification 0
    mode 1
    color { 0x0000, 0x0000, 0x0000 }
    fontNumber 1
    fontName ""
}

resource 'Txtr' 137 "browser header in print" {
    size 9
    style 0
    justification 0
    mode 1
    color { 0x0000, 0x0000, 0x0000 }
    fontNumber 1
    fontName ""
}

resource 'CURS' 600 "column resize" {
    image {
        "................"
        ".....X....X....."
        ".....X....X....."
        ".....X....X....."
        ".....X....X....."
        "...X.X....X.X..."
        "..XX.X....X.XX.."
        ".XXXXX....XXXXX."
        "..XX.X....X.XX.."
        "...X.X....X.X..."
        ".....X....X....."
        ".....X....X....."
        ".....X....X....."
        ".....X....X....."
        "................"
        "................"
    }
    mask {
        "................"
        ".....X....X....."
        ".....X....X....."
        ".....X....X....."
        ".....X....X....."
        "...X.X....X.X..."
        "..XX.X....X.XX.."
        ".XXXXX....XXXXX."
        "..XX.X....X.XX.."
        "...X.X....X.X..."
        ".....X....X....."
        ".....X....X....."
        ".....X....X....."
        ".....X....X....."
        "................"
        "................"
    }
    hotSpot { 7, 7 }
}

resource 'ics#' 1128 "locked" {
    image {
        "................"
        "......XXXX......"
        ".....X....X....."
        "....X......X...."
        "....X......X...."
        "....X......X...."
        "...XXXXXXXXXX..."
        "...X........X..."
        "...X...XX...X..."
        "...X...XX...X..."
        "...X........X..."
        "...XXXXXXXXXX..."
        "................"
        "................"
        "................"
        "................"
    }
    mask {
        "................"
        "......XXXX......"
        ".....X....X....."
        "....X......X...."
        "....X......X...."
        "....X......X...."
        "...XXXXXXXXXX..."
        "...X........X..."
        "...X...XX...X..."
        "...X...XX...X..."
        "...X........X..."
        "...XXXXXXXXXX..."
        "................"
        "................"
        "................"
        "................"
    }
}

resource 'ics#' 1129 "unlocked" {
    image {
        "................"
        "......XXXX......"
        ".....X....X....."
        "....X......X...."
        "....X..........."
        "....X..........."
        "...XXXXXXXXXX..."
        "...X........X..."
        "...X...XX...X..."
        "...X...XX...X..."
        "...X........X..."
        "...XXXXXXXXXX..."
        "................"
        "................"
        "................"
        "................"
    }
    mask {
        "................"
        "......XXXX......"
        ".....X....X....."
        "....X......X...."
        "....X..........."
        "....X..........."
        "...XXXXXXXXXX..."
        "...X........X..."
        "...X...XX...X..."
        "...X...XX...X..."
        "...X........X..."
        "...XXXXXXXXXX..."
        "................"
        "................"
        "................"
        "................"
    }
}

resource 'ics#' 1130 "lock unknown" {
    image {
        "................"
        "......XXXX......"
        ".....X....X....."
        "..........X....."
        ".........X......"
        "........X......."
        ".......X........"
        ".......X........"
        "................"
        ".......X........"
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
        ".....X....X....."
        "..........X....."
        ".........X......"
        "........X......."
        ".......X........"
        ".......X........"
        "................"
        ".......X........"
        "................"
        "................"
        "................"
        "................"
        "................"
        "................"
    }
}

# Panes 4 (No) and 5 (All) are hidden when one item is deleted. Escape is
# Cancel, so nobody's answer deletes nothing.
resource 'WIND' 135 { bounds { 128, 160, 272, 624 } procID 5 visible false goAway false refCon 0
                      title "Delete" }

resource 'PPob' 135 "Delete question" {
    object 'dlog' { windID 135 layer 0 attributes 0x80000000 defaultButton 1 cancelButton 2 }
    begin
        object 'stxt' { paneID 6 width 432 height 48 left 16 top 16 text "" }
        object 'push' { paneID 5 width 64 height 16 left 16 top 96 valueMessage 0x25414C4C title "All" }
        object 'push' { paneID 2 width 80 height 16 left 184 top 96 valueMessage 0x25434E4C title "Cancel" }
        object 'push' { paneID 4 width 64 height 16 left 280 top 96 valueMessage 0x25254E4F title "No" }
        object 'push' { paneID 1 width 80 height 16 left 368 top 96 valueMessage 0x25594553 title "Yes"
                        isDefault true }
    end
}

resource 'ALRT' 3202 { bounds { 0, 0, 112, 400 } items 3202 stages 0x5555 position 0x300A }
resource 'DITL' 3202 {
    button { bounds { 80, 304, 96, 384 } text "OK" }
    staticText disabled { bounds { 16, 64, 64, 384 } text "The item could not be deleted: ^1 (error ^0)." }
}

resource 'ALRT' 3206 { bounds { 0, 0, 112, 400 } items 3206 stages 0x5555 position 0x300A }
resource 'DITL' 3206 {
    button { bounds { 80, 304, 96, 384 } text "OK" }
    staticText disabled { bounds { 16, 64, 64, 384 } text "The item is in use and could not be deleted." }
}

resource 'ALRT' 3207 { bounds { 0, 0, 112, 400 } items 3207 stages 0x5555 position 0x300A }
resource 'DITL' 3207 {
    button { bounds { 80, 304, 96, 384 } text "OK" }
    staticText disabled { bounds { 16, 64, 64, 384 } text "The file is open and could not be deleted. Close it first." }
}

resource 'ALRT' 3209 { bounds { 0, 0, 112, 400 } items 3209 stages 0x5555 position 0x300A }
resource 'DITL' 3209 {
    button { bounds { 80, 304, 96, 384 } text "OK" }
    staticText disabled { bounds { 16, 64, 64, 384 } text "The volume could not be unmounted: ^1 (error ^0)." }
}

resource 'ALRT' 3212 { bounds { 0, 0, 112, 400 } items 3212 stages 0x5555 position 0x300A }
resource 'DITL' 3212 {
    button { bounds { 80, 304, 96, 384 } text "OK" }
    staticText disabled { bounds { 16, 64, 64, 384 } text "^0 items were deleted." }
}
