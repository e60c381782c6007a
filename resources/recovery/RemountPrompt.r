# Dialog 1009: after a write, the volume written could not be found on the
# disk to mount it. "Continue" (900) reads the disk again and mounts its
# volumes; "Stop" (901) leaves it as it is.

resource 'WIND' 1009 { bounds { 128, 120, 272, 520 } procID 5 visible true goAway false refCon 0 title "" }

resource 'PPob' 1009 {
    object 'dlog' {
        windID 1009
        layer 0
        attributes 0x80000000
        minWidth 400
        minHeight 144
        standardWidth 400
        standardHeight 144
        defaultButton 1
        cancelButton 2
    }
    begin
        object 'capt' {
            paneID 3
            width 360
            height 64
            left 16
            top 16
            text "The volume that was written could not be found on the disk. Continue to read the disk again and mount its volumes, or stop."
        }
        object 'push' {
            paneID 2
            width 80
            height 16
            left 208
            top 96
            valueMessage 901
            title "Stop"
        }
        object 'push' {
            paneID 1
            width 80
            height 16
            left 304
            top 96
            valueMessage 900
            title "Continue"
            isDefault true
        }
    end
}
