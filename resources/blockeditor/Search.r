# Find: the messages of the searches, the progress captions and the type
# and creator popups' lists.

# The searches' messages: 1-2 not used, 3 the catalog walk failed, 4 nothing
# was found.
resource 'STR#' 4205 "Search messages" {
    ""
    ""
    "The catalog could not be read to its end. The items found before the damage are listed."
    "The search found nothing more."
}

# The progress window's captions, by what is searched.
resource 'STR#' 4206 "Search captions" {
    "Searching the blocks..."
    "Searching for names of files and folders..."
    "Searching for names of files..."
    "Searching for types and creators..."
    "Searching for Finder flags..."
    "Searching for a file ID..."
    "Searching for a folder ID..."
    "Searching for names of folders..."
    "Searching for names of files and folders..."
    "Searching for snapshot files..."
    "Searching the catalog for snapshot files..."
}

# Types offered by the type popup; the one that starts with * is chosen.
resource 'STR#' 4203 "Types" {
    "*Text (TEXT)"
    "Application (APPL)"
    "Picture (PICT)"
    "Folder alias (fdrp)"
    "Snapshot index (RWki)"
    "Snapshot volume (RWkv)"
}

# Creators offered by the creator popup.
resource 'STR#' 4204 "Creators" {
    "*Text editor (ttxt)"
    "Finder (MACS)"
    "Snapshot tool (RWkv)"
}

# The Find dialog. Return is Find, Escape Cancel. The criteria of each kind
# (bytes 4303, snapshot files 4309, name 4304, type and creator 4306,
# Finder flags 4305, file ID 4307, folder ID 4308, structure 4312) share
# the upper area; below them where to look: 4302 for the block kinds,
# 4301 for the others. Only the kind's groups are shown; the window erases
# what it redraws, so that a group hidden leaves nothing behind.
resource 'WIND' 4200 { bounds { 48, 64, 352, 584 } procID 5 visible false goAway false refCon 0
                       title "Find" }

