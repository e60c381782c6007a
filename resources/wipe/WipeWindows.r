# The main window (128; pane 12 says how the last wipe that was stopped
# ended) and the progress windows (130; 131 for folders: pane 6 the pass,
# the bytes written and the share done), laid on the 8 x 16 grid; the
# confirmations (132-134, 137) and the new name dialog (135), whose pane 3
# is a format the names fill ("%@"): a volume is named with its size and
# where it lies.

resource 'WIND' 128 { bounds { 64, 80, 304, 560 } procID 0 visible false goAway true refCon 0
                      title "Halvik Secure Wipe" }

resource 'PPob' 128 "Main window" {
    object 'YBwn' base 'Zwnd' { windID 128 layer 2 extra { int8 0 int8 0 } }
    begin
        object 'capt' { paneID 10 width 448 height 16 left 16 top 16
                        text "Choose what to wipe. Nothing wiped can be recovered." }
        object 'push' { paneID 2001 width 208 height 16 left 16 top 64 valueMessage 2001 title "Wipe Item..." }
        object 'push' { paneID 2002 width 208 height 16 left 256 top 64 valueMessage 2002 title "Wipe Free Space..." }
        object 'push' { paneID 2003 width 208 height 16 left 16 top 112 valueMessage 2003 title "Wipe Volume..." }
        object 'push' { paneID 2004 width 208 height 16 left 256 top 112 valueMessage 2004 title "Wipe Device..." }
        object 'capt' { paneID 11 width 448 height 32 left 16 top 160
                        text "Keys: Alt-I item, Alt-F free space, Alt-E volume, Alt-D device, Alt-P pattern." }
        object 'stxt' { paneID 12 width 448 height 32 left 16 top 192 text "" }
    end
}

resource 'WIND' 130 { bounds { 112, 120, 256, 600 } procID 5 visible false goAway false refCon 0
                      title "Wiping" }

resource 'PPob' 130 "Progress" {
    object 'PWin' base 'Zdlg' { windID 130 layer 0 extra { int8 0 int8 0 int32 0 int32 5 } }
    begin
        object 'stxt' { paneID 3 width 448 height 16 left 16 top 16 text "" }
        object 'pbar' { paneID 2 width 448 height 16 left 16 top 48 maxValue 100 }
        object 'capt' { paneID 6 width 448 height 16 left 16 top 80 text "" }
        object 'capt' { paneID 10 width 64 height 16 left 16 top 112 text "Items:" }
        object 'capt' { paneID 4 width 96 height 16 left 80 top 112 text "0" }
        object 'push' { paneID 5 width 96 height 16 left 368 top 112 valueMessage 901 title "Stop" }
    end
}

resource 'WIND' 131 { bounds { 112, 120, 256, 600 } procID 5 visible false goAway false refCon 0
                      title "Wiping Folder" }

resource 'PPob' 131 "Folder progress" {
    object 'PWin' base 'Zdlg' { windID 131 layer 0 extra { int8 0 int8 0 int32 0 int32 5 } }
    begin
        object 'stxt' { paneID 3 width 448 height 16 left 16 top 16 text "" }
        object 'pbar' { paneID 2 width 448 height 16 left 16 top 48 maxValue 100 }
        object 'capt' { paneID 6 width 448 height 16 left 16 top 80 text "" }
        object 'capt' { paneID 10 width 64 height 16 left 16 top 112 text "Files:" }
        object 'capt' { paneID 4 width 96 height 16 left 80 top 112 text "0" }
        object 'push' { paneID 5 width 96 height 16 left 368 top 112 valueMessage 901 title "Stop" }
    end
}

# The confirmations: pane 3 the format, pane 4 a note (the file
# confirmation shows it only for items named at launch).
resource 'WIND' 132 { bounds { 96, 96, 272, 576 } procID 5 visible false goAway false refCon 0 title "Wipe File" }
resource 'PPob' 132 "Confirm file" {
    object 'dlog' { windID 132 layer 0 attributes 0x80000000 defaultButton 1 cancelButton 2 }
    begin
        object 'capt' { paneID 3 width 448 height 64 left 16 top 16
                        text "Wipe the file \xD2%@\xD3 on the volume %@? It cannot be recovered afterwards." }
        object 'capt' { paneID 4 width 448 height 16 left 16 top 96 text "It was named when the program was started." }
        object 'push' { paneID 1 width 80 height 16 left 384 top 144 valueMessage 900 title "Wipe" isDefault true }
        object 'push' { paneID 2 width 80 height 16 left 288 top 144 valueMessage 901 title "Cancel" }
    end
}

resource 'WIND' 133 { bounds { 96, 96, 272, 576 } procID 5 visible false goAway false refCon 0 title "Wipe Folder" }
resource 'PPob' 133 "Confirm folder" {
    object 'dlog' { windID 133 layer 0 attributes 0x80000000 defaultButton 1 cancelButton 2 }
    begin
        object 'capt' { paneID 3 width 448 height 80 left 16 top 16
                        text "Wipe the folder \xD2%@\xD3 and everything in it on the volume %@? Nothing in it can be recovered afterwards." }
        object 'push' { paneID 1 width 80 height 16 left 384 top 144 valueMessage 900 title "Wipe" isDefault true }
        object 'push' { paneID 2 width 80 height 16 left 288 top 144 valueMessage 901 title "Cancel" }
    end
}

