# The device info windows: one layout per kind of device (25203 for any
# other device, an Apple RAID member or no device). Every row is a label and
# a value pane on the 8 x 16 grid; the device's rows stand beside the
# volume's, so that each window fits 78 x 20 cells. The kind pane 8002 keeps
# its text and gets the volume's format appended; the two check boxes send
# 'InfC' when changed; 8048 is the locked indicator, shown only for a
# read-only volume on a known device.

resource 'WIND' 25203 { bounds { 48, 48, 352, 480 } procID 0 visible false goAway true
                        refCon 0 title "Disk Info" }

resource 'PPob' 25203 "Disk Info" {
    object 'Zdin' base 'Zdlg' { windID 25203 layer 2 extra { int8 0 int8 0 int32 0 int32 0 } }
    begin
        object 'IcRP' { paneID 8000 width 32 height 32 left 16 top 16 extra { ostype 'hdsk' ostype 'macs' int16 5 int16 0 } }
        object 'zmlt' base 'mlte' { paneID 8001 width 352 height 16 left 64 top 16
                                    extra { pstring "" int16 0 int16 255 int8 0 int32 0 int8 3 } }
        object 'capt' { paneID 8002 width 400 height 16 left 16 top 64 text "Format: " }
        object 'capt' { paneID 0 width 160 height 16 left 16 top 80 text "Capacity:" }
        object 'capt' { paneID 8003 width 240 height 16 left 176 top 80 text "" }
        object 'capt' { paneID 0 width 160 height 16 left 16 top 96 text "Files:" }
        object 'capt' { paneID 8029 width 240 height 16 left 176 top 96 text "" }
        object 'capt' { paneID 0 width 160 height 16 left 16 top 112 text "Folders:" }
        object 'capt' { paneID 8033 width 240 height 16 left 176 top 112 text "" }
        object 'capt' { paneID 0 width 160 height 16 left 16 top 128 text "Created:" }
        object 'capt' { paneID 8004 width 240 height 16 left 176 top 128 text "" }
        object 'capt' { paneID 0 width 160 height 16 left 16 top 144 text "Modified:" }
        object 'capt' { paneID 8005 width 240 height 16 left 176 top 144 text "" }
        object 'capt' { paneID 0 width 160 height 16 left 16 top 160 text "Block size:" }
        object 'capt' { paneID 8034 width 240 height 16 left 176 top 160 text "" }
        object 'capt' { paneID 0 width 160 height 16 left 16 top 176 text "Bad blocks:" }
        object 'capt' { paneID 8035 width 240 height 16 left 176 top 176 text "" }
        object 'capt' { paneID 0 width 160 height 16 left 16 top 192 text "Drive:" }
        object 'capt' { paneID 8036 width 240 height 16 left 176 top 192 text "" }
        object 'capt' { paneID 0 width 160 height 16 left 16 top 208 text "Interleave:" }
        object 'capt' { paneID 8042 width 240 height 16 left 176 top 208 text "" }
        object 'chbx' { paneID 8006 width 200 height 16 left 16 top 240 valueMessage 0x496E6643 title "Custom icon" }
        object 'chbx' { paneID 8007 width 200 height 16 left 216 top 240 valueMessage 0x496E6643 title "Name locked" }
        object 'capt' { paneID 8048 width 400 height 16 left 16 top 272 text "Read-only volume" }
    end
}

resource 'WIND' 25204 { bounds { 32, 8, 352, 632 } procID 0 visible false goAway true
                        refCon 0 title "SCSI Disk Info" }

