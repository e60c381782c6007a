# Gallery: a drag between two windows (uidump window gallery/drag.rsrc 5300,
# then 5301). The source window's list of items is dragged onto the drop
# target of the other window, which hilites while the drag is over it and
# receives the items on the drop; a drop anywhere else is refused.

resource 'WIND' 5300 { bounds { 40, 16, 200, 256 } procID 8 visible true goAway true refCon 0 title "Source" }
resource 'WIND' 5301 { bounds { 40, 280, 200, 520 } procID 8 visible true goAway true refCon 0 title "Target" }

resource 'PPob' 5300 "Drag source" {
    object 'wind' { windID 5300 }
    begin
        object 'capt' { paneID 1 width 224 height 16 left 8 top 8 text "Drag these items:" }
        object 'capt' { paneID 2 width 208 height 16 left 24 top 32 text "ReadMe" }
        object 'capt' { paneID 3 width 208 height 16 left 24 top 48 text "Disk Image.dmg" }
        object 'capt' { paneID 4 width 208 height 16 left 24 top 64 text "Block 1024" }
        object 'capt' { paneID 5 width 224 height 16 left 8 top 104 text "flavours 'TEXT' and 'hfs '" }
    end
}

resource 'PPob' 5301 "Drop target" {
    object 'wind' { windID 5301 }
    begin
        object 'capt' { paneID 1 width 224 height 16 left 8 top 8 text "Drop here:" }
        object 'gbox' { paneID 2 width 208 height 80 left 16 top 32 imageWidth 208 imageHeight 80 title "Drop area" }
        begin
            object 'capt' { paneID 3 width 176 height 16 left 16 top 32 text "items land here" }
        end
    end
}