resource 'WIND' 134 { bounds { 96, 96, 256, 576 } procID 5 visible false goAway false refCon 0 title "Wipe Free Space" }
resource 'PPob' 134 "Confirm free space" {
    object 'dlog' { windID 134 layer 0 attributes 0x80000000 defaultButton 1 cancelButton 2 }
    begin
        object 'capt' { paneID 3 width 448 height 80 left 16 top 16
                        text "Wipe the free space of the volume %@? Deleted files on it can no longer be recovered." }
        object 'push' { paneID 1 width 80 height 16 left 384 top 128 valueMessage 900 title "Wipe" isDefault true }
        object 'push' { paneID 2 width 80 height 16 left 288 top 128 valueMessage 901 title "Cancel" }
    end
}

# The new name of a wiped volume: pane 3 names the volume and what else
# its disk holds, pane 4 the name field (':' refused), pane 5 why the
# volume's format cannot hold the name typed (two lines: the reasons are
# longer than one).
resource 'WIND' 135 { bounds { 96, 96, 336, 576 } procID 5 visible false goAway false refCon 0 title "Wipe Volume" }
resource 'PPob' 135 "New volume name" {
    object 'dlog' { windID 135 layer 0 attributes 0x80000000 defaultButton 1 cancelButton 2 }
    begin
        object 'capt' { paneID 3 width 448 height 96 left 16 top 16
                        text "Wipe the whole volume %@? Everything on it is lost. %@ It is then set up again, empty, with the name below (empty: the default name)." }
        object 'capt' { paneID 6 width 64 height 16 left 16 top 128 text "Name:" }
        object 'edit' { paneID 4 width 376 height 16 left 88 top 128 maxChars 62 attributes 0x80 text "" }
        object 'capt' { paneID 5 width 448 height 32 left 16 top 160 text "" }
        object 'push' { paneID 1 width 80 height 16 left 384 top 208 valueMessage 900 title "Wipe" isDefault true }
        object 'push' { paneID 2 width 80 height 16 left 288 top 208 valueMessage 901 title "Cancel" }
    end
}

# The device dialog: pane 5 the drives, whose header takes the titles and
# places of captions 6 and 7; 1 Wipe, 4 Eject, 3 Refresh, 2 Close (Escape).
# Return wipes nothing: Wipe is never the default button. The list sits in a
# tab group so that Tab takes the keys on to the buttons (Space presses).
resource 'WIND' 136 { bounds { 64, 80, 352, 560 } procID 5 visible false goAway true refCon 0 title "Wipe Device" }
resource 'PPob' 136 "Device dialog" {
    object 'WDwn' base 'Zdlg' { windID 136 layer 0 attributes 0x80000000 extra { int8 0 int8 0 int32 0 int32 2 } }
    begin
        object 'capt' { paneID 8 width 448 height 16 left 16 top 16 text "Choose the drive to wipe or eject:" }
        object 'capt' { paneID 6 width 184 height 16 left 48 top 48 text "Drive" }
        object 'capt' { paneID 7 width 184 height 16 left 256 top 48 text "Volumes" }
        object 'tabg' { }
        begin
            object 'WDdl' base 'pane' { paneID 5 width 448 height 144 left 16 top 48
                extra { int8 0 int8 1 int8 0 int8 1 int32 0 int16 0 int16 0 int16 0
                        int8 1 int8 1 int16 31 int16 -1 int16 16 int16 448 int8 0 int8 0 } }
        end
        object 'capt' { paneID 9 width 448 height 16 left 16 top 208 text "[L] cannot be written (locked or a CD)" }
        object 'push' { paneID 4 width 80 height 16 left 16 top 240 valueMessage 2023 title "Eject" }
        object 'push' { paneID 3 width 80 height 16 left 112 top 240 valueMessage 2022 title "Refresh" }
        object 'push' { paneID 2 width 80 height 16 left 288 top 240 valueMessage 2021 title "Close" }
        object 'push' { paneID 1 width 80 height 16 left 384 top 240 valueMessage 900 title "Wipe..." }
    end
}

# The device dialog's volumes column for a drive that is not ready (1 a
# removable drive without a medium, 2 any other), and what its list says
# when it lists no drive (3).
resource 'STR#' 136 "Drive states" {
    "No medium"
    "Not ready"
    "No drives to wipe; disk images are wiped with Wipe Volume"
}

resource 'WIND' 137 { bounds { 96, 96, 256, 576 } procID 5 visible false goAway false refCon 0 title "Wipe Device" }
resource 'PPob' 137 "Confirm device" {
    object 'dlog' { windID 137 layer 0 attributes 0x80000000 defaultButton 1 cancelButton 2 }
    begin
        object 'capt' { paneID 3 width 448 height 48 left 16 top 16
                        text "Wipe the whole drive \xD2%@\xD3? Every volume and partition on it is lost." }
        object 'push' { paneID 1 width 80 height 16 left 384 top 128 valueMessage 900 title "Wipe" isDefault true }
        object 'push' { paneID 2 width 80 height 16 left 288 top 128 valueMessage 901 title "Cancel" }
    end
}

