# Gallery: the block editor's template view in a window of its own with the
# location fields it keeps in step, opened by the Pages menu's "Structure
# templates" row (tools/uigallery/GalleryStructureTemplates.cpp); the block
# editor's tests use the same layout. 'WIND'/'PPob' 4700: the window;
# 'MENU' 4700: the page's moves; 'STR#' 4700: the page's texts.

resource 'WIND' 4700 { bounds { 32, 8, 352, 632 } procID 0 visible true goAway true refCon 0
                       title "Structure templates" }

# Four rows above the page, in 78 columns: the sector with its total and
# the node with its total; the block's owner; the block with its total
# beside the number base; the structure at the sector. The fields stand two
# rows apart, so a frame (drawn in the rows above and below its field)
# never crosses another pane. The page takes the rest and follows the
# window when it grows.
resource 'PPob' 4700 "Template view window" {
    object 'wind' { windID 4700 attributes 0x07000000 }
    begin
        object 'capt' { width 56 height 16 left 8 top 0 text "Sector" }
        object 'tabg' { }
        begin
        object 'D64s' base 'edit' { paneID 1004 width 160 height 16 left 72 top 0 maxChars 20 attributes 0x80
                                    keyFilter 1 extra { int32 0 ostype 'SECd' int8 0 } }
        object 'capt' { width 24 height 16 left 240 top 0 text "of" }
        object 'D64c' base 'stxt' { paneID 1006 width 136 height 16 left 272 top 0 text "0" extra { int8 0 } }
        object 'stxt' { paneID 1014 width 232 height 16 left 272 top 48 }
        object 'rgpv' { paneID 1019 width 104 height 32 left 512 top 32 initialRadio 1050 }
        begin
            object 'rdbt' { paneID 1050 width 104 height 16 left 0 top 0 maxValue 1 valueMessage 0x5F444543
                            title "Decimal" }
            object 'rdbt' { paneID 1051 width 104 height 16 left 0 top 16 maxValue 1 valueMessage 0x5F484558
                            title "Hex" }
        end
        object 'capt' { width 56 height 16 left 8 top 32 text "Block" }
        object 'D64s' base 'edit' { paneID 1009 width 160 height 16 left 72 top 32 maxChars 20 attributes 0x80
                                    keyFilter 1 extra { int32 0 ostype 'ALCd' int8 0 } }
        object 'D64s' base 'edit' { paneID 1012 width 80 height 16 left 456 top 0 maxChars 10 attributes 0x80
                                    keyFilter 1 extra { int32 0 ostype 'NODd' int8 0 } }
        end
        object 'capt' { width 24 height 16 left 240 top 32 text "of" }
        object 'D64c' base 'stxt' { paneID 1010 width 136 height 16 left 272 top 32 text "0" extra { int8 0 } }
        object 'stxt' { paneID 1011 width 96 height 16 left 272 top 16 }
        object 'capt' { width 32 height 16 left 416 top 0 text "Node" }
        object 'capt' { width 24 height 16 left 544 top 0 text "of" }
        object 'D64c' base 'stxt' { paneID 1013 width 56 height 16 left 568 top 0 text "0" extra { int8 0 } }
        object 'QXts' base 'sclv' { paneID 1001 width 624 height 256 left 0 top 64 bindLeft true bindTop true
                                    bindRight true bindBottom true horizLeftIndent 0
                                    horizRightIndent 16 vertTopIndent 0 vertBottomIndent 16 barThickness 16
                                    scrollingView 'Pane' extra { int16 1 int16 1 int16 1 int16 1 } }
        begin
            # The template view under the page it fills; the page is what
            # scrolls, so that the bar reaches every row and the keys'
            # focus is brought into view.
            object 'QXtv' base 'view' { paneID 1002 width 608 height 240 left 0 top 0 bindLeft true bindTop true
                                        bindRight true bindBottom true }
            object 'view' { paneID 'Pane' width 608 height 240 left 0 top 0 bindLeft true bindTop true
                            bindRight true bindBottom true scrollUnitH 8 scrollUnitV 16 }
        end
    end
}

resource 'MENU' 4700 {
    title "Moves"
    item "Catalog Header" { key "1" command 3008 }
    item "Catalog Root" { key "2" command 3009 }
    item "Extents Header" { key "3" command 3006 }
    item "Extents Root" { key "4" command 3007 }
    item "Attributes Header" { key "5" command 3010 }
    item "Attributes Root" { key "6" command 3011 }
    item "Next Node" { key "]" command 3016 }
    item "Previous Node" { key "[" command 3017 }
    item "Parent Node" { key "U" command 3018 }
    item "Allocation File" { key "7" command 3013 }
    item "Startup File" { key "8" command 3012 }
    item "-" { enabled false }
    item "Write Block" { key "S" command 3030 }
    item "Revert Block" { command 11 }
    item "Decimal/Hex" { key "D" command 3027 }
    item "Automatic Templates" { command 3026 }
}

# 1 the file dialog's message; 2-4 how to open the image.
resource 'STR#' 4700 {
    "Choose a disk image to look at through the structure templates."
    "Open the image as a whole device, as its first HFS partition, or as a volume?"
}