resource 'PPob' 25204 "SCSI Disk Info" {
    object 'Zsin' base 'Zdlg' { windID 25204 layer 2 extra { int8 0 int8 0 int32 0 int32 0 } }
    begin
        object 'IcRP' { paneID 8000 width 32 height 32 left 16 top 16 extra { ostype 'hdsk' ostype 'macs' int16 5 int16 0 } }
        object 'zmlt' base 'mlte' { paneID 8001 width 352 height 16 left 64 top 16
                                    extra { pstring "" int16 0 int16 255 int8 0 int32 0 int8 3 } }
        object 'capt' { paneID 8002 width 400 height 16 left 16 top 64 text "Format: " }
        object 'capt' { paneID 0 width 112 height 16 left 16 top 80 text "Capacity:" }
        object 'capt' { paneID 8003 width 200 height 16 left 128 top 80 text "" }
        object 'capt' { paneID 0 width 112 height 16 left 16 top 96 text "Files:" }
        object 'capt' { paneID 8029 width 200 height 16 left 128 top 96 text "" }
        object 'capt' { paneID 0 width 112 height 16 left 16 top 112 text "Folders:" }
        object 'capt' { paneID 8033 width 200 height 16 left 128 top 112 text "" }
        object 'capt' { paneID 0 width 112 height 16 left 16 top 128 text "Created:" }
        object 'capt' { paneID 8004 width 200 height 16 left 128 top 128 text "" }
        object 'capt' { paneID 0 width 112 height 16 left 16 top 144 text "Modified:" }
        object 'capt' { paneID 8005 width 200 height 16 left 128 top 144 text "" }
        object 'capt' { paneID 0 width 112 height 16 left 16 top 160 text "Block size:" }
        object 'capt' { paneID 8034 width 200 height 16 left 128 top 160 text "" }
        object 'capt' { paneID 0 width 112 height 16 left 16 top 176 text "Bad blocks:" }
        object 'capt' { paneID 8035 width 200 height 16 left 128 top 176 text "" }
        object 'capt' { paneID 0 width 112 height 16 left 16 top 192 text "Drive:" }
        object 'capt' { paneID 8036 width 200 height 16 left 128 top 192 text "" }
        object 'capt' { paneID 0 width 112 height 16 left 16 top 208 text "Interleave:" }
        object 'capt' { paneID 8042 width 200 height 16 left 128 top 208 text "" }
        object 'capt' { paneID 0 width 152 height 16 left 344 top 80 text "SCSI bus:" }
        object 'capt' { paneID 8037 width 112 height 16 left 496 top 80 text "" }
        object 'capt' { paneID 0 width 152 height 16 left 344 top 96 text "SCSI target:" }
        object 'capt' { paneID 8038 width 112 height 16 left 496 top 96 text "" }
        object 'capt' { paneID 0 width 152 height 16 left 344 top 112 text "SCSI unit:" }
        object 'capt' { paneID 8039 width 112 height 16 left 496 top 112 text "" }
        object 'capt' { paneID 0 width 152 height 16 left 344 top 128 text "Device blocks:" }
        object 'capt' { paneID 8040 width 112 height 16 left 496 top 128 text "" }
        object 'capt' { paneID 0 width 152 height 16 left 344 top 144 text "Device block size:" }
        object 'capt' { paneID 8041 width 112 height 16 left 496 top 144 text "" }
        object 'capt' { paneID 0 width 152 height 16 left 344 top 160 text "Map entries:" }
        object 'capt' { paneID 8043 width 112 height 16 left 496 top 160 text "" }
        object 'capt' { paneID 0 width 152 height 16 left 344 top 176 text "Partitions:" }
        object 'capt' { paneID 8044 width 112 height 16 left 496 top 176 text "" }
        object 'capt' { paneID 0 width 152 height 16 left 344 top 192 text "Information list 1:" }
        object 'capt' { paneID 8047 width 112 height 16 left 496 top 192 text "" }
        object 'capt' { paneID 0 width 152 height 16 left 344 top 208 text "Information list 0:" }
        object 'capt' { paneID 8046 width 112 height 16 left 496 top 208 text "" }
        object 'chbx' { paneID 8006 width 200 height 16 left 16 top 256 valueMessage 0x496E6643 title "Custom icon" }
        object 'chbx' { paneID 8007 width 200 height 16 left 216 top 256 valueMessage 0x496E6643 title "Name locked" }
        object 'capt' { paneID 8048 width 400 height 16 left 16 top 288 text "Read-only volume" }
    end
}

