# Gallery: a list, a table and an outline (uidump window gallery/lists.rsrc
# 5200), each in a scroller with its column headings above it. The list is a
# one-column table of 16-pixel rows, the table has four columns of 64 pixels,
# the outline indents 16 pixels a level. A layout holds no cell data: the
# sample rows come from the 'STR#' each table's pane ID names, which the
# gallery and uidump read (a table fills row by row; an outline nests an
# item two spaces a level).

resource 'WIND' 5200 { bounds { 40, 16, 304, 560 } procID 8 visible true goAway true refCon 0 title "Lists" }

resource 'STR#' 5203 { "Macintosh HD" "Scratch" "Backup" "Disk Image" "Untitled" "Archive 2026" }
resource 'STR#' 5206 {
    "ReadMe" "text" "4 KB" "Dec 12"
    "Disk.img" "image" "20 MB" "Dec 13"
    "Notes" "folder" "--" "Dec 14"
    "Block 1024" "sector" "512 B" "Dec 14"
}
resource 'STR#' 5209 {
    "Volumes" "  Macintosh HD" "    System" "    Users" "  Scratch" "Images" "  Disk.img"
}

resource 'PPob' 5200 "Lists, tables and outline" {
    object 'wind' { windID 5200 attributes 0x07000000 }
    begin
        object 'capt' { paneID 1 width 136 height 16 left 8 top 8 text "List" }
        object 'sclv' { paneID 2 width 136 height 200 left 8 top 24 horizLeftIndent 0 horizRightIndent 16
                        vertTopIndent 0 vertBottomIndent 0 barThickness 16 scrollingView 5203 }
        begin
            object 'tabv' { paneID 5203 width 120 height 200 left 0 top 0 imageWidth 120 imageHeight 320
                            scrollUnitV 16 rows 20 cols 1 rowHeight 16 colWidth 120 }
        end
        object 'capt' { paneID 4 width 272 height 16 left 152 top 8 text "Name    Kind    Size    Date" }
        object 'sclv' { paneID 5 width 272 height 200 left 152 top 24 horizLeftIndent 0 horizRightIndent 16
                        vertTopIndent 0 vertBottomIndent 16 barThickness 16 scrollingView 5206 }
        begin
            object 'tabv' { paneID 5206 width 256 height 184 left 0 top 0 imageWidth 256 imageHeight 512
                            scrollUnitV 16 rows 32 cols 4 rowHeight 16 colWidth 64 }
        end
        object 'capt' { paneID 7 width 104 height 16 left 432 top 8 text "Outline" }
        object 'sclv' { paneID 8 width 104 height 200 left 432 top 24 horizLeftIndent 0 horizRightIndent 16
                        vertTopIndent 0 vertBottomIndent 0 barThickness 16 scrollingView 5209 }
        begin
            object 'otab' { paneID 5209 width 88 height 200 left 0 top 0 imageWidth 88 imageHeight 200
                            scrollUnitV 16 cols 1 rowHeight 16 colWidth 88 indentSize 16 }
        end
    end
}
