# Gallery: the colour picker and the file dialogs.
#   5500  the colour picker as the system shows it for GetColor and
#         PickColor: the prompt, the three components (0-65535, integer
#         fields) and the default and cancel buttons;
#   5510  a window whose buttons open the file dialogs: open a file, choose a
#         folder, a volume or any item, and save a file;
#   5511  the open dialog's layout: the place, its items and the buttons.

resource 'WIND' 5500 { bounds { 96, 160, 280, 448 } procID 5 visible true goAway false refCon 0 title "Color" }
resource 'WIND' 5510 { bounds { 40, 16, 232, 256 } procID 8 visible true goAway true refCon 0 title "Files" }
resource 'WIND' 5511 { bounds { 80, 160, 352, 560 } procID 5 visible true goAway false refCon 0 title "Open" }
resource 'MENU' 5511 { title "Place" item "Scratch" { } item "Macintosh HD" { } }
# The open dialog's sample items (its list's pane ID names them).
resource 'STR#' 5512 { "Applications" "Disk.img" "Notes" "ReadMe" }

resource 'PPob' 5500 "Highlight colour picker" {
    object 'dlog' { windID 5500 layer 0 attributes 0x80000000 defaultButton 1 cancelButton 2 }
    begin
        object 'capt' { paneID 10 width 256 height 16 left 16 top 16 text "Choose a highlight colour:" }
        object 'tabg' { }
        begin
            object 'capt' { paneID 11 width 64 height 16 left 16 top 48 text "Red:" }
            object 'edit' { paneID 21 width 64 height 16 left 88 top 48 text "65535" maxChars 5 attributes 0x80 keyFilter 1 }
            object 'capt' { paneID 12 width 64 height 16 left 16 top 80 text "Green:" }
            object 'edit' { paneID 22 width 64 height 16 left 88 top 80 text "32768" maxChars 5 attributes 0x80 keyFilter 1 }
            object 'capt' { paneID 13 width 64 height 16 left 16 top 112 text "Blue:" }
            object 'edit' { paneID 23 width 64 height 16 left 88 top 112 text "0" maxChars 5 attributes 0x80 keyFilter 1 }
        end
        object 'push' { paneID 2 width 64 height 20 left 128 top 144 valueMessage 901 title "Cancel" }
        object 'push' { paneID 1 width 64 height 20 left 208 top 144 valueMessage 900 title "OK" isDefault true }
    end
}

resource 'PPob' 5510 "File dialogs (class library)" {
    object 'wind' { windID 5510 }
    begin
        object 'push' { paneID 1 width 208 height 20 left 16 top 16 valueMessage 5511 title "Open File..." }
        object 'push' { paneID 2 width 208 height 20 left 16 top 48 valueMessage 5512 title "Choose Folder..." }
        object 'push' { paneID 3 width 208 height 20 left 16 top 80 valueMessage 5513 title "Choose Volume..." }
        object 'push' { paneID 4 width 208 height 20 left 16 top 112 valueMessage 5514 title "Choose Item..." }
        object 'push' { paneID 5 width 208 height 20 left 16 top 144 valueMessage 5515 title "Save As..." }
    end
}

resource 'PPob' 5511 "Open dialog (class library)" {
    object 'dlog' { windID 5511 layer 0 attributes 0x80000000 defaultButton 1 cancelButton 2 }
    begin
        object 'popb' { paneID 10 width 368 height 20 left 16 top 16 value 1 title "From:" menuID 5511 titleWidth 48 }
        object 'sclv' { paneID 11 width 368 height 160 left 16 top 48 horizLeftIndent 0 horizRightIndent 16
                        vertTopIndent 0 vertBottomIndent 0 barThickness 16 scrollingView 5512 }
        begin
            object 'tabv' { paneID 5512 width 352 height 160 left 0 top 0 imageWidth 352 imageHeight 160
                            scrollUnitV 16 rows 10 cols 1 rowHeight 16 colWidth 352 }
        end
        object 'push' { paneID 2 width 64 height 20 left 232 top 224 valueMessage 901 title "Cancel" }
        object 'push' { paneID 1 width 64 height 20 left 312 top 224 valueMessage 900 title "Open" isDefault true }
    end
}
