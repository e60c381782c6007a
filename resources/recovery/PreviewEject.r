# Dialog 2015: the preview disk would not eject after several tries.
# "Try Again" (900) sends the eject once more; "Give Up" (901) leaves the
# preview mounted and the recovery program keeps it.

resource 'WIND' 2015 { bounds { 128, 128, 272, 512 } procID 5 visible true goAway false refCon 0 title "" }

resource 'PPob' 2015 {
    object 'dlog' {
        windID 2015
        layer 0
        attributes 0x80000000
        minWidth 384
        minHeight 144
        standardWidth 384
        standardHeight 144
        defaultButton 1
        cancelButton 2
    }
    begin
        object 'capt' {
            paneID 3
            width 344
            height 64
            left 16
            top 16
            text "The preview disk could not be ejected. Quit any program that is using it, then try again, or give up and keep the preview."
        }
        object 'push' {
            paneID 2
            width 96
            height 16
            left 168
            top 96
            valueMessage 901
            title "Give Up"
        }
        object 'push' {
            paneID 1
            width 96
            height 16
            left 272
            top 96
            valueMessage 900
            title "Try Again"
            isDefault true
        }
    end
}
