# The stand-in's menu bar (the file menu of its own file, the Window menu
# 136) and the window with its button, whose title changes while Option is
# held.

resource 'MBAR' 128 { 128, 136 }

resource 'MENU' 136 {
    title "Window"
}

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

# The quit event, as halvik-ae and the other programs send it.
resource 'aedt' 129 "stand-in" {
    'aevt' 'quit' 1004
}
