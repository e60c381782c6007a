# Gallery: a modal dialog shell (uidump window gallery/dialog.rsrc 4000): a
# movable modal window in the modal layer with its message, a name field and
# the places its default (900) and cancel (901) buttons take.

resource 'WIND' 4000 { bounds { 96, 160, 208, 480 } procID 5 visible true goAway false refCon 0 title "Save" }

resource 'PPob' 4000 "Dialog: save changes" {
    object 'wind' { windID 4000 layer 0 attributes 0x80000000 }
    begin
        object 'capt' { paneID 1 width 304 height 16 left 8 top 16 text "Save the changes before closing?" }
        object 'capt' { paneID 2 width 48 height 16 left 8 top 48 text "Name:" }
        object 'edit' { paneID 3 width 240 height 16 left 64 top 48 text "Untitled" }
        object 'plac' { paneID 901 width 80 height 16 left 136 top 80 }
        object 'plac' { paneID 900 width 80 height 16 left 224 top 80 }
    end
}
