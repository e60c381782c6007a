# The B-tree record window (PPob 137): the record's layout (PPob record
# template + 2100, in Templates.r) in the scroller's 'pane', the display
# radix below. Its titles (STR# 260, in Texts.r), texts (STR# 263) and the question
# asked before a changed record's window closes (alert 3216).

resource 'WIND' 137 { bounds { 32, 8, 352, 632 } procID 0 visible true goAway true refCon 0
                      title "Record" }

resource 'PPob' 137 "B-tree record window" {
    object 'BTrW' base 'Zwnd' { windID 137 layer 2 attributes 0x00020000 extra { int8 0 int8 0 } }
    begin
        object 'WMnu' { message -2 extra { int8 1 } }  # listed in the Window menu
        # The fields' commander: Tab steps through them.
        object 'tabg' { }
        begin
        object 'rgpv' { paneID 1019 width 256 height 16 left 8 top 0 initialRadio 1050 }
        begin
            object 'rdbt' { paneID 1050 width 120 height 16 left 0 top 0 maxValue 1 valueMessage 0x5F444543
                            title "Decimal" }
            object 'rdbt' { paneID 1051 width 120 height 16 left 128 top 0 maxValue 1 valueMessage 0x5F484558
                            title "Hex" }
        end
        object 'sclv' { paneID 'scrl' width 624 height 288 left 0 top 32 bindLeft true bindTop true bindRight true
                        bindBottom true horizLeftIndent 0
                        horizRightIndent 16 vertTopIndent 0 vertBottomIndent 16 barThickness 16
                        scrollingView 'pane' }
        begin
            object 'view' { paneID 'pane' width 608 height 272 left 0 top 0 bindLeft true bindTop true bindRight true
                            bindBottom true scrollUnitH 8 scrollUnitV 16 }
        end
        end
    end
}

# 1: what alert 3213 says could not be written. 2: a record that does not
# lie in its node; 3: a record that moved before it could be written back.
resource 'STR#' 263 "Record texts" {
    "The record"
    "Record %0 of node %1 does not fit in its node: its offset or length is damaged. It is not shown."
    "Record %0 of node %1 is no longer where it was in its node on the disk. Nothing was written."
}

# ^0: the record's index.
resource 'ALRT' 3216 { bounds { 0, 0, 112, 400 } items 3216 stages 0x5555 position 0x300A }
resource 'DITL' 3216 {
    button { bounds { 80, 24, 96, 128 } text "Revert" }
    button { bounds { 80, 184, 96, 272 } text "Cancel" }
    button { bounds { 80, 296, 96, 384 } text "Write" }
    staticText disabled { bounds { 16, 64, 64, 384 } text "Record ^0 has changes that are not written. Write them to the disk?" }
}
