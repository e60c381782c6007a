# What the three stand-ins share: the menu bar (the file menu of each
# stand-in's own file, the Window menu 136), the utilities the recovery and
# wipe stand-ins list, and the window with its button, whose title changes
# while Option is held.

resource 'MBAR' 128 { 128, 136 }

resource 'MENU' 136 {
    title "Window"
}

# Utilities 11 and 12: the recovery and wipe stand-ins, by their test
# signatures (type 'HvXa').
resource 'Util' 21011 { int16 0 ostype 'HvXa' ostype 'HvXr' int32 0 pstring "Recovery Stand-in" pstring "" }
resource 'Util' 21012 { int16 0 ostype 'HvXa' ostype 'HvXw' int32 0 pstring "Wipe Stand-in" pstring "" }
resource 'Uinf' 21000 { int16 2 hex "0B 0C" }

resource 'PPob' 128 "Stand-in window" {
    object 'Zwnd' { windID 128 extra { int8 0 int8 0 } }
    begin
        object 'WMnu' { message -2 extra { hex "01" } }
        object 'push' { paneID 1 width 176 height 16 left 32 top 48 valueMessage 0 title "Start" }
        begin
            object 'ZDsM' base 'atch' { message 0 extra { int8 0 int8 0 int8 1
                pstring "" pstring "" pstring "" pstring "Start at Once" pstring "" pstring "" pstring "" } }
        end
    end
}

# The quit event (a hand-over to another utility ends with it).
resource 'aedt' 129 "stand-in" {
    'aevt' 'quit' 1004
}
