# The suite's about box, shown by every program's About command. "^0" in the
# title becomes the running program's name. The page buttons send 1150
# (about), 1151 (credits) and 1152 (information); each loads the 'TEXT' and
# 'styl' of that ID into the text view 'Text'. OK is pane 1.
resource 'WIND' 1150 { bounds { 80, 112, 368, 512 } procID 5 visible false goAway false refCon 0
                       title "About ^0" }

resource 'PPob' 1150 "About box" {
    object 'QEBx' { windID 1150 layer 0 attributes 0x80000000 extra { int8 0 int8 0 int32 1 int32 0 } }
    begin
        object 'push' { paneID 'Abou' width 96 height 16 left 16 top 16 valueMessage 1150 title "About" }
        object 'push' { paneID 'Cred' width 96 height 16 left 152 top 16 valueMessage 1151 title "Credits" }
        object 'push' { paneID 'Info' width 96 height 16 left 288 top 16 valueMessage 1152 title "Information" }
        object 'view' { paneID 'Bord' width 368 height 192 left 16 top 48 }
        begin
            object 'sclv' { paneID 2 width 368 height 192 left 0 top 0 horizLeftIndent -1 horizRightIndent 0
                            vertTopIndent 0 vertBottomIndent 0 barThickness 16 scrollingView 'Text' }
            begin
                object 'CTeV' base 'txtv' { paneID 'Text' width 352 height 192 left 0 top 0 imageWidth 352
                                            imageHeight 192 scrollUnitV 16 textAttributes 0xB000 textID 0 }
            end
        end
        object 'push' { paneID 1 width 80 height 16 left 304 top 256 valueMessage 900 title "OK" }
    end
}

# 1 before the version, 2 before the file name of programs 3, 4 and 13,
# 3 after a program's name, 4 the whole name of program 6.
resource 'STR#' 1151 "About box strings" {
    "Version "
    "Halvik "
    ", one of the Halvik Utilities"
    "Halvik Utilities"
}

resource 'TEXT' 1150 {
    "\r"
    "The Halvik Utilities look after disks: they show what a disk holds, "
    "mend damaged volumes, bring back lost files and erase disks for good. "
    "Each program does one of these jobs and they share one set of preferences.\r"
}
resource 'styl' 1150 { run { start 0 height 16 ascent 12 size 12 } }

resource 'TEXT' 1151 {
    "Made by the Halvik Utilities team: the people who write, test and "
    "support these programs.\r"
    "\r"
    "Thanks to everyone who sent in reports of their disks and their programs' faults.\r"
}
resource 'styl' 1151 { run { start 0 height 16 ascent 12 size 12 face 1 } run { start 33 height 16 ascent 12 size 12 } }

resource 'TEXT' 1152 {
    "Help: each program's Help menu opens its guide. Questions and reports "
    "go to the support address in the guide; say which program, its version "
    "and what the disk held.\r"
    "\r"
    "The programs need read access to the disks they inspect and write access "
    "to the disks they mend or erase. Keep a copy of a damaged disk before "
    "mending it.\r"
}
resource 'styl' 1152 { run { start 0 height 16 ascent 12 size 12 face 1 } run { start 4 height 16 ascent 12 size 12 } }