resource 'PPob' 4200 "Find" {
    object 'dlog' { windID 4200 layer 0 attributes 0x80020000 defaultButton 4202 cancelButton 4203 }
    begin
        object 'popb' { paneID 4201 width 488 height 16 left 16 top 16 value 1 title "Find:" menuID 4200
                        titleWidth 96 valueMessage 4201 }
        # The fields take Tab through their group; the window steps on to the
        # controls.
        object 'tabg' { }
        begin
        object 'view' { paneID 4303 width 488 height 128 left 16 top 48 }
        begin
            object 'capt' { paneID 4270 width 96 height 16 left 0 top 0 text "Text:" }
            object 'Zedt' { paneID 4211 width 384 height 16 left 104 top 0 text "" maxChars 255 attributes 0x80
                            keyFilter 3 extra { int32 4211 } }
            object 'capt' { paneID 4271 width 96 height 16 left 0 top 32 text "Hex:" }
            object 'Zedt' { paneID 4212 width 384 height 16 left 104 top 32 text "" maxChars 254 attributes 0x80
                            keyFilter 3 extra { int32 4212 } }
            object 'chbx' { paneID 4213 width 232 height 16 left 0 top 64 maxValue 1 valueMessage 4213
                            title "Ignore case" }
            object 'chbx' { paneID 4253 width 240 height 16 left 248 top 64 maxValue 1 valueMessage 4253
                            title "As Unicode" }
            object 'chbx' { paneID 4214 width 120 height 16 left 0 top 96 maxValue 1 valueMessage 4214
                            title "At offset" }
            object 'edit' { paneID 4215 width 80 height 16 left 128 top 96 maxChars 10 attributes 0x80
                            keyFilter 1 text "0" }
        end
        object 'view' { paneID 4312 width 488 height 128 left 16 top 48 }
        begin
            object 'popb' { paneID 4262 width 488 height 16 left 0 top 0 value 1 title "Structure:"
                            menuID 4203 titleWidth 96 valueMessage 4262 }
            object 'view' { paneID 4268 width 488 height 16 left 0 top 32 }
            begin
                object 'capt' { paneID 4272 width 96 height 16 left 0 top 0 text "Volume name:" }
                object 'Zedt' { paneID 4266 width 384 height 16 left 104 top 0 text "" maxChars 255
                                attributes 0x80 keyFilter 3 extra { int32 4266 } }
            end
        end
        object 'view' { paneID 4309 width 488 height 128 left 16 top 48 }
        begin
            object 'chbx' { paneID 4255 width 488 height 16 left 0 top 0 maxValue 1 valueMessage 4255
                            title "Search the catalog" }
            object 'capt' { paneID 4257 width 488 height 16 left 0 top 32
                            text "There is no catalog here: the blocks are searched." }
            object 'capt' { paneID 4258 width 488 height 16 left 0 top 64
                            text "The catalog is searched for the snapshot tool's files." }
            object 'capt' { paneID 4259 width 488 height 16 left 0 top 64
                            text "The blocks are searched for snapshot file headers." }
            object 'popb' { paneID 4260 width 488 height 16 left 0 top 96 value 1 title "Direction:"
                            menuID 4201 titleWidth 96 valueMessage 4260 }
        end
        object 'view' { paneID 4304 width 488 height 128 left 16 top 48 }
        begin
            object 'capt' { paneID 4273 width 96 height 16 left 0 top 0 text "Name:" }
            object 'Zedt' { paneID 4217 width 384 height 16 left 104 top 0 text "" maxChars 255 attributes 0x80
                            keyFilter 3 extra { int32 4217 } }
            object 'popb' { paneID 4251 width 240 height 16 left 0 top 32 value 3 title "Look at:" menuID 4204
                            titleWidth 96 valueMessage 4251 }
            object 'popb' { paneID 4252 width 240 height 16 left 248 top 32 value 2 title "Name:" menuID 4205
                            titleWidth 48 valueMessage 4252 }
            object 'chbx' { paneID 4218 width 232 height 16 left 0 top 64 maxValue 1 valueMessage 4218
                            title "Ignore case" }
        end
        object 'view' { paneID 4306 width 488 height 128 left 16 top 48 }
        begin
            object 'capt' { paneID 4274 width 96 height 16 left 0 top 0 text "Type:" }
            object 'Zedt' { paneID 4240 width 48 height 16 left 104 top 0 text "" maxChars 4 attributes 0x80
                            keyFilter 3 extra { int32 4240 } }
            object 'popb' { paneID 4242 width 320 height 16 left 168 top 0 value 1 title "" menuID 4206
                            titleWidth 0 valueMessage 4242 }
            object 'capt' { paneID 4275 width 96 height 16 left 0 top 32 text "Creator:" }
            object 'Zedt' { paneID 4241 width 48 height 16 left 104 top 32 text "" maxChars 4 attributes 0x80
                            keyFilter 3 extra { int32 4241 } }
            object 'popb' { paneID 4243 width 320 height 16 left 168 top 32 value 1 title "" menuID 4207
                            titleWidth 0 valueMessage 4243 }
        end
        object 'view' { paneID 4305 width 488 height 128 left 16 top 48 }
        begin
            object 'chbx' { paneID 4220 width 160 height 16 left 0 top 0 maxValue 1 valueMessage 4223
                            title "On desktop" }
            object 'chbx' { paneID 4221 width 160 height 16 left 0 top 16 maxValue 1 valueMessage 4223
                            title "Colour bit 1" }
            object 'chbx' { paneID 4222 width 160 height 16 left 0 top 32 maxValue 1 valueMessage 4223
                            title "Colour bit 2" }
            object 'chbx' { paneID 4223 width 160 height 16 left 0 top 48 maxValue 1 valueMessage 4223
                            title "Colour bit 3" }
            object 'chbx' { paneID 4224 width 160 height 16 left 0 top 64 maxValue 1 valueMessage 4223
                            title "Bit 4" }
            object 'chbx' { paneID 4225 width 160 height 16 left 0 top 80 maxValue 1 valueMessage 4223
                            title "Switch launch" }
            object 'chbx' { paneID 4226 width 160 height 16 left 0 top 96 maxValue 1 valueMessage 4223
                            title "Shared" }
            object 'chbx' { paneID 4227 width 160 height 16 left 168 top 0 maxValue 1 valueMessage 4223
                            title "No INITs" }
            object 'chbx' { paneID 4228 width 160 height 16 left 168 top 16 maxValue 1 valueMessage 4223
                            title "Inited" }
            object 'chbx' { paneID 4229 width 160 height 16 left 168 top 32 maxValue 1 valueMessage 4223
                            title "Bit 9" }
            object 'chbx' { paneID 4230 width 160 height 16 left 168 top 48 maxValue 1 valueMessage 4223
                            title "Custom icon" }
            object 'chbx' { paneID 4231 width 160 height 16 left 168 top 64 maxValue 1 valueMessage 4223
                            title "Stationery" }
            object 'chbx' { paneID 4232 width 160 height 16 left 168 top 80 maxValue 1 valueMessage 4223
                            title "Name locked" }
            object 'chbx' { paneID 4233 width 160 height 16 left 168 top 96 maxValue 1 valueMessage 4223
                            title "Has bundle" }
            object 'chbx' { paneID 4234 width 152 height 16 left 336 top 0 maxValue 1 valueMessage 4223
                            title "Invisible" }
            object 'chbx' { paneID 4235 width 152 height 16 left 336 top 16 maxValue 1 valueMessage 4223
                            title "Alias" }
            object 'chbx' { paneID 4236 width 152 height 16 left 336 top 32 maxValue 1 valueMessage 4223
                            title "Extended 15" }
            object 'chbx' { paneID 4237 width 152 height 16 left 336 top 48 maxValue 1 valueMessage 4223
                            title "Extended 14" }
            object 'chbx' { paneID 4238 width 152 height 16 left 336 top 64 maxValue 1 valueMessage 4223
                            title "Extended 13" }
        end
        object 'view' { paneID 4307 width 488 height 128 left 16 top 48 }
        begin
            object 'capt' { paneID 4276 width 96 height 16 left 0 top 0 text "File ID:" }
            object 'Zedt' { paneID 4245 width 120 height 16 left 104 top 0 text "" maxChars 10 attributes 0x80
                            keyFilter 1 extra { int32 4222 } }
        end
        object 'view' { paneID 4308 width 488 height 128 left 16 top 48 }
        begin
            object 'capt' { paneID 4277 width 96 height 16 left 0 top 0 text "Folder ID:" }
            object 'Zedt' { paneID 4247 width 120 height 16 left 104 top 0 text "" maxChars 10 attributes 0x80
                            keyFilter 1 extra { int32 4222 } }
        end
        object 'view' { paneID 4302 width 488 height 80 left 16 top 176 }
        begin
            object 'popb' { paneID 4249 width 488 height 16 left 0 top 0 value 1 title "Direction:"
                            menuID 4201 titleWidth 96 valueMessage 4249 }
            object 'popb' { paneID 4248 width 272 height 16 left 0 top 32 value 2 title "Offset in:"
                            menuID 4202 titleWidth 96 valueMessage 4248 }
            object 'capt' { paneID 4250 width 488 height 16 left 0 top 64
                            text "HFS: allocation blocks count from the volume's first block." }
        end
        object 'view' { paneID 4301 width 488 height 80 left 16 top 176 }
        begin
            object 'popb' { paneID 4209 width 488 height 16 left 0 top 0 value 2 title "Search:" menuID 4208
                            titleWidth 96 valueMessage 4209 }
        end
        end
        object 'push' { paneID 4203 width 80 height 16 left 320 top 272 valueMessage 901 title "Cancel" }
        object 'push' { paneID 4202 width 80 height 16 left 424 top 272 valueMessage 900 title "Find"
                        isDefault true }
    end
}