resource 'WIND' 25205 { bounds { 32, 8, 336, 632 } procID 0 visible false goAway true
                        refCon 0 title "ATA Disk Info" }

resource 'PPob' 25205 "ATA Disk Info" {
    object 'Ztin' base 'Zdlg' { windID 25205 layer 2 extra { int8 0 int8 0 int32 0 int32 0 } }
    begin
        object 'IcRP' { paneID 8000 width 32 height 32 left 16 top 16 extra { ostype 'hdsk' ostype 'macs' int16 5 int16 0 } }
        object 'zmlt' base 'mlte' { paneID 8001 width 352 height 16 left 64 top 16
                                    extra { pstring "" int16 0 int16 255 int8 0 int32 0 int8 3 } }
        object 'capt' { paneID 8002 width 400 height 16 left 16 top 64 text "Format: " }
        object 'capt' { paneID 0 width 112 height 16 left 16 top 80 text "Capacity:" }
        object 'capt' { paneID 8003 width 200 height 16 left 128 top 80 text "" }
        object 'capt' { paneID 0 width 112 height 16 left 16 top 96 text "Files:" }
        object 'capt' { paneID 8029 width 200 height 16 left 128 top 96 text "" }
        object 'capt' { paneID 0 width 112 height 16 left 16 top 112 text "Folders:" }
        object 'capt' { paneID 8033 width 200 height 16 left 128 top 112 text "" }
        object 'capt' { paneID 0 width 112 height 16 left 16 top 128 text "Created:" }
        object 'capt' { paneID 8004 width 200 height 16 left 128 top 128 text "" }
        object 'capt' { paneID 0 width 112 height 16 left 16 top 144 text "Modified:" }
        object 'capt' { paneID 8005 width 200 height 16 left 128 top 144 text "" }
        object 'capt' { paneID 0 width 112 height 16 left 16 top 160 text "Block size:" }
        object 'capt' { paneID 8034 width 200 height 16 left 128 top 160 text "" }
        object 'capt' { paneID 0 width 112 height 16 left 16 top 176 text "Bad blocks:" }
        object 'capt' { paneID 8035 width 200 height 16 left 128 top 176 text "" }
        object 'capt' { paneID 0 width 112 height 16 left 16 top 192 text "Drive:" }
        object 'capt' { paneID 8036 width 200 height 16 left 128 top 192 text "" }
        object 'capt' { paneID 0 width 112 height 16 left 16 top 208 text "Interleave:" }
        object 'capt' { paneID 8042 width 200 height 16 left 128 top 208 text "" }
        object 'capt' { paneID 0 width 152 height 16 left 344 top 80 text "ATA unit:" }
        object 'capt' { paneID 8037 width 112 height 16 left 496 top 80 text "" }
        object 'capt' { paneID 0 width 152 height 16 left 344 top 96 text "Device blocks:" }
        object 'capt' { paneID 8040 width 112 height 16 left 496 top 96 text "" }
        object 'capt' { paneID 0 width 152 height 16 left 344 top 112 text "Device block size:" }
        object 'capt' { paneID 8041 width 112 height 16 left 496 top 112 text "" }
        object 'capt' { paneID 0 width 152 height 16 left 344 top 128 text "Map entries:" }
        object 'capt' { paneID 8043 width 112 height 16 left 496 top 128 text "" }
        object 'capt' { paneID 0 width 152 height 16 left 344 top 144 text "Partitions:" }
        object 'capt' { paneID 8044 width 112 height 16 left 496 top 144 text "" }
        object 'chbx' { paneID 8006 width 200 height 16 left 16 top 240 valueMessage 0x496E6643 title "Custom icon" }
        object 'chbx' { paneID 8007 width 200 height 16 left 216 top 240 valueMessage 0x496E6643 title "Name locked" }
        object 'capt' { paneID 8048 width 400 height 16 left 16 top 272 text "Read-only volume" }
    end
}

