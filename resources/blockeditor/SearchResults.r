# The results of a catalog search (4500): the hits on the left, the path of
# the selected hit on the right, the selected file's details below; and the
# texts of a hit that cannot be opened (4600). A folder hides the details:
# the window erases what it redraws, so that none of a file's stay.

resource 'WIND' 4500 { bounds { 32, 8, 352, 632 } procID 0 visible false goAway true refCon 0
                       title "Search Results" }

resource 'PPob' 4500 "Search results" {
    object 'QXFL' base 'dlog' { windID 4500 layer 0 attributes 0x80020000 defaultButton 4501 cancelButton 4502 }
    begin
        object 'capt' { paneID 4504 width 288 height 16 left 16 top 16 text "Found:" }
        object 'capt' { paneID 4505 width 288 height 16 left 320 top 16 text "Where:" }
        object 'FlLC' base 'colv' { paneID 4503 width 288 height 160 left 16 top 32 rows 0 cols 1 rowHeight 16
                                    colWidth 288 cellDataSize 8 doubleClickMessage 4500 selectionMessage 4501
                                    extra { int16 0 } }
        object 'FlLC' base 'colv' { paneID 4507 width 288 height 160 left 320 top 32 rows 0 cols 1 rowHeight 16
                                    colWidth 288 cellDataSize 8 extra { int16 0 } }
        object 'view' { paneID 4509 width 592 height 64 left 16 top 208 }
        begin
            object 'capt' { paneID 4520 width 80 height 16 left 0 top 0 text "Type:" }
            object 'stxt' { paneID 4511 width 64 height 16 left 88 top 0 text "" }
            object 'capt' { paneID 4521 width 80 height 16 left 160 top 0 text "Creator:" }
            object 'stxt' { paneID 4510 width 64 height 16 left 248 top 0 text "" }
            object 'capt' { paneID 4522 width 80 height 16 left 0 top 16 text "Data:" }
            object 'stxt' { paneID 4512 width 200 height 16 left 88 top 16 text "" }
            object 'capt' { paneID 4523 width 80 height 16 left 312 top 16 text "Resource:" }
            object 'stxt' { paneID 4513 width 192 height 16 left 400 top 16 text "" }
            object 'capt' { paneID 4524 width 80 height 16 left 0 top 32 text "Created:" }
            object 'stxt' { paneID 4514 width 96 height 16 left 88 top 32 text "" }
            object 'stxt' { paneID 4515 width 96 height 16 left 88 top 48 text "" }
            object 'capt' { paneID 4525 width 80 height 16 left 200 top 32 text "Modified:" }
            object 'stxt' { paneID 4516 width 96 height 16 left 288 top 32 text "" }
            object 'stxt' { paneID 4517 width 96 height 16 left 288 top 48 text "" }
            object 'capt' { paneID 4526 width 96 height 16 left 400 top 32 text "Backed up:" }
            object 'stxt' { paneID 4518 width 88 height 16 left 504 top 32 text "" }
            object 'stxt' { paneID 4519 width 88 height 16 left 504 top 48 text "" }
        end
        object 'push' { paneID 4502 width 80 height 16 left 416 top 288 valueMessage 901 title "Close" }
        object 'push' { paneID 4501 width 96 height 16 left 512 top 288 valueMessage 900 title "Open"
                        isDefault true }
    end
}

resource 'STR#' 4600 "Opening a search result" {
    "The item could not be opened: its volume is no longer available."
}