resource 'MENU' 4200 {
    title "Find"
    item "Bytes" { }
    item "Snapshot files" { }
    item "Names" { }
    item "Type and creator" { }
    item "Finder flags" { }
    item "File ID" { }
    item "Folder ID" { }
    item "Structure" { }
}

resource 'MENU' 4201 {
    title "Direction"
    item "Forwards from the start" { }
    item "Forwards from the current block" { }
    item "Backwards from the current block" { }
    item "Backwards from the end" { }
}

resource 'MENU' 4202 {
    title "Unit"
    item "allocation blocks" { }
    item "sectors" { }
}

resource 'MENU' 4204 {
    title "Look at"
    item "Files" { }
    item "Folders" { }
    item "Files and folders" { }
}

resource 'MENU' 4205 {
    title "Name"
    item "begins with" { }
    item "contains" { }
    item "ends with" { }
    item "is" { }
}

# The type and creator popups: the lists 4203 and 4204 follow item 1.
resource 'MENU' 4206 {
    title "Type"
    item "Any (****)" { }
}

resource 'MENU' 4207 {
    title "Creator"
    item "Any (****)" { }
}

resource 'MENU' 4208 {
    title "Search"
    item "This file" { }
    item "The whole disk, partition or volume" { }
}

# Structures by their signature: items 5, 10 and 18 are separators.
resource 'MENU' 4203 {
    title "Structure"
    item "HFS master directory block" { }
    item "HFS alternate master directory block" { }
    item "HFS extents tree header node" { }
    item "HFS catalog tree header node" { }
    item "-" { }
    item "HFS Plus volume header" { }
    item "HFS Plus alternate volume header" { }
    item "HFS Plus extents tree header node" { }
    item "HFS Plus catalog tree header node" { }
    item "-" { }
    item "B-tree header node" { }
    item "B-tree header node record offsets" { }
    item "B-tree leaf node" { }
    item "B-tree leaf node of three records" { }
    item "B-tree map node" { }
    item "First B-tree leaf node" { }
    item "Catalog record of the volume name" { }
    item "-" { }
    item "Snapshot file, version 5" { }
    item "Snapshot file, version 4" { }
    item "Snapshot index" { }
}

# The progress window: Stop ends the search after the current block.
resource 'WIND' 4210 { bounds { 112, 160, 240, 600 } procID 5 visible false goAway false refCon 0
                       title "Find" }

resource 'PPob' 4210 "Find progress" {
    object 'dlog' { windID 4210 layer 0 attributes 0x80000000 defaultButton 0 cancelButton 4201 }
    begin
        object 'capt' { paneID 4200 width 408 height 16 left 16 top 16 text "Searching..." }
        object 'pbar' { paneID 4202 width 408 height 16 left 16 top 48 maxValue 100 }
        object 'push' { paneID 4201 width 80 height 16 left 344 top 96 valueMessage 4221 title "Stop" }
    end
}