resource 'WIND' 25206 { bounds { 32, 8, 336, 632 } procID 0 visible false goAway true
                        refCon 0 title "FireWire Disk Info" }

resource 'PPob' 25206 "FireWire Disk Info" {
    object 'ZFWi' base 'Zdlg' { windID 25206 layer 2 extra { int8 0 int8 0 int32 0 int32 0 } }
    begin
        object 'IcRP' { paneID 8000 width 32 height 32 left 16 top 16 extra { ostype 'hdsk' ostype 'macs' int16 5 int16 0 } }
        object 'zmlt' base 'mlte' { paneID 8001 width 352 height 16 left 64 top 16
                                    extra { pstring "" int16 0 int16 255 int8 0 int32 0 int8 3 } }
        object 'capt' { paneID 8002 width 400 height 16 left 16 top 64 text "Format: " }
        object 'capt' { paneID 0 width 112 height 16 left 16 top 80 text "Capacity:" }
        object 'capt' { paneID 8003 width 200 height 16 left 128 top 80 text "" }
        object 'capt' { paneID 0 width 112 height 16 left 16 top 96 text "Files:" }
        object 'capt' { paneID 8029 width 200 height 16 left 128 top 96 text "" }
        object 'capt' { paneID 0 width 112 height 16 left 16 top 112 text "Folders:" }
        object 'capt' { paneID 8033 width 200 height 16 left 128 top 112 text "" }
        object 'capt' { paneID 0 width 112 height 16 left 16 top 128 text "Created:" }
        object 'capt' { paneID 8004 width 200 height 16 left 128 top 128 text "" }
        object 'capt' { paneID 0 width 112 height 16 left 16 top 144 text "Modified:" }
        object 'capt' { paneID 8005 width 200 height 16 left 128 top 144 text "" }
        object 'capt' { paneID 0 width 112 height 16 left 16 top 160 text "Block size:" }
        object 'capt' { paneID 8034 width 200 height 16 left 128 top 160 text "" }
        object 'capt' { paneID 0 width 112 height 16 left 16 top 176 text "Bad blocks:" }
        object 'capt' { paneID 8035 width 200 height 16 left 128 top 176 text "" }
        object 'capt' { paneID 0 width 112 height 16 left 16 top 192 text "Drive:" }
        object 'capt' { paneID 8036 width 200 height 16 left 128 top 192 text "" }
        object 'capt' { paneID 0 width 112 height 16 left 16 top 208 text "Interleave:" }
        object 'capt' { paneID 8042 width 200 height 16 left 128 top 208 text "" }
        object 'capt' { paneID 0 width 152 height 16 left 344 top 80 text "FireWire number:" }
        object 'capt' { paneID 8038 width 112 height 16 left 496 top 80 text "" }
        object 'capt' { paneID 0 width 152 height 16 left 344 top 96 text "Device blocks:" }
        object 'capt' { paneID 8040 width 112 height 16 left 496 top 96 text "" }
        object 'capt' { paneID 0 width 152 height 16 left 344 top 112 text "Device block size:" }
        object 'capt' { paneID 8041 width 112 height 16 left 496 top 112 text "" }
        object 'capt' { paneID 0 width 152 height 16 left 344 top 128 text "Map entries:" }
        object 'capt' { paneID 8043 width 112 height 16 left 496 top 128 text "" }
        object 'capt' { paneID 0 width 152 height 16 left 344 top 144 text "Partitions:" }
        object 'capt' { paneID 8044 width 112 height 16 left 496 top 144 text "" }
        object 'chbx' { paneID 8006 width 200 height 16 left 16 top 240 valueMessage 0x496E6643 title "Custom icon" }
        object 'chbx' { paneID 8007 width 200 height 16 left 216 top 240 valueMessage 0x496E6643 title "Name locked" }
        object 'capt' { paneID 8048 width 400 height 16 left 16 top 272 text "Read-only volume" }
    end
}

