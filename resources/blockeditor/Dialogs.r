# The block editor's dialogs and alerts, laid on the 8 x 16 grid: the block
# range (132), the text-smoothing advisory (140), the preferences (141),
# the string-list alerts 1000 (OK) and 1001 (OK and Cancel), and the large
# paste question 3205.

resource 'WIND' 132 { bounds { 112, 200, 304, 616 } procID 5 visible false goAway false refCon 0
                      title "Select Blocks" }

resource 'PPob' 132 "Block range" {
    object 'dlog' { windID 132 layer 0 attributes 0x80000000 defaultButton 1 cancelButton 2 }
    begin
        object 'capt' { paneID 10 width 136 height 16 left 16 top 16 text "First block:" }
        object 'capt' { paneID 11 width 136 height 16 left 16 top 48 text "Last block:" }
        object 'capt' { paneID 12 width 136 height 16 left 16 top 80 text "Blocks up to:" }
        object 'tabg' { }
        begin
            object 'D64s' base 'edit' { paneID 'FROM' width 232 height 16 left 168 top 16 maxChars 20
                                        attributes 0x80 keyFilter 1
                                        extra { int32 0 ostype 'FROM' int8 0 } }
            object 'D64s' base 'edit' { paneID '__TO' width 232 height 16 left 168 top 48 maxChars 20
                                        attributes 0x80 keyFilter 1
                                        extra { int32 0 ostype '__TO' int8 0 } }
        end
        object 'D64c' base 'stxt' { paneID 'TOTL' width 232 height 16 left 168 top 80 text "0" extra { int8 0 } }
        object 'rdbt' { paneID '_DEC' width 120 height 16 left 16 top 112 maxValue 1 valueMessage 0x5F444543
                        title "Decimal" }
        object 'rdbt' { paneID '_HEX' width 144 height 16 left 168 top 112 maxValue 1 valueMessage 0x5F484558
                        title "Hexadecimal" }
        object 'push' { paneID 2 width 80 height 16 left 224 top 160 valueMessage 901 title "Cancel" }
        object 'push' { paneID 1 width 80 height 16 left 320 top 160 valueMessage 900 title "OK" isDefault true }
    end
}

# The advisory's change button (901) is neither its default nor its cancel
# button: Return and Escape both keep the system's setting.
resource 'WIND' 140 { bounds { 96, 96, 304, 576 } procID 5 visible false goAway false refCon 0
                      title "Text Smoothing" }

resource 'PPob' 140 "Smoothing advisory" {
    object 'dlog' { windID 140 layer 0 attributes 0x80000000 defaultButton 1 cancelButton 1 }
    begin
        object 'stxt' { paneID 10 width 448 height 80 left 16 top 16
                        text "The system does not smooth text of 9 points and smaller, which makes the sector page's small type hard to read. Halvik Block Editor can set the system to smooth text from 9 points on; the change shows once the program is opened again, so it then quits." }
        object 'chbx' { paneID 100 width 448 height 16 left 16 top 112 maxValue 1 title "Do not show this again" }
        object 'push' { paneID 2 width 200 height 16 left 64 top 176 valueMessage 901 title "Change and Quit" }
        object 'push' { paneID 1 width 176 height 16 left 288 top 176 valueMessage 900 title "Keep Setting"
                        isDefault true }
    end
}

resource 'WIND' 141 { bounds { 112, 224, 288, 624 } procID 5 visible false goAway false refCon 0
                      title "Preferences" }

resource 'PPob' 141 "Preferences" {
    object 'dlog' { windID 141 layer 0 attributes 0x80000000 defaultButton 1 cancelButton 2 }
    begin
        object 'capt' { paneID 10 width 368 height 16 left 16 top 16 text "At start-up, open:" }
        object 'rgpv' { paneID 108 width 352 height 32 left 32 top 32 initialRadio 110 }
        begin
            object 'rdbt' { paneID 109 width 352 height 16 left 0 top 0 maxValue 1 title "The device picker" }
            object 'rdbt' { paneID 110 width 352 height 16 left 0 top 16 maxValue 1 title "The volume browser" }
        end
        object 'chbx' { paneID 111 width 368 height 16 left 16 top 80 maxValue 1
                        title "Write blocks of mounted volumes" }
        object 'push' { paneID 2 width 80 height 16 left 208 top 144 valueMessage 901 title "Cancel" }
        object 'push' { paneID 1 width 80 height 16 left 304 top 144 valueMessage 900 title "OK" isDefault true }
    end
}

# ^0 is the message.
resource 'ALRT' 1000 { bounds { 0, 0, 112, 400 } items 1000 stages 0x5555 position 0x300A }
resource 'DITL' 1000 {
    button { bounds { 80, 304, 96, 384 } text "OK" }
    staticText disabled { bounds { 16, 64, 64, 384 } text "^0" }
}

resource 'ALRT' 1001 { bounds { 0, 0, 112, 400 } items 1001 stages 0x5555 position 0x300A }
resource 'DITL' 1001 {
    button { bounds { 80, 304, 96, 384 } text "OK" }
    button { bounds { 80, 208, 96, 288 } text "Cancel" }
    staticText disabled { bounds { 16, 64, 64, 384 } text "^0" }
}

# Item 2 (Paste All) is the default, so item 1 (Cancel) is the cancel
# item: Escape, and an alert nobody answers, paste nothing.
resource 'ALRT' 3205 { bounds { 0, 0, 128, 432 } items 3205 stages 0xDDDD position 0x300A }
resource 'DITL' 3205 {
    button { bounds { 96, 336, 112, 416 } text "Cancel" }
    button { bounds { 96, 208, 112, 320 } text "Paste All" }
    staticText disabled { bounds { 16, 64, 80, 416 } text "The pasted data is larger than the block. Paste all of it over the blocks that follow on the disk?" }
}
