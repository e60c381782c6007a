# The volume browser (133): the column header (pane 3) above the outline
# table (pane 2) in its scroller, laid on the 8 x 16 grid in 78 x 20 cells
# (the content of a window on a terminal of 80 x 24); the contextual
# menu's texts (269), the low-memory caution (274),
# the rows' text traits (145) and the free-memory levels of expansion
# ('DNTM' 128).

resource 'WIND' 133 { bounds { 32, 8, 352, 632 } procID 0 visible false goAway true refCon 0
                      title "Volume Browser" }

# The header's extra data: six (width, minimum) pairs; the first five are
# the columns (name, data size, resource size, type, creator), the sixth is
# kept but not drawn.
resource 'PPob' 133 "Volume browser" {
    object 'QXDW' base 'Zwnd' { windID 133 attributes 0x07000000 minWidth 320 minHeight 128 extra { int8 0 int8 0 } }
    begin
        object 'WMnu' { message -2 extra { int8 1 } }  # listed in the Window menu
        object 'DHDR' base 'pane' { paneID 3 width 608 height 16 left 0 top 0 bindLeft true bindRight true
                                    extra { int16 192 int16 120 int16 112 int16 64 int16 104 int16 64
                                            int16 128 int16 48 int16 56 int16 48 int16 16 int16 16 } }
        object 'sclv' { paneID 4 width 624 height 304 left 0 top 16 bindLeft true bindTop true bindRight true
                        bindBottom true
                        horizLeftIndent 0 horizRightIndent 16 vertTopIndent 0 vertBottomIndent 0
                        barThickness 16 scrollingView 2 }
        begin
            object 'QXOT' base 'otab' { paneID 2 width 608 height 304 left 0 top 0 bindLeft true bindTop true
                                        bindRight true bindBottom true imageWidth 608 imageHeight 304 scrollUnitV 16
                                        cols 1 rowHeight 16 colWidth 608 indentSize 16 }
        end
    end
}

# The contextual menu's items: 2 get info, 3 unmount, 5 open, 7 the first
# block, 8 the catalog node, 9 the catalog record (1, 4 and 6 unused).
resource 'STR#' 269 "Browser contextual menu" {
    "-"
    "Get Info"
    "Unmount Volume"
    "-"
    "Open"
    "-"
    "Go to First Block"
    "Show Catalog Node"
    "Show Catalog Record"
}

resource 'STR#' 274 "Browser memory" {
    "Memory is running low. Close some windows or collapse folders before opening more."
}

resource 'Txtr' 145 "browser rows" {
    size 10
    style 0
    justification 0
    mode 1
    color { 0x0000, 0x0000, 0x0000 }
    fontNumber 1
    fontName ""
}

# Free memory, in bytes, below which expanding a folder first warns (4 MB)
# and below which it is refused (1 MB).
data 'DNTM' 128 "Browser memory levels" {
    hex "00 40 00 00 00 10 00 00"
}