resource 'WIND' 25208 { bounds { 32, 8, 336, 632 } procID 0 visible false goAway true
                        refCon 0 title "USB Disk Info" }

resource 'PPob' 25208 "USB Disk Info" {
    object 'ZUSi' base 'Zdlg' { windID 25208 layer 2 extra { int8 0 int8 0 int32 0 int32 0 } }
    begin
        object 'IcRP' { paneID 8000 width 32 height 32 left 16 top 16 extra { ostype 'hdsk' ostype 'macs' int16 5 int16 0 } }
        object 'zmlt' base 'mlte' { paneID 8001 width 352 height 16 left 64 top 16
                                    extra { pstring "" int16 0 int16 255 int8 0 int32 0 int8 3 } }
        object 'capt' { paneID 8002 width 400 height 16 left 16 top 64 text "Format: " }
        object 'capt' { paneID 0 width 112 height 16 left 16 top 80 text "Capacity:" }
        object 'capt' { paneID 8003 width 200 height 16 left 128 top 80 text "" }
        object 'capt' { paneID 0 width 112 height 16 left 16 top 96 text "Files:" }
        object 'capt' { paneID 8029 width 200 height 16 left 128 top 96 text "" }
        object 'capt' { paneID 0 width 112 height 16 left 16 top 112 text "Folders:" }
        object 'capt' { paneID 8033 width 200 height 16 left 128 top 112 text "" }
        object 'capt' { paneID 0 width 112 height 16 left 16 top 128 text "Created:" }
        object 'capt' { paneID 8004 width 200 height 16 left 128 top 128 text "" }
        object 'capt' { paneID 0 width 112 height 16 left 16 top 144 text "Modified:" }
        object 'capt' { paneID 8005 width 200 height 16 left 128 top 144 text "" }
        object 'capt' { paneID 0 width 112 height 16 left 16 top 160 text "Block size:" }
        object 'capt' { paneID 8034 width 200 height 16 left 128 top 160 text "" }
        object 'capt' { paneID 0 width 112 height 16 left 16 top 176 text "Bad blocks:" }
        object 'capt' { paneID 8035 width 200 height 16 left 128 top 176 text "" }
        object 'capt' { paneID 0 width 112 height 16 left 16 top 192 text "Drive:" }
        object 'capt' { paneID 8036 width 200 height 16 left 128 top 192 text "" }
        object 'capt' { paneID 0 width 112 height 16 left 16 top 208 text "Interleave:" }
        object 'capt' { paneID 8042 width 200 height 16 left 128 top 208 text "" }
        object 'capt' { paneID 0 width 152 height 16 left 344 top 80 text "USB number:" }
        object 'capt' { paneID 8038 width 112 height 16 left 496 top 80 text "" }
        object 'capt' { paneID 0 width 152 height 16 left 344 top 96 text "Device blocks:" }
        object 'capt' { paneID 8040 width 112 height 16 left 496 top 96 text "" }
        object 'capt' { paneID 0 width 152 height 16 left 344 top 112 text "Device block size:" }
        object 'capt' { paneID 8041 width 112 height 16 left 496 top 112 text "" }
        object 'capt' { paneID 0 width 152 height 16 left 344 top 128 text "Map entries:" }
        object 'capt' { paneID 8043 width 112 height 16 left 496 top 128 text "" }
        object 'capt' { paneID 0 width 152 height 16 left 344 top 144 text "Partitions:" }
        object 'capt' { paneID 8044 width 112 height 16 left 496 top 144 text "" }
        object 'chbx' { paneID 8006 width 200 height 16 left 16 top 240 valueMessage 0x496E6643 title "Custom icon" }
        object 'chbx' { paneID 8007 width 200 height 16 left 216 top 240 valueMessage 0x496E6643 title "Name locked" }
        object 'capt' { paneID 8048 width 400 height 16 left 16 top 272 text "Read-only volume" }
    end
}

