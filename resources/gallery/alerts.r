# Gallery: alerts and a modal dialog (uidump window gallery/alerts.rsrc ID).
#   5400-5402  classic alerts of one, two and three buttons: the stop, note
#              and caution icons, the message, the default button ringed
#              (the 'ALRT'/'DITL' pairs of the same IDs hold the same alerts
#              for the Dialog Manager: Alert(5400 + n, nil));
#   5410-5412  standard alerts of one to three buttons, movable, with the
#              bold message and the informative text below it;
#   5420       a modal dialog with a field and its default and cancel buttons.

resource 'WIND' 5400 { bounds { 80, 160, 192, 480 } procID 1 visible true goAway false refCon 0 title "" }
resource 'WIND' 5410 { bounds { 80, 160, 224, 560 } procID 5 visible true goAway false refCon 0 title "" }
resource 'WIND' 5420 { bounds { 96, 160, 232, 480 } procID 5 visible true goAway false refCon 0 title "Rename" }

resource 'PPob' 5400 "Alert: read error" {
    object 'dlog' { windID 5400 layer 0 defaultButton 1 cancelButton 1 }
    begin
        object 'icnp' { paneID 10 width 32 height 32 left 16 top 16 iconID 0 }
        object 'stxt' { paneID 11 width 240 height 48 left 64 top 16 text "The disk could not be read. It may be damaged." }
        object 'push' { paneID 1 width 64 height 20 left 240 top 80 valueMessage 900 title "OK" isDefault true }
    end
}

resource 'PPob' 5401 "Alert: mount read-only" {
    object 'dlog' { windID 5400 layer 0 defaultButton 1 cancelButton 2 }
    begin
        object 'icnp' { paneID 10 width 32 height 32 left 16 top 16 iconID 1 }
        object 'stxt' { paneID 11 width 240 height 48 left 64 top 16 text "Mount the volume \"Backup\" read-only?" }
        object 'push' { paneID 2 width 64 height 20 left 160 top 80 valueMessage 901 title "Cancel" }
        object 'push' { paneID 1 width 64 height 20 left 240 top 80 valueMessage 900 title "Mount" isDefault true }
    end
}

resource 'PPob' 5402 "Alert: save changes" {
    object 'dlog' { windID 5400 layer 0 defaultButton 1 cancelButton 2 }
    begin
        object 'icnp' { paneID 10 width 32 height 32 left 16 top 16 iconID 2 }
        object 'stxt' { paneID 11 width 240 height 48 left 64 top 16 text "Save changes to the partition map before closing?" }
        object 'push' { paneID 3 width 96 height 20 left 16 top 80 valueMessage 5403 title "Don't Save" }
        object 'push' { paneID 2 width 64 height 20 left 160 top 80 valueMessage 901 title "Cancel" }
        object 'push' { paneID 1 width 64 height 20 left 240 top 80 valueMessage 900 title "Save" isDefault true }
    end
}

resource 'PPob' 5410 "Alert: unmount failed" {
    object 'dlog' { windID 5410 layer 0 attributes 0x80000000 defaultButton 1 cancelButton 1 }
    begin
        object 'icnp' { paneID 10 width 32 height 32 left 16 top 16 iconID 0 }
        object 'stxt' { paneID 11 width 320 height 16 left 64 top 16 text "The volume could not be unmounted." }
        object 'stxt' { paneID 12 width 320 height 32 left 64 top 40 text "A file on it is still open." }
        object 'push' { paneID 1 width 72 height 20 left 312 top 112 valueMessage 900 title "OK" isDefault true }
    end
}

resource 'PPob' 5411 "Alert: erase disk" {
    object 'dlog' { windID 5410 layer 0 attributes 0x80000000 defaultButton 1 cancelButton 2 }
    begin
        object 'icnp' { paneID 10 width 32 height 32 left 16 top 16 iconID 2 }
        object 'stxt' { paneID 11 width 320 height 16 left 64 top 16 text "Erase the disk \"Scratch\"?" }
        object 'stxt' { paneID 12 width 320 height 32 left 64 top 40 text "Every file on it will be lost." }
        object 'push' { paneID 2 width 72 height 20 left 224 top 112 valueMessage 901 title "Cancel" }
        object 'push' { paneID 1 width 72 height 20 left 312 top 112 valueMessage 900 title "Erase" isDefault true }
    end
}

resource 'PPob' 5412 "Alert: replace file" {
    object 'dlog' { windID 5410 layer 0 attributes 0x80000000 defaultButton 1 cancelButton 2 }
    begin
        object 'icnp' { paneID 10 width 32 height 32 left 16 top 16 iconID 2 }
        object 'stxt' { paneID 11 width 320 height 16 left 64 top 16 text "Replace \"Disk.img\"?" }
        object 'stxt' { paneID 12 width 320 height 32 left 64 top 40 text "A file of that name already exists." }
        object 'push' { paneID 3 width 96 height 20 left 16 top 112 valueMessage 5413 title "Keep Both" }
        object 'push' { paneID 2 width 72 height 20 left 224 top 112 valueMessage 901 title "Cancel" }
        object 'push' { paneID 1 width 72 height 20 left 312 top 112 valueMessage 900 title "Replace" isDefault true }
    end
}

resource 'PPob' 5420 "Dialog: rename" {
    object 'dlog' { windID 5420 layer 0 attributes 0x80000000 defaultButton 1 cancelButton 2 }
    begin
        object 'tabg' { }
        begin
            object 'capt' { paneID 10 width 288 height 16 left 16 top 16 text "New name of the volume:" }
            object 'edit' { paneID 11 width 288 height 16 left 16 top 40 text "Untitled" maxChars 27 attributes 0x80 keyFilter 3 }
        end
        object 'push' { paneID 2 width 64 height 20 left 160 top 96 valueMessage 901 title "Cancel" }
        object 'push' { paneID 1 width 64 height 20 left 240 top 96 valueMessage 900 title "Rename" isDefault true }
    end
}

resource 'ALRT' 5400 { bounds { 80, 160, 192, 480 } items 5400 stages 0x5555 }
resource 'DITL' 5400 {
    button { bounds { 80, 240, 100, 304 } text "OK" }
    staticText disabled { bounds { 16, 64, 64, 304 } text "The disk could not be read. It may be damaged." }
}
resource 'ALRT' 5401 { bounds { 80, 160, 192, 480 } items 5401 stages 0x5555 }
resource 'DITL' 5401 {
    button { bounds { 80, 240, 100, 304 } text "Mount" }
    button { bounds { 80, 160, 100, 224 } text "Cancel" }
    staticText disabled { bounds { 16, 64, 64, 304 } text "Mount the volume \"Backup\" read-only?" }
}
resource 'ALRT' 5402 { bounds { 80, 160, 192, 480 } items 5402 stages 0x5555 }
resource 'DITL' 5402 {
    button { bounds { 80, 240, 100, 304 } text "Save" }
    button { bounds { 80, 160, 100, 224 } text "Cancel" }
    button { bounds { 80, 16, 100, 96 } text "Don't Save" }
    staticText disabled { bounds { 16, 64, 64, 304 } text "Save changes to the partition map before closing?" }
}
