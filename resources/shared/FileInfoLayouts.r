# The information windows of a file (25200), an application (25201), a
# folder (25202) and a volume's root folder (25207). Pane IDs 8000-8048 are
# the windows' own (see infowindows/FileInfoPanes.h); the size panes
# 8003 and 8010 keep their text here as a suffix after the number. Check
# boxes send 'InfC' (1231971907), which marks their window changed. Save is Alt-S.

resource 'WIND' 25200 { bounds { 48, 32, 352, 480 } procID 4 visible true goAway true refCon 0
                        title "File Info" }

resource 'PPob' 25200 {
    object 'Zfin' base 'wind' { windID 25200 layer 2 attributes 0 extra { int8 0 int8 1 int32 0 int32 0 } }
    begin
        object 'IcRP' { paneID 8000 width 32 height 32 left 16 top 16 extra { ostype '????' ostype '????' int16 0 int16 0 } }
        object 'capt' { paneID 1 width 120 height 16 left 16 top 48 text "Kind:" }
        object 'Zstx' { paneID 8002 width 216 height 16 left 144 top 48 text "Document" extra { int8 0 } }
        object 'capt' { paneID 2 width 120 height 16 left 16 top 64 text "Size:" }
        object 'Zstx' { paneID 8010 width 288 height 16 left 144 top 64 text " in the data fork" extra { int8 0 } }
        object 'Zstx' { paneID 8003 width 288 height 16 left 144 top 80 text " in the resource fork" extra { int8 0 } }
        object 'capt' { paneID 3 width 120 height 16 left 16 top 96 text "Created:" }
        object 'Zstx' { paneID 8004 width 288 height 16 left 144 top 96 text "" extra { int8 0 } }
        object 'capt' { paneID 4 width 120 height 16 left 16 top 112 text "Modified:" }
        object 'Zstx' { paneID 8005 width 288 height 16 left 144 top 112 text "" extra { int8 0 } }
        object 'capt' { paneID 5 width 120 height 16 left 16 top 128 text "Version:" }
        object 'Zstx' { paneID 8011 width 288 height 16 left 144 top 128 text "" extra { int8 0 } }
        object 'capt' { paneID 12 width 120 height 16 left 16 top 160 text "Type:" }
        object 'capt' { paneID 13 width 80 height 16 left 224 top 160 text "Creator:" }
        object 'tabg' { }
        begin
            object 'zmlt' base 'mlte' { paneID 8001 width 368 height 16 left 64 top 16
                                        extra { pstring "" int16 0 int16 255 int8 -128 int32 0 int8 3 } }
            object 'Zedt' { paneID 8021 width 48 height 16 left 144 top 160 text "" maxChars 4 attributes 0x80 keyFilter 3 extra { int32 0 } }
            object 'Zedt' { paneID 8022 width 48 height 16 left 312 top 160 text "" maxChars 4 attributes 0x80 keyFilter 3 extra { int32 0 } }
        end
        object 'chbx' { paneID 8009 width 200 height 16 left 16 top 192 valueMessage 1231971907 maxValue 1 title "Locked" }
        object 'chbx' { paneID 8007 width 200 height 16 left 232 top 192 valueMessage 1231971907 maxValue 1 title "Name locked" }
        object 'chbx' { paneID 8006 width 200 height 16 left 16 top 208 valueMessage 1231971907 maxValue 1 title "Custom icon" }
        object 'chbx' { paneID 8014 width 200 height 16 left 232 top 208 valueMessage 1231971907 maxValue 1 title "Invisible" }
        object 'chbx' { paneID 8015 width 200 height 16 left 16 top 224 valueMessage 1231971907 maxValue 1 title "Has bundle" }
        object 'chbx' { paneID 8016 width 200 height 16 left 232 top 224 valueMessage 1231971907 maxValue 1 title "Stationery" }
        object 'chbx' { paneID 8019 width 200 height 16 left 16 top 240 valueMessage 1231971907 maxValue 1 title "Has been inited" }
        object 'chbx' { paneID 8020 width 200 height 16 left 232 top 240 valueMessage 1231971907 maxValue 1 title "Alias" }
        object 'chbx' { paneID 8013 width 200 height 16 left 16 top 256 valueMessage 1231971907 maxValue 1 title "On the desktop" }
        object 'chbx' { paneID 8017 width 200 height 16 left 232 top 256 valueMessage 1231971907 maxValue 1 title "Switch launch" }
        object 'chbx' { paneID 8018 width 200 height 16 left 16 top 272 valueMessage 1231971907 maxValue 1 title "Shared" }
        object 'chbx' { paneID 8012 width 200 height 16 left 232 top 272 valueMessage 1231971907 maxValue 1 title "No startup items" }
    end
}

