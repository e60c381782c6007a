# Gallery: nested views with bindings and a scrolling image (uidump window
# gallery/views.rsrc 2000). View 10 follows the window on every side; view
# 11 inside it keeps to its left and top; view 20 shows a 64 x 6 cell image
# scrolled 8 cells right and 1 row down, so that its captions are cut at
# the frame. The edit field is the window's target.

resource 'WIND' 2000 { bounds { 48, 16, 240, 336 } procID 8 visible true goAway true refCon 0 title "Views" }

resource 'PPob' 2000 "Views and scrolling" {
    object 'wind' { windID 2000 attributes 0x07000000 minWidth 160 minHeight 96 }
    begin
        object 'view' { paneID 10 width 304 height 96 left 8 top 0 bindLeft true bindTop true
                        bindRight true bindBottom true imageWidth 304 imageHeight 96 }
        begin
            object 'capt' { paneID 12 width 288 height 16 left 0 top 0 text "view 10: bound on all sides" }
            object 'view' { paneID 11 width 144 height 48 left 8 top 16 bindLeft true bindTop true
                            imageWidth 144 imageHeight 48 }
            begin
                object 'capt' { paneID 13 width 136 height 16 left 0 top 0 text "view 11: L T" }
                object 'capt' { paneID 14 width 136 height 16 left 0 top 16 text "nested in 10" }
            end
            object 'edit' { paneID 30 width 128 height 16 left 168 top 32 bindRight true text "target" }
        end
        object 'view' { paneID 20 width 304 height 64 left 8 top 112 bindLeft true bindRight true
                        bindBottom true imageWidth 512 imageHeight 96 scrollPosH 64 scrollPosV 16
                        scrollUnitH 8 scrollUnitV 16 }
        begin
            object 'capt' { paneID 21 width 200 height 16 left 0 top 0 text "image origin (scrolled out)" }
            object 'capt' { paneID 22 width 296 height 16 left 40 top 16 text "view 20: cut on the left..." }
            object 'capt' { paneID 23 width 296 height 16 left 64 top 32 text "the image scrolled 64,16 px" }
            object 'capt' { paneID 24 width 160 height 16 left 280 top 48 text "...and on the right" }
        end
    end
}
