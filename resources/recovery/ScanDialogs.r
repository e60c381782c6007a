# Dialogs of the scan driver. Buttons answer 900 (OK) or 901 (Cancel).
#
# 133: the volume could not be unmounted before a rebuild onto the disk.
# 2005: the last question before the rebuild is written onto the disk.
# 2008: the scan could not unmount the volume it was to scan.
# 2011: the scan ended with an error; pane 2 says what went wrong (STR# 202)
#       when that is known, pane 3 gives the error's number.
# 2012: the whole volume was asked for: scan every block?
# 2013: the catalog's place is not known: the whole volume must be scanned.
# Each layout's window is the 'WIND' of the same number; all are modal.

resource 'WIND' 133 { bounds { 128, 144, 256, 504 } procID 5 visible true goAway false refCon 0 title "" }
resource 'WIND' 2005 { bounds { 128, 120, 288, 520 } procID 5 visible true goAway false refCon 0 title "" }
resource 'WIND' 2008 { bounds { 128, 144, 256, 504 } procID 5 visible true goAway false refCon 0 title "" }
resource 'WIND' 2011 { bounds { 128, 128, 272, 512 } procID 5 visible true goAway false refCon 0 title "" }
resource 'WIND' 2012 { bounds { 128, 120, 256, 520 } procID 5 visible true goAway false refCon 0 title "" }
resource 'WIND' 2013 { bounds { 128, 120, 256, 520 } procID 5 visible true goAway false refCon 0 title "" }

resource 'PPob' 133 {
    object 'dlog' {
        windID 133
        layer 0
        attributes 0x80000000
        minWidth 360
        minHeight 128
        standardWidth 360
        standardHeight 128
        defaultButton 1
    }
    begin
        object 'capt' {
            paneID 2
            width 320
            height 48
            left 16
            top 16
            text "The volume could not be unmounted, so nothing was written to it. Quit any program that is using it and try again."
        }
        object 'push' {
            paneID 1
            width 80
            height 16
            left 256
            top 80
            valueMessage 900
            title "OK"
            isDefault true
        }
    end
}

resource 'PPob' 2005 {
    object 'dlog' {
        windID 2005
        layer 0
        attributes 0x80000000
        minWidth 400
        minHeight 160
        standardWidth 400
        standardHeight 160
        defaultButton 1
        cancelButton 2
    }
    begin
        object 'capt' {
            paneID 3
            width 360
            height 80
            left 16
            top 16
            text "The rebuilt catalog will now be written onto the disk, replacing the damaged one. This cannot be undone. Write it now?"
        }
        object 'push' {
            paneID 2
            width 80
            height 16
            left 208
            top 112
            valueMessage 901
            title "Cancel"
        }
        object 'push' {
            paneID 1
            width 80
            height 16
            left 304
            top 112
            valueMessage 900
            title "Rebuild"
            isDefault true
        }
    end
}

resource 'PPob' 2008 {
    object 'dlog' {
        windID 2008
        layer 0
        attributes 0x80000000
        minWidth 360
        minHeight 128
        standardWidth 360
        standardHeight 128
        defaultButton 1
    }
    begin
        object 'capt' {
            paneID 2
            width 320
            height 48
            left 16
            top 16
            text "The volume could not be unmounted, so it was not scanned. Quit any program that is using it and try again."
        }
        object 'push' {
            paneID 1
            width 80
            height 16
            left 256
            top 80
            valueMessage 900
            title "OK"
            isDefault true
        }
    end
}

resource 'PPob' 2011 {
    object 'dlog' {
        windID 2011
        layer 0
        attributes 0x80000000
        minWidth 384
        minHeight 144
        standardWidth 384
        standardHeight 144
        defaultButton 1
    }
    begin
        object 'capt' {
            paneID 4
            width 344
            height 16
            left 16
            top 16
            text "The scan could not be finished."
        }
        object 'capt' {
            paneID 2
            width 344
            height 48
            left 16
            top 32
            text ""
        }
        object 'capt' {
            paneID 3
            width 200
            height 16
            left 16
            top 80
            text ""
        }
        object 'push' {
            paneID 1
            width 80
            height 16
            left 280
            top 112
            valueMessage 900
            title "OK"
            isDefault true
        }
    end
}

resource 'PPob' 2012 {
    object 'dlog' {
        windID 2012
        layer 0
        attributes 0x80000000
        minWidth 400
        minHeight 128
        standardWidth 400
        standardHeight 128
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
            text "Every block of the volume will be read, not only where its catalog lies. This takes longer. Scan the whole volume?"
        }
        object 'push' {
            paneID 2
            width 80
            height 16
            left 208
            top 96
            valueMessage 901
            title "Cancel"
        }
        object 'push' {
            paneID 1
            width 80
            height 16
            left 304
            top 96
            valueMessage 900
            title "Scan"
            isDefault true
        }
    end
}

resource 'PPob' 2013 {
    object 'dlog' {
        windID 2013
        layer 0
        attributes 0x80000000
        minWidth 400
        minHeight 128
        standardWidth 400
        standardHeight 128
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
            text "The volume's headers do not say where its catalog lies, so every block of the volume must be read. This can take a long time. Scan the whole volume?"
        }
        object 'push' {
            paneID 2
            width 80
            height 16
            left 208
            top 96
            valueMessage 901
            title "Cancel"
        }
        object 'push' {
            paneID 1
            width 80
            height 16
            left 304
            top 96
            valueMessage 900
            title "Scan"
            isDefault true
        }
    end
}