resource 'WIND' 25201 { bounds { 48, 8, 352, 632 } procID 4 visible true goAway true refCon 0
                        title "Application Info" }

# In 78 x 19 cells: the code kinds beside the sizes, the flags in three
# columns.
resource 'PPob' 25201 {
    object 'Zain' base 'wind' { windID 25201 layer 2 attributes 0 extra { int8 0 int8 1 int32 0 int32 0 } }
    begin
        object 'IcRP' { paneID 8000 width 32 height 32 left 16 top 16 extra { ostype '????' ostype '????' int16 0 int16 0 } }
        object 'capt' { paneID 1 width 120 height 16 left 16 top 48 text "Kind:" }
        object 'Zstx' { paneID 8002 width 216 height 16 left 144 top 48 text "Application" extra { int8 0 } }
        object 'capt' { paneID 2 width 120 height 16 left 16 top 64 text "Size:" }
        object 'Zstx' { paneID 8010 width 464 height 16 left 144 top 64 text " in the data fork" extra { int8 0 } }
        object 'Zstx' { paneID 8003 width 464 height 16 left 144 top 80 text " in the resource fork" extra { int8 0 } }
        object 'capt' { paneID 3 width 120 height 16 left 16 top 96 text "Created:" }
        object 'Zstx' { paneID 8004 width 464 height 16 left 144 top 96 text "" extra { int8 0 } }
        object 'capt' { paneID 4 width 120 height 16 left 16 top 112 text "Modified:" }
        object 'Zstx' { paneID 8005 width 464 height 16 left 144 top 112 text "" extra { int8 0 } }
        object 'capt' { paneID 5 width 120 height 16 left 16 top 128 text "Version:" }
        object 'Zstx' { paneID 8011 width 464 height 16 left 144 top 128 text "" extra { int8 0 } }
        object 'capt' { paneID 6 width 120 height 16 left 16 top 144 text "Preferred size:" }
        object 'Zstx' { paneID 8023 width 176 height 16 left 144 top 144 text "" extra { int8 0 } }
        object 'capt' { paneID 7 width 120 height 16 left 16 top 160 text "Minimum size:" }
        object 'Zstx' { paneID 8024 width 176 height 16 left 144 top 160 text "" extra { int8 0 } }
        object 'capt' { paneID 8 width 120 height 16 left 16 top 176 text "Preferred KB:" }
        object 'capt' { paneID 9 width 120 height 16 left 336 top 144 text "68K code:" }
        object 'Zstx' { paneID 8026 width 64 height 16 left 472 top 144 text "" extra { int8 0 } }
        object 'capt' { paneID 10 width 136 height 16 left 336 top 160 text "68K fragment:" }
        object 'Zstx' { paneID 8027 width 64 height 16 left 472 top 160 text "" extra { int8 0 } }
        object 'capt' { paneID 11 width 136 height 16 left 336 top 176 text "PPC fragment:" }
        object 'Zstx' { paneID 8028 width 64 height 16 left 472 top 176 text "" extra { int8 0 } }
        object 'capt' { paneID 12 width 120 height 16 left 16 top 208 text "Type:" }
        object 'capt' { paneID 13 width 80 height 16 left 224 top 208 text "Creator:" }
        object 'tabg' { }
        begin
            object 'zmlt' base 'mlte' { paneID 8001 width 368 height 16 left 64 top 16
                                        extra { pstring "" int16 0 int16 255 int8 -128 int32 0 int8 3 } }
            object 'Zedt' { paneID 8025 width 80 height 16 left 144 top 176 text "" maxChars 7 attributes 0x80 keyFilter 1 extra { int32 0 } }
            object 'Zedt' { paneID 8021 width 48 height 16 left 144 top 208 text "" maxChars 4 attributes 0x80 keyFilter 3 extra { int32 0 } }
            object 'Zedt' { paneID 8022 width 48 height 16 left 312 top 208 text "" maxChars 4 attributes 0x80 keyFilter 3 extra { int32 0 } }
        end
        object 'chbx' { paneID 8009 width 192 height 16 left 16 top 240 valueMessage 1231971907 maxValue 1 title "Locked" }
        object 'chbx' { paneID 8007 width 192 height 16 left 216 top 240 valueMessage 1231971907 maxValue 1 title "Name locked" }
        object 'chbx' { paneID 8006 width 192 height 16 left 416 top 240 valueMessage 1231971907 maxValue 1 title "Custom icon" }
        object 'chbx' { paneID 8014 width 192 height 16 left 16 top 256 valueMessage 1231971907 maxValue 1 title "Invisible" }
        object 'chbx' { paneID 8015 width 192 height 16 left 216 top 256 valueMessage 1231971907 maxValue 1 title "Has bundle" }
        object 'chbx' { paneID 8016 width 192 height 16 left 416 top 256 valueMessage 1231971907 maxValue 1 title "Stationery" }
        object 'chbx' { paneID 8019 width 192 height 16 left 16 top 272 valueMessage 1231971907 maxValue 1 title "Has been inited" }
        object 'chbx' { paneID 8020 width 192 height 16 left 216 top 272 valueMessage 1231971907 maxValue 1 title "Alias" }
        object 'chbx' { paneID 8013 width 192 height 16 left 416 top 272 valueMessage 1231971907 maxValue 1 title "On the desktop" }
        object 'chbx' { paneID 8017 width 192 height 16 left 16 top 288 valueMessage 1231971907 maxValue 1 title "Switch launch" }
        object 'chbx' { paneID 8018 width 192 height 16 left 216 top 288 valueMessage 1231971907 maxValue 1 title "Shared" }
        object 'chbx' { paneID 8012 width 192 height 16 left 416 top 288 valueMessage 1231971907 maxValue 1 title "No startup items" }
    end
}

