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

# The Find dialog. Return is Find, Escape Cancel.
resource 'WIND' 4200 { bounds { 64, 120, 400, 640 } procID 5 visible false goAway false refCon 0
                       title "Find" }

resource 'PPob' 4200 "Find" {
    object 'dlog' { windID 4200 layer 0 attributes 0x80000000 defaultButton 4202 cancelButton 4203 }
    begin
        object 'popb' { paneID 4201 width 488 height 16 left 16 top 16 value 1 title "Find:" menuID 4200
                        titleWidth 96 valueMessage 4201 }
        object 'capt' { paneID 4270 width 96 height 16 left 16 top 48 text "Text:" }
        object 'edit' { paneID 4211 width 384 height 16 left 120 top 48 maxChars 255 attributes 0x80 }
        object 'capt' { paneID 4271 width 96 height 16 left 16 top 80 text "Hex:" }
        object 'edit' { paneID 4212 width 384 height 16 left 120 top 80 maxChars 254 attributes 0x80 }
        object 'chbx' { paneID 4213 width 232 height 16 left 16 top 112 maxValue 1 title "Ignore case" }
        object 'chbx' { paneID 4255 width 256 height 16 left 248 top 112 maxValue 1
                        title "Search the catalog" }
        object 'chbx' { paneID 4214 width 120 height 16 left 16 top 144 maxValue 1 valueMessage 4214
                        title "At offset" }
        object 'edit' { paneID 4215 width 80 height 16 left 144 top 144 maxChars 10 attributes 0x80
                        keyFilter 1 text "0" }
        object 'popb' { paneID 4248 width 272 height 16 left 232 top 144 value 2 title "in" menuID 4202
                        titleWidth 24 }
        object 'popb' { paneID 4249 width 488 height 16 left 16 top 176 value 1 title "Direction:"
                        menuID 4201 titleWidth 96 }
        object 'popb' { paneID 4262 width 488 height 16 left 16 top 208 value 1 title "Structure:"
                        menuID 4203 titleWidth 96 valueMessage 4262 }
        object 'capt' { paneID 4272 width 96 height 16 left 16 top 240 text "Volume name:" }
        object 'edit' { paneID 4266 width 384 height 16 left 120 top 240 maxChars 255 attributes 0x80 }
        object 'push' { paneID 4203 width 80 height 16 left 320 top 288 valueMessage 901 title "Cancel" }
        object 'push' { paneID 4202 width 80 height 16 left 424 top 288 valueMessage 900 title "Find"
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
