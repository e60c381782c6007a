# Dialogs larger than the screen (1024 x 768): 1 spans the whole coordinate
# space, 2 reaches 16000 beyond the screen's corner each way, with button 10
# 96 pixels right of and below the screen's corner.
resource 'WIND' 1 { bounds { -32768, -32768, 32767, 32767 } procID 1 visible true goAway false refCon 0 title "" }
resource 'WIND' 2 { bounds { -16000, -16000, 16000, 16000 } procID 1 visible true goAway false refCon 0 title "" }
resource 'PPob' 1 { object 'dlog' { windID 1 } }
resource 'PPob' 2 { object 'dlog' { windID 2 }
  begin object 'push' { paneID 10 width 64 height 16 left 16096 top 16096 valueMessage 900 title "Near" } end }
