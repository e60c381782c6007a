# Gallery: every control of the class library in one window (uidump window
# gallery/controls.rsrc 5000). Left: buttons, check box, radio group,
# disclosure triangle, toggle and icon buttons, separator, static text,
# progress bars (determinate and indeterminate), a scroll bar and a popup
# button. Right: tabs, a group box with a focus border round an edit field,
# a scroller, an icon pane, a picture, standard controls and a standard
# popup menu. The default button wears its ring.

resource 'WIND' 5000 { bounds { 40, 16, 400, 528 } procID 8 visible true goAway true refCon 0 title "Controls" }
resource 'MENU' 5000 { title "Kind" item "HFS" { } item "HFS Plus" { } item "Free space" { } }
resource 'STR#' 5000 { "General" "Volumes" "Blocks" }

resource 'PPob' 5000 "Control classes" {
    object 'wind' { windID 5000 attributes 0x07000000 }
    begin
        object 'push' { paneID 1 width 72 height 20 left 8 top 8 valueMessage 900 title "OK" isDefault true }
        object 'push' { paneID 2 width 72 height 20 left 96 top 8 valueMessage 901 title "Cancel" }
        object 'bbut' { paneID 3 width 88 height 20 left 8 top 36 valueMessage 5003 title "Bevel" }
        object 'chbx' { paneID 4 width 120 height 16 left 8 top 64 value 1 maxValue 1 title "Check box" }
        object 'rgpv' { paneID 5 width 200 height 32 left 8 top 84 initialRadio 51 }
        begin
            object 'rdbt' { paneID 51 width 96 height 16 left 0 top 0 maxValue 1 title "Radio one" }
            object 'rdbt' { paneID 52 width 96 height 16 left 0 top 16 maxValue 1 title "Radio two" }
        end
        object 'dtri' { paneID 6 width 16 height 16 left 8 top 120 }
        object 'capt' { paneID 7 width 96 height 16 left 32 top 120 text "Disclosure" }
        object 'tbut' { paneID 8 width 32 height 32 left 136 top 116 maxValue 1 onID 1 offID 2 }
        object 'butn' { paneID 9 width 32 height 32 left 176 top 116 normalID 0 pushedID 0 }
        object 'sepl' { paneID 10 width 216 height 2 left 8 top 156 }
        object 'stxt' { paneID 11 width 216 height 16 left 8 top 164 text "Static text" }
        object 'pbar' { paneID 12 width 216 height 16 left 8 top 188 value 40 maxValue 100 }
        object 'pbar' { paneID 13 width 216 height 16 left 8 top 212 maxValue 100 indeterminate true }
        object 'sbar' { paneID 14 width 216 height 16 left 8 top 236 value 30 maxValue 100 }
        object 'popb' { paneID 15 width 216 height 20 left 8 top 260 value 2 title "Kind:" menuID 5000 titleWidth 48 }
        object 'sctl' { paneID 16 width 96 height 20 left 8 top 288 procID 368 title "Std push" }
        object 'sctl' { paneID 17 width 120 height 16 left 112 top 290 maxValue 1 value 1 procID 369 title "Std box" }
        object 'popm' { paneID 18 width 216 height 20 left 8 top 316 minValue 5000 procID 1008 value 1 }

        object 'tabs' { paneID 20 width 264 height 96 left 240 top 8 value 1 tabsID 5000 }
        object 'gbox' { paneID 21 width 264 height 56 left 240 top 112 title "Group" }
        begin
            object 'fbrd' { paneID 22 width 136 height 24 left 8 top 24 insetPane 23 commanderPane 23 }
            begin
                object 'edit' { paneID 23 width 128 height 16 left 4 top 4 text "focus" }
            end
        end
        object 'sclv' { paneID 24 width 184 height 96 left 240 top 176 horizLeftIndent 0 horizRightIndent 16
                        vertTopIndent 0 vertBottomIndent 16 barThickness 16 scrollingView 25 }
        begin
            object 'view' { paneID 25 width 168 height 80 left 0 top 0 imageWidth 320 imageHeight 160
                            scrollUnitH 8 scrollUnitV 16 }
            begin
                object 'capt' { paneID 26 width 320 height 16 left 0 top 0 text "a scroller's image, 320 x 160" }
                object 'capt' { paneID 27 width 320 height 16 left 0 top 16 text "line two" }
                object 'capt' { paneID 28 width 320 height 16 left 0 top 32 text "line three" }
            end
        end
        object 'icnp' { paneID 29 width 32 height 32 left 440 top 176 iconID 2 }
        object 'pict' { paneID 30 width 64 height 48 left 440 top 224 imageWidth 64 imageHeight 48 pictureID 0 }
    end
}