resource 'WIND' 25209 { bounds { 32, 8, 336, 632 } procID 0 visible false goAway true
                        refCon 0 title "Disk Image Info" }

resource 'PPob' 25209 "Disk Image Info" {
    object 'ZDIi' base 'Zdlg' { windID 25209 layer 2 extra { int8 0 int8 0 int32 0 int32 0 } }
    begin
        object 'IcRP' { paneID 8000 width 32 height 32 left 16 top 16 extra { ostype 'hdsk' ostype 'macs' int16 5 int16 0 } }
        object 'zmlt' base 'mlte' { paneID 8001 width 352 height 16 left 64 top 16
                                    extra { pstring "" int16 0 int16 255 int8 0 int32 0 int8 3 } }
        object 'capt' { paneID 8002 width 400 height 16 left 16 top 64 text "Format: " }
        object 'capt' { paneID 0 width 112 height 16 left 16 top 80 text "Capacity:" }
        object 'capt' { paneID 8003 width 200 height 16 left 128 top 80 text "" }
        object 'capt' { paneID 0 width 112 height 16 left 16 top 96 text "Files:" }
        object 'capt' { paneID 8029 width 200 height 16 left 128 top 96 text "" }
        object 'capt' { paneID 0 width 112 height 16 left 16 top 112 text "Folders:" }
        object 'capt' { paneID 8033 width 200 height 16 left 128 top 112 text "" }
        object 'capt' { paneID 0 width 112 height 16 left 16 top 128 text "Created:" }
        object 'capt' { paneID 8004 width 200 height 16 left 128 top 128 text "" }
        object 'capt' { paneID 0 width 112 height 16 left 16 top 144 text "Modified:" }
        object 'capt' { paneID 8005 width 200 height 16 left 128 top 144 text "" }
        object 'capt' { paneID 0 width 112 height 16 left 16 top 160 text "Block size:" }
        object 'capt' { paneID 8034 width 200 height 16 left 128 top 160 text "" }
        object 'capt' { paneID 0 width 112 height 16 left 16 top 176 text "Bad blocks:" }
        object 'capt' { paneID 8035 width 200 height 16 left 128 top 176 text "" }
        object 'capt' { paneID 0 width 112 height 16 left 16 top 192 text "Drive:" }
        object 'capt' { paneID 8036 width 200 height 16 left 128 top 192 text "" }
        object 'capt' { paneID 0 width 112 height 16 left 16 top 208 text "Interleave:" }
        object 'capt' { paneID 8042 width 200 height 16 left 128 top 208 text "" }
        object 'capt' { paneID 0 width 152 height 16 left 344 top 80 text "Image number:" }
        object 'capt' { paneID 8038 width 112 height 16 left 496 top 80 text "" }
        object 'capt' { paneID 0 width 152 height 16 left 344 top 96 text "Device blocks:" }
        object 'capt' { paneID 8040 width 112 height 16 left 496 top 96 text "" }
        object 'capt' { paneID 0 width 152 height 16 left 344 top 112 text "Device block size:" }
        object 'capt' { paneID 8041 width 112 height 16 left 496 top 112 text "" }
        object 'capt' { paneID 0 width 152 height 16 left 344 top 128 text "Map entries:" }
        object 'capt' { paneID 8043 width 112 height 16 left 496 top 128 text "" }
        object 'capt' { paneID 0 width 152 height 16 left 344 top 144 text "Partitions:" }
        object 'capt' { paneID 8044 width 112 height 16 left 496 top 144 text "" }
        object 'chbx' { paneID 8006 width 200 height 16 left 16 top 240 valueMessage 0x496E6643 title "Custom icon" }
        object 'chbx' { paneID 8007 width 200 height 16 left 216 top 240 valueMessage 0x496E6643 title "Name locked" }
        object 'capt' { paneID 8048 width 400 height 16 left 16 top 272 text "Read-only volume" }
    end
}