# The item chooser: 1 title, 2 message, 3 action button, 4 cancel button.
resource 'STR#' 4500 "Item chooser" {
    "Wipe Item"
    "Choose a file, a folder or a volume to wipe."
    "Choose"
    "Cancel"
}

# The volume chooser: 138 for a whole volume, 139 for free space, wide
# enough for each row to say the volume's size and where it lies. Pane 3 the
# list ('Slct' on a double click), 1 OK, 4 Eject, 2 Cancel; the data's last
# byte is Eject's command key ('e', Alt-E). The list sits in a tab group so
# that Tab takes the keys on to the buttons (Space presses).
resource 'WIND' 138 { bounds { 80, 8, 352, 632 } procID 5 visible false goAway false refCon 0 title "Wipe Volume" }
resource 'PPob' 138 "Choose volume" {
    object 'YBsv' base 'Zdlg' { windID 138 layer 0 attributes 0x80000000
        extra { int8 0 int8 0 int32 1 int32 2 int8 0x65 } }
    begin
        object 'capt' { paneID 5 width 592 height 16 left 16 top 16 text "Choose the volume to wipe and set up again:" }
        object 'tabg' { }
        begin
            object 'YBdb' base 'pane' { paneID 3 width 592 height 128 left 16 top 48
                extra { int8 0 int8 1 int8 0 int8 1 int32 0x536C6374 int16 0 int16 0 int16 0
                        int8 1 int8 1 int16 15 int16 -1 int16 16 int16 592 int8 0 int8 0 } }
        end
        object 'capt' { paneID 6 width 592 height 16 left 16 top 192 text "[L] locked  [S] startup volume  [A] this program's volume" }
        object 'push' { paneID 4 width 80 height 16 left 16 top 224 valueMessage 0x456A6374 title "Eject" }
        object 'push' { paneID 1 width 80 height 16 left 528 top 224 valueMessage 900 title "OK" isDefault true }
        object 'push' { paneID 2 width 80 height 16 left 432 top 224 valueMessage 901 title "Cancel" }
    end
}

resource 'WIND' 139 { bounds { 80, 8, 352, 632 } procID 5 visible false goAway false refCon 0 title "Wipe Free Space" }
resource 'PPob' 139 "Choose volume for free space" {
    object 'YBsv' base 'Zdlg' { windID 139 layer 0 attributes 0x80000000
        extra { int8 0 int8 0 int32 1 int32 2 int8 0x65 } }
    begin
        object 'capt' { paneID 5 width 592 height 16 left 16 top 16 text "Choose the volume whose free space is wiped:" }
        object 'tabg' { }
        begin
            object 'YBdb' base 'pane' { paneID 3 width 592 height 128 left 16 top 48
                extra { int8 0 int8 1 int8 0 int8 1 int32 0x536C6374 int16 0 int16 0 int16 0
                        int8 1 int8 1 int16 15 int16 -1 int16 16 int16 592 int8 0 int8 0 } }
        end
        object 'capt' { paneID 6 width 592 height 16 left 16 top 192 text "[L] locked  [S] startup volume  [A] this program's volume" }
        object 'push' { paneID 4 width 80 height 16 left 16 top 224 valueMessage 0x456A6374 title "Eject" }
        object 'push' { paneID 1 width 80 height 16 left 528 top 224 valueMessage 900 title "OK" isDefault true }
        object 'push' { paneID 2 width 80 height 16 left 432 top 224 valueMessage 901 title "Cancel" }
    end
}

# The pattern editor: pane 3 the pattern, 4 text mode, 5 hexadecimal mode;
# the data's last two bytes are their command keys ('t', Alt-T; 'h', Alt-H).
resource 'WIND' 129 { bounds { 96, 96, 336, 576 } procID 5 visible false goAway false refCon 0 title "Wipe Pattern" }
resource 'PPob' 129 "Pattern editor" {
    object 'YBpd' base 'Zdlg' { windID 129 layer 0 attributes 0x80000000
        extra { int8 0 int8 0 int32 1 int32 2 int8 0x74 int8 0x68 } }
    begin
        object 'capt' { paneID 6 width 448 height 16 left 16 top 16 text "The pattern the third pass of a secure wipe writes:" }
        object 'edit' { paneID 3 width 448 height 96 left 16 top 48 maxChars 1280 attributes 0xC0 text "" }
        object 'rdbt' { paneID 4 width 160 height 16 left 16 top 160 maxValue 1 valueMessage 4 title "Text (Alt-T)" }
        object 'rdbt' { paneID 5 width 208 height 16 left 192 top 160 maxValue 1 valueMessage 5 title "Hexadecimal (Alt-H)" }
        object 'push' { paneID 1 width 80 height 16 left 384 top 208 valueMessage 900 title "OK" isDefault true }
        object 'push' { paneID 2 width 80 height 16 left 288 top 208 valueMessage 901 title "Cancel" }
    end
}