resource 'WIND' 25202 { bounds { 48, 32, 288, 480 } procID 4 visible true goAway true refCon 0
                        title "Folder Info" }

resource 'PPob' 25202 {
    object 'Zoin' base 'wind' { windID 25202 layer 2 attributes 0 extra { int8 0 int8 1 int32 0 int32 0 } }
    begin
        object 'IcRP' { paneID 8000 width 32 height 32 left 16 top 16 extra { ostype '????' ostype '????' int16 0 int16 0 } }
        object 'capt' { paneID 1 width 120 height 16 left 16 top 48 text "Kind:" }
        object 'Zstx' { paneID 8002 width 216 height 16 left 144 top 48 text "Folder" extra { int8 0 } }
        object 'capt' { paneID 2 width 120 height 16 left 16 top 64 text "Size:" }
        object 'Zstx' { paneID 8003 width 288 height 16 left 144 top 64 text " bytes used" extra { int8 0 } }
        object 'Zstx' { paneID 8010 width 288 height 16 left 144 top 80 text " on disk" extra { int8 0 } }
        object 'capt' { paneID 3 width 120 height 16 left 16 top 96 text "Files:" }
        object 'Zstx' { paneID 8029 width 120 height 16 left 144 top 96 text "" extra { int8 0 } }
        object 'capt' { paneID 4 width 120 height 16 left 16 top 112 text "Folders:" }
        object 'Zstx' { paneID 8030 width 120 height 16 left 144 top 112 text "" extra { int8 0 } }
        object 'capt' { paneID 5 width 120 height 16 left 16 top 128 text "Created:" }
        object 'Zstx' { paneID 8004 width 288 height 16 left 144 top 128 text "" extra { int8 0 } }
        object 'capt' { paneID 6 width 120 height 16 left 16 top 144 text "Modified:" }
        object 'Zstx' { paneID 8005 width 288 height 16 left 144 top 144 text "" extra { int8 0 } }
        object 'tabg' { }
        begin
            object 'zmlt' base 'mlte' { paneID 8001 width 368 height 16 left 64 top 16
                                        extra { pstring "" int16 0 int16 255 int8 -128 int32 0 int8 3 } }
        end
        object 'chbx' { paneID 8007 width 200 height 16 left 16 top 176 valueMessage 1231971907 maxValue 1 title "Name locked" }
        object 'chbx' { paneID 8006 width 200 height 16 left 232 top 176 valueMessage 1231971907 maxValue 1 title "Custom icon" }
        object 'chbx' { paneID 8014 width 200 height 16 left 16 top 192 valueMessage 1231971907 maxValue 1 title "Invisible" }
        object 'chbx' { paneID 8015 width 200 height 16 left 232 top 192 valueMessage 1231971907 maxValue 1 title "Has bundle" }
        object 'chbx' { paneID 8019 width 200 height 16 left 16 top 208 valueMessage 1231971907 maxValue 1 title "Has been inited" }
    end
}

