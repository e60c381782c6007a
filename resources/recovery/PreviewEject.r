# Dialog 2015: the preview disk would not eject after several tries.
# "Try Again" (900) sends the eject once more; "Give Up" (901) leaves the
# preview mounted and the recovery program keeps it.

resource 'WIND' 2015 { bounds { 120, 130, 252, 510 } procID 5 visible true goAway false refCon 0 title "" }

resource 'PPob' 2015 {
    object 'dlog' {
        windID 2015
        layer 0
        attributes 0x80000000
        minWidth 380
        minHeight 132
        standardWidth 380
        standardHeight 132
        defaultButton 1
        cancelButton 2
    }
    begin
        object 'capt' {
            paneID 3
            width 340
            height 64
            left 20
            top 16
            text "The preview disk could not be ejected. Quit any program that is using it, then try again, or give up and keep the preview."
        }
        object 'push' {
            paneID 2
            width 90
            height 20
            left 170
            top 96
            valueMessage 901
            title "Give Up"
        }
        object 'push' {
            paneID 1
            width 90
            height 20
            left 270
            top 96
            valueMessage 900
            title "Try Again"
            isDefault true
        }
    end
}
