# Gallery: the toolkit's periphery, opened by the Pages menu's "Periphery"
# row. A table of planets that the arrow keys move through and typed
# letters select by type-ahead; a quiet pop-up whose items the Insert and
# Remove buttons beside it add and take away; a rotate control that steps
# 1, 2, 3 and back to 1; and a pane that lights up while the mouse is over
# it. Texts: 'STR#' 4500 the table's rows, 4501 the pop-up's first items,
# 4502 the page's lines: 1 before the selection, 2 before the pop-up's
# items, 3 before the rotation, 4 the pane dark, 5 the pane lit, 6 an
# inserted item (^0 its number), 7 nothing selected.

resource 'WIND' 4500 { bounds { 48, 96, 304, 616 } procID 0 visible true goAway true refCon 0
                       title "Periphery" }

resource 'STR#' 4500 { "Mercury" "Venus" "Earth" "Mars" "Jupiter" "Saturn" "Uranus" "Neptune" "Ceres" "Pluto" }
resource 'STR#' 4501 { "Red" "Green" "Blue" }
resource 'STR#' 4502 {
    "Selected: " "Items: " "Rotation: " "Hover over this pane" "The mouse is here" "New ^0" "none"
}

resource 'PPob' 4500 "Periphery" {
    object 'wind' { windID 4500 attributes 0x07000000 }
    begin
        object 'capt' { paneID 1 width 144 height 16 left 16 top 16 text "Arrows, or type:" }
        object 'GTbl' base 'tabv' { paneID 10 width 128 height 160 left 16 top 32 rows 0 cols 1
                                    rowHeight 16 colWidth 128 cellDataSize 0 extra { int8 1 } }
        object 'capt' { paneID 11 width 424 height 16 left 16 top 208 text "" }
        object 'GPop' base 'popm' { paneID 20 width 144 height 16 left 176 top 32 valueMessage 4520
                                    minValue 29999 procID 1008 extra { int8 1 } }
        object 'push' { paneID 21 width 80 height 16 left 352 top 32 valueMessage 4521 title "Insert" }
        object 'push' { paneID 22 width 80 height 16 left 352 top 64 valueMessage 4522 title "Remove" }
        object 'capt' { paneID 23 width 336 height 16 left 176 top 96 text "" }
        object 'GRot' base 'sctl' { paneID 30 width 80 height 16 left 176 top 128 valueMessage 4530
                                    value 1 minValue 1 maxValue 3 procID 0 title "Rotate" }
        object 'capt' { paneID 31 width 152 height 16 left 280 top 128 text "" }
        object 'GHov' base 'pane' { paneID 40 width 256 height 48 left 176 top 160 }
    end
}