resource 'WIND' 25207 { bounds { 48, 32, 304, 480 } procID 4 visible true goAway true refCon 0
                        title "Volume Info" }

resource 'PPob' 25207 {
    object 'Zfdi' base 'wind' { windID 25207 layer 2 attributes 0 extra { int8 0 int8 1 int32 0 int32 0 } }
    begin
        object 'IcRP' { paneID 8000 width 32 height 32 left 16 top 16 extra { ostype '????' ostype '????' int16 0 int16 0 } }
        object 'Zstx' { paneID 8048 width 64 height 16 left 368 top 48 text "Locked" extra { int8 0 } }
        object 'capt' { paneID 1 width 120 height 16 left 16 top 48 text "Kind:" }
        object 'Zstx' { paneID 8002 width 216 height 16 left 144 top 48 text "Volume" extra { int8 0 } }
        object 'capt' { paneID 2 width 120 height 16 left 16 top 64 text "Size:" }
        object 'Zstx' { paneID 8003 width 288 height 16 left 144 top 64 text " bytes used" extra { int8 0 } }
        object 'Zstx' { paneID 8010 width 288 height 16 left 144 top 80 text " capacity" extra { int8 0 } }
        object 'capt' { paneID 3 width 120 height 16 left 16 top 96 text "Files:" }
        object 'Zstx' { paneID 8029 width 120 height 16 left 144 top 96 text "" extra { int8 0 } }
        object 'capt' { paneID 4 width 120 height 16 left 16 top 112 text "Folders:" }
        object 'Zstx' { paneID 8030 width 120 height 16 left 144 top 112 text "" extra { int8 0 } }
        object 'capt' { paneID 5 width 120 height 16 left 16 top 128 text "Created:" }
        object 'Zstx' { paneID 8004 width 288 height 16 left 144 top 128 text "" extra { int8 0 } }
        object 'capt' { paneID 6 width 120 height 16 left 16 top 144 text "Modified:" }
        object 'Zstx' { paneID 8005 width 288 height 16 left 144 top 144 text "" extra { int8 0 } }
        object 'capt' { paneID 7 width 120 height 16 left 16 top 160 text "Where from:" }
        object 'Zstx' { paneID 8036 width 288 height 16 left 144 top 160 text "" extra { int8 0 } }
        object 'tabg' { }
        begin
            object 'zmlt' base 'mlte' { paneID 8001 width 368 height 16 left 64 top 16
                                        extra { pstring "" int16 0 int16 255 int8 -128 int32 0 int8 3 } }
        end
        object 'chbx' { paneID 8007 width 200 height 16 left 16 top 192 valueMessage 1231971907 maxValue 1 title "Name locked" }
        object 'chbx' { paneID 8006 width 200 height 16 left 232 top 192 valueMessage 1231971907 maxValue 1 title "Custom icon" }
        object 'chbx' { paneID 8014 width 200 height 16 left 16 top 208 valueMessage 1231971907 maxValue 1 title "Invisible" }
        object 'chbx' { paneID 8015 width 200 height 16 left 232 top 208 valueMessage 1231971907 maxValue 1 title "Has bundle" }
        object 'chbx' { paneID 8019 width 200 height 16 left 16 top 224 valueMessage 1231971907 maxValue 1 title "Has been inited" }
    end
}
