# Gallery: a window of each kind, one layout each (uidump window
# gallery/windows.rsrc ID). Each content is 24 x 3 cells with a caption
# naming its kind; layouts 1000-1005 by classic definition ID, 1010-1015
# the dialog and alert kinds, 1020 a floating window.

resource 'WIND' 1000 { bounds { 48, 16, 96, 208 } procID 8 visible true goAway true refCon 0 title "Document" }
resource 'WIND' 1001 { bounds { 48, 16, 96, 208 } procID 1 visible true goAway false refCon 0 title "" }
resource 'WIND' 1002 { bounds { 48, 16, 96, 208 } procID 2 visible true goAway false refCon 0 title "" }
resource 'WIND' 1003 { bounds { 48, 16, 96, 208 } procID 3 visible true goAway false refCon 0 title "" }
resource 'WIND' 1004 { bounds { 48, 16, 96, 208 } procID 5 visible true goAway false refCon 0 title "Movable" }
resource 'WIND' 1005 { bounds { 48, 16, 96, 208 } procID 4 visible true goAway true refCon 0 title "No grow" }
resource 'WIND' 1010 { bounds { 48, 16, 96, 208 } procID 1040 visible true goAway false refCon 0 title "" }
resource 'WIND' 1011 { bounds { 48, 16, 96, 208 } procID 1041 visible true goAway false refCon 0 title "" }
resource 'WIND' 1012 { bounds { 48, 16, 96, 208 } procID 1042 visible true goAway false refCon 0 title "" }
resource 'WIND' 1013 { bounds { 48, 16, 96, 208 } procID 1043 visible true goAway false refCon 0 title "Movable modal" }
resource 'WIND' 1014 { bounds { 48, 16, 96, 208 } procID 1044 visible true goAway false refCon 0 title "" }
resource 'WIND' 1015 { bounds { 48, 16, 96, 208 } procID 1045 visible true goAway false refCon 0 title "Alert" }
resource 'WIND' 1020 { bounds { 48, 16, 96, 208 } procID 1057 visible true goAway true refCon 0 title "Tools" }

resource 'PPob' 1000 "Window: document" {
    object 'wind' { windID 1000 attributes 0x07000000 }
    begin object 'capt' { paneID 1 width 176 height 16 left 8 top 16 text "zoomDocProc (8)" } end
}
resource 'PPob' 1001 "Window: dialog box" {
    object 'wind' { windID 1001 layer 0 attributes 0x80000000 }
    begin object 'capt' { paneID 1 width 176 height 16 left 8 top 16 text "dBoxProc (1)" } end
}
resource 'PPob' 1002 "Window: plain box" {
    object 'wind' { windID 1002 layer 0 attributes 0x80000000 }
    begin object 'capt' { paneID 1 width 176 height 16 left 8 top 16 text "plainDBox (2)" } end
}
resource 'PPob' 1003 "Window: shadow box" {
    object 'wind' { windID 1003 layer 0 attributes 0x80000000 }
    begin object 'capt' { paneID 1 width 176 height 16 left 8 top 16 text "altDBoxProc (3)" } end
}
resource 'PPob' 1004 "Window: movable box" {
    object 'wind' { windID 1004 layer 0 attributes 0x80000000 }
    begin object 'capt' { paneID 1 width 176 height 16 left 8 top 16 text "movableDBoxProc (5)" } end
}
resource 'PPob' 1005 "Window: no grow box" {
    object 'wind' { windID 1005 }
    begin object 'capt' { paneID 1 width 176 height 16 left 8 top 16 text "noGrowDocProc (4)" } end
}
resource 'PPob' 1010 "Window: plain dialog" {
    object 'wind' { windID 1010 layer 0 attributes 0x80000000 }
    begin object 'capt' { paneID 1 width 176 height 16 left 8 top 16 text "plain dialog (1040)" } end
}
resource 'PPob' 1011 "Window: shadow dialog" {
    object 'wind' { windID 1011 layer 0 attributes 0x80000000 }
    begin object 'capt' { paneID 1 width 176 height 16 left 8 top 16 text "shadow dialog (1041)" } end
}
resource 'PPob' 1012 "Window: modal dialog" {
    object 'wind' { windID 1012 layer 0 attributes 0x80000000 }
    begin object 'capt' { paneID 1 width 176 height 16 left 8 top 16 text "modal dialog (1042)" } end
}
resource 'PPob' 1013 "Window: movable modal" {
    object 'wind' { windID 1013 layer 0 attributes 0x80000000 }
    begin object 'capt' { paneID 1 width 176 height 16 left 8 top 16 text "movable modal (1043)" } end
}
resource 'PPob' 1014 "Window: alert" {
    object 'wind' { windID 1014 layer 0 attributes 0x80000000 }
    begin object 'capt' { paneID 1 width 176 height 16 left 8 top 16 text "alert (1044)" } end
}
resource 'PPob' 1015 "Window: movable alert" {
    object 'wind' { windID 1015 layer 0 attributes 0x80000000 }
    begin object 'capt' { paneID 1 width 176 height 16 left 8 top 16 text "movable alert (1045)" } end
}
resource 'PPob' 1020 "Window: floating" {
    object 'wind' { windID 1020 layer 1 }
    begin object 'capt' { paneID 1 width 176 height 16 left 8 top 16 text "floating (1057)" } end
}
