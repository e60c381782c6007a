# The structure templates of the block editor: their names ('STR#' 201,
# whose count word is the number of templates), the Templates menu (132),
# the layouts (PPob 2000 + i; 2001 and 2002 are the sector page, 2009 is
# shared by the node templates 9 to 16) and the automatic-choice rules
# ('ASel' 2000 + i: int16 N, then N + 1 rules of int16 position, u8 value,
# u8 from-end flag). Every rule list holds a non-zero expected byte, so a
# zeroed sector falls to the sector page. Field labels are the names of the
# published layouts; rows lie on the 8 x 16 grid, one row a line: label,
# offset, field, then a date, bit boxes or a jump button.

resource 'STR#' 201 "Templates" {
    "Sector (Hex)"
    "Sector (Text)"
    "Driver Descriptor Map"
    "Partition Map Entry"
    "Boot Blocks"
    "HFS Master Directory Block"
    "HFS Plus Volume Header"
    "B-tree Header Node"
    "HFS Extents Index Node"
    "HFS Extents Leaf Node"
    "HFS Catalog Index Node"
    "HFS Catalog Leaf Node"
    "HFS Plus Extents Index Node"
    "HFS Plus Extents Leaf Node"
    "HFS Plus Catalog Index Node"
    "HFS Plus Catalog Leaf Node"
    "HFSX Volume Header"
    "B-tree Map Node"
}

# Filled by the first template view with the names above (commands 4000
# and up; item 1 with the key J).
resource 'MENU' 132 {
    title "Templates"
}

# 1: the template the J key toggles to when none was shown. 2-6: the record
# types of the node view's rows (folder, file, folder thread, file thread,
# index pointer). 7 and 8: why the node view shows fewer rows than records.
resource 'STR#' 261 "No template" {
    "Structure Template"
    "Folder"
    "File"
    "Folder thread"
    "File thread"
    "Index pointer"
    "Unreadable: the tree's node size is not usable"
    "Unreadable: the rows stop at a damaged record"
}

# The kind of volume header found.
resource 'STR#' 272 "Header kinds" {
    "No volume header"
    "HFS master directory block"
    "HFS Plus volume header"
    "HFS Plus volume header (in an HFS wrapper)"
}

# The B-tree a block belongs to.
resource 'STR#' 273 "Tree names" {
    "Catalog"
    "Extents"
    "Attributes"
    "None"
}

# ^0 what could not be written, ^1 the error number, ^2 its words (STR#
# 3213 item 1 for an error without words of its own, in every error alert
# of the program).
resource 'ALRT' 3213 { bounds { 0, 0, 112, 400 } items 3213 stages 0x5555 position 0x300A }
resource 'DITL' 3213 {
    button { bounds { 80, 304, 96, 384 } text "OK" }
    staticText disabled { bounds { 16, 64, 64, 384 } text "^0 could not be written: ^2 (error ^1). It is still marked as changed." }
}
resource 'STR#' 3213 "Write failed" {
    "the cause is not known"
    "The block"
}

# Fixed size: how many sectors a block read takes (1 to 16).
resource 'WIND' 138 { bounds { 112, 224, 240, 576 } procID 5 visible false goAway false refCon 0
                      title "Fixed Size" }

resource 'PPob' 138 "Fixed size" {
    object 'dlog' { windID 138 layer 0 attributes 0x80000000 defaultButton 1 cancelButton 2 }
    begin
        object 'capt' { paneID 10 width 200 height 16 left 16 top 16 text "Sectors to read (1-16):" }
        object 'edit' { paneID 100 width 64 height 16 left 232 top 16 maxChars 2 attributes 0x80 keyFilter 1 text "1" }
        object 'push' { paneID 2 width 80 height 16 left 152 top 80 valueMessage 901 title "Cancel" }
        object 'push' { paneID 1 width 80 height 16 left 248 top 80 valueMessage 900 title "OK" isDefault true }
    end
}

# The sector page, the hex column leading. The byte columns keep their own
# typing actions from the window ('UnFx'): the editor undoes whole blocks.
resource 'PPob' 2001 "Sector (Hex)" {
    object 'SctP' base 'view' { paneID 'SctP' width 632 height 512 left 0 top 0 }
    begin
        object 'HQXO' base 'view' { paneID 'Sect' width 632 height 512 left 0 top 0 }
        begin
            object 'OFFV' base 'pane' { paneID 'Offs' width 48 height 512 left 0 top 0 extra { int16 0x2000 int16 130 int32 16 int8 32 int8 32 } }
            object 'HEXV' base 'pane' { paneID 'Hex ' width 296 height 512 left 56 top 0 extra { int16 0x6000 int16 131 int32 16 int32 4 } }
            begin
                object 'UnFx' base 'atch' { message 816 }
            end
            object 'ASCI' base 'pane' { paneID 'Asci' width 136 height 512 left 368 top 0 extra { int16 0x6000 int16 131 int32 16 int8 46 } }
            begin
                object 'UnFx' base 'atch' { message 816 }
            end
        end
    end
}

# The sector page, the characters column leading.
resource 'PPob' 2002 "Sector (Text)" {
    object 'SctP' base 'view' { paneID 'SctP' width 632 height 512 left 0 top 0 }
    begin
        object 'HQXO' base 'view' { paneID 'Sect' width 632 height 512 left 0 top 0 }
        begin
            object 'OFFV' base 'pane' { paneID 'Offs' width 48 height 512 left 0 top 0 extra { int16 0x2000 int16 130 int32 16 int8 32 int8 32 } }
            object 'HEXV' base 'pane' { paneID 'Hex ' width 296 height 512 left 56 top 0 extra { int16 0x6000 int16 131 int32 16 int32 4 } }
            begin
                object 'UnFx' base 'atch' { message 816 }
            end
            object 'ASCI' base 'pane' { paneID 'Asci' width 136 height 512 left 368 top 0 extra { int16 0x6000 int16 131 int32 16 int8 46 } }
            begin
                object 'UnFx' base 'atch' { message 816 }
            end
        end
    end
}

resource 'PPob' 2003 "Driver Descriptor Map" {
    object 'view' { paneID 'Tmpl' width 928 height 320 left 0 top 0 }
    begin
        object 'view' { width 928 height 16 left 0 top 0 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "sbSig" }
            object 'QXSm' base 'edit' { width 96 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 3 int8 0 int16 2 int16 0 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 16 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "sbBlkSize" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 2 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 32 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "sbBlkCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 4 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 48 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "sbDevType" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 2 int16 8 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 64 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "sbDevId" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 2 int16 10 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 80 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "sbData" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 4 int16 12 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 96 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "sbDrvrCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 16 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 112 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "ddBlock[0]" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 18 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 128 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "ddSize[0]" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 22 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 144 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "ddType[0]" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 2 int16 24 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 160 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "ddBlock[1]" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 26 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 176 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "ddSize[1]" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 30 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 192 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "ddType[1]" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 2 int16 32 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 208 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "ddBlock[2]" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 34 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 224 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "ddSize[2]" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 38 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 240 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "ddType[2]" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 2 int16 40 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 256 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "ddBlock[3]" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 42 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 272 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "ddSize[3]" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 46 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 288 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "ddType[3]" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 2 int16 48 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
    end
}

resource 'PPob' 2004 "Partition Map Entry" {
    object 'view' { paneID 'Tmpl' width 928 height 304 left 0 top 0 }
    begin
        object 'view' { width 928 height 16 left 0 top 0 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "pmSig" }
            object 'QXSm' base 'edit' { width 96 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 3 int8 0 int16 2 int16 0 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 16 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "pmSigPad" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 2 int16 2 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 32 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "pmMapBlkCnt" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 4 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 48 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "pmPyPartStart" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 8 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 64 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "pmPartBlkCnt" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 12 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 80 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "pmPartName" }
            object 'QXSm' base 'edit' { width 232 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 3 int8 2 int16 32 int16 16 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 96 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "pmParType" }
            object 'QXSm' base 'edit' { width 232 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 3 int8 2 int16 32 int16 48 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 112 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "pmLgDataStart" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 80 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 128 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "pmDataCnt" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 84 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 144 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "pmPartStatus" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 4 int16 88 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'dcbx' base 'chbx' { width 72 height 16 left 480 top 0 maxValue 1 valueMessage 0x6463627A title "valid" extra { int8 0 } }
            object 'dcbx' base 'chbx' { width 104 height 16 left 552 top 0 maxValue 1 valueMessage 0x6463627A title "allocated" extra { int8 1 } }
            object 'dcbx' base 'chbx' { width 80 height 16 left 656 top 0 maxValue 1 valueMessage 0x6463627A title "in use" extra { int8 2 } }
            object 'dcbx' base 'chbx' { width 96 height 16 left 736 top 0 maxValue 1 valueMessage 0x6463627A title "bootable" extra { int8 3 } }
            object 'dcbx' base 'chbx' { width 96 height 16 left 832 top 0 maxValue 1 valueMessage 0x6463627A title "readable" extra { int8 4 } }
            object 'dcbx' base 'chbx' { width 96 height 16 left 928 top 0 maxValue 1 valueMessage 0x6463627A title "writable" extra { int8 5 } }
        end
        object 'view' { width 928 height 16 left 0 top 160 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "pmLgBootStart" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 92 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 176 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "pmBootSize" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 96 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 192 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "pmBootAddr" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 4 int16 100 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 208 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "pmBootAddr2" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 4 int16 104 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 224 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "pmBootEntry" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 4 int16 108 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 240 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "pmBootEntry2" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 4 int16 112 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 256 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "pmBootCksum" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 4 int16 116 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 272 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "pmProcessor" }
            object 'QXSm' base 'edit' { width 232 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 3 int8 2 int16 16 int16 120 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
    end
}

resource 'PPob' 2005 "Boot Blocks" {
    object 'view' { paneID 'Tmpl' width 928 height 272 left 0 top 0 }
    begin
        object 'view' { width 928 height 16 left 0 top 0 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "bbID" }
            object 'QXSm' base 'edit' { width 96 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 3 int8 0 int16 2 int16 0 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 16 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "bbEntry" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 4 int16 2 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 32 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "bbVersion" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 2 int16 6 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 48 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "bbPageFlags" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 2 int16 8 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 64 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "bbSysName" }
            object 'QXSm' base 'edit' { width 232 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 3 int8 1 int16 16 int16 10 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 80 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "bbShellName" }
            object 'QXSm' base 'edit' { width 232 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 3 int8 1 int16 16 int16 26 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 96 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "bbDbg1Name" }
            object 'QXSm' base 'edit' { width 232 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 3 int8 1 int16 16 int16 42 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 112 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "bbDbg2Name" }
            object 'QXSm' base 'edit' { width 232 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 3 int8 1 int16 16 int16 58 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 128 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "bbScreenName" }
            object 'QXSm' base 'edit' { width 232 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 3 int8 1 int16 16 int16 74 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 144 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "bbHelloName" }
            object 'QXSm' base 'edit' { width 232 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 3 int8 1 int16 16 int16 90 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 160 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "bbScrapName" }
            object 'QXSm' base 'edit' { width 232 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 3 int8 1 int16 16 int16 106 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 176 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "bbCntFCBs" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 122 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 192 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "bbCntEvts" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 124 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 208 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "bb128KSHeap" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 4 int16 126 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 224 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "bb256KSHeap" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 4 int16 130 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 240 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "bbSysHeapSize" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 4 int16 134 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
    end
}

resource 'PPob' 2006 "HFS Master Directory Block" {
    object 'view' { paneID 'Tmpl' width 928 height 768 left 0 top 0 }
    begin
        object 'view' { width 928 height 16 left 0 top 0 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "drSigWord" }
            object 'QXSm' base 'edit' { width 96 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 3 int8 0 int16 2 int16 0 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 16 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "drCrDate" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 2 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'stxt' { paneID 'date' width 312 height 16 left 480 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 32 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "drLsMod" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 6 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'stxt' { paneID 'date' width 312 height 16 left 480 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 48 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "drAtrb" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 2 int16 10 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'dcbx' base 'chbx' { width 88 height 16 left 480 top 0 maxValue 1 valueMessage 0x6463627A title "hw lock" extra { int8 7 } }
            object 'dcbx' base 'chbx' { width 104 height 16 left 568 top 0 maxValue 1 valueMessage 0x6463627A title "unmounted" extra { int8 8 } }
            object 'dcbx' base 'chbx' { width 80 height 16 left 672 top 0 maxValue 1 valueMessage 0x6463627A title "spared" extra { int8 9 } }
            object 'dcbx' base 'chbx' { width 88 height 16 left 752 top 0 maxValue 1 valueMessage 0x6463627A title "sw lock" extra { int8 15 } }
        end
        object 'view' { width 928 height 16 left 0 top 64 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "drNmFls" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 12 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 80 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "drVBMSt" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 2 int16 14 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x73656374 title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 96 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "drAllocPtr" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 16 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 112 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "drNmAlBlks" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 18 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 128 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "drAlBlkSiz" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 20 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 144 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "drClpSiz" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 24 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 160 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "drAlBlSt" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 2 int16 28 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x73656374 title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 176 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "drNxtCNID" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 30 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 192 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "drFreeBks" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 34 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 208 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "drVN" }
            object 'QXSm' base 'edit' { width 232 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 3 int8 1 int16 28 int16 36 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 224 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "drVolBkUp" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 64 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'stxt' { paneID 'date' width 312 height 16 left 480 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 240 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "drVSeqNum" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 68 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 256 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "drWrCnt" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 70 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 272 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "drXTClpSiz" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 74 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 288 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "drCTClpSiz" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 78 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 304 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "drNmRtDirs" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 82 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 320 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "drFilCnt" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 84 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 336 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "drDirCnt" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 88 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 352 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "drFndrInfo[0]" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 4 int16 92 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 368 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "drFndrInfo[1]" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 4 int16 96 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 384 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "drFndrInfo[2]" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 4 int16 100 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 400 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "drFndrInfo[3]" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 4 int16 104 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 416 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "drFndrInfo[4]" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 4 int16 108 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 432 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "drFndrInfo[5]" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 4 int16 112 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 448 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "drFndrInfo[6]" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 4 int16 116 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 464 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "drFndrInfo[7]" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 4 int16 120 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 480 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "drEmbedSigWord" }
            object 'QXSm' base 'edit' { width 96 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 3 int8 0 int16 2 int16 124 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 496 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "drEmbedExtent.startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 2 int16 126 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 512 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "drEmbedExtent.blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 128 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 528 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "drXTFlSize" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 130 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 544 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "drXTExtRec[0].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 2 int16 134 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 560 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "drXTExtRec[0].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 136 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 576 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "drXTExtRec[1].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 2 int16 138 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 592 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "drXTExtRec[1].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 140 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 608 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "drXTExtRec[2].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 2 int16 142 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 624 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "drXTExtRec[2].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 144 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 640 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "drCTFlSize" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 146 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 656 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "drCTExtRec[0].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 2 int16 150 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 672 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "drCTExtRec[0].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 152 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 688 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "drCTExtRec[1].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 2 int16 154 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 704 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "drCTExtRec[1].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 156 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 720 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "drCTExtRec[2].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 2 int16 158 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 736 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "drCTExtRec[2].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 160 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
    end
}

resource 'PPob' 2007 "HFS Plus Volume Header" {
    object 'view' { paneID 'Tmpl' width 928 height 1984 left 0 top 0 }
    begin
        object 'view' { width 928 height 16 left 0 top 0 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "signature" }
            object 'QXSm' base 'edit' { width 96 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 3 int8 0 int16 2 int16 0 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 16 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "version" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 2 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 32 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "attributes" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 4 int16 4 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'dcbx' base 'chbx' { width 88 height 16 left 480 top 0 maxValue 1 valueMessage 0x6463627A title "hw lock" extra { int8 7 } }
            object 'dcbx' base 'chbx' { width 104 height 16 left 568 top 0 maxValue 1 valueMessage 0x6463627A title "unmounted" extra { int8 8 } }
            object 'dcbx' base 'chbx' { width 80 height 16 left 672 top 0 maxValue 1 valueMessage 0x6463627A title "spared" extra { int8 9 } }
            object 'dcbx' base 'chbx' { width 128 height 16 left 752 top 0 maxValue 1 valueMessage 0x6463627A title "inconsistent" extra { int8 11 } }
            object 'dcbx' base 'chbx' { width 104 height 16 left 880 top 0 maxValue 1 valueMessage 0x6463627A title "journaled" extra { int8 13 } }
            object 'dcbx' base 'chbx' { width 88 height 16 left 984 top 0 maxValue 1 valueMessage 0x6463627A title "sw lock" extra { int8 15 } }
        end
        object 'view' { width 928 height 16 left 0 top 48 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "lastMountedVersion" }
            object 'QXSm' base 'edit' { width 96 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 3 int8 0 int16 4 int16 8 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 64 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "journalInfoBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 12 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 80 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "createDate" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 16 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'stxt' { paneID 'date' width 312 height 16 left 480 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 96 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "modifyDate" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 20 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'stxt' { paneID 'date' width 312 height 16 left 480 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 112 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "backupDate" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 24 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'stxt' { paneID 'date' width 312 height 16 left 480 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 128 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "checkedDate" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 28 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'stxt' { paneID 'date' width 312 height 16 left 480 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 144 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "fileCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 32 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 160 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "folderCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 36 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 176 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "blockSize" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 40 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 192 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "totalBlocks" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 44 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 208 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "freeBlocks" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 48 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 224 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "nextAllocation" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 52 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 240 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "rsrcClumpSize" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 56 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 256 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "dataClumpSize" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 60 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 272 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "nextCatalogID" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 64 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 288 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "writeCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 68 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 304 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "encodingsBitmap" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 8 int16 72 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 320 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "finderInfo[0]" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 4 int16 80 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 336 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "finderInfo[1]" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 4 int16 84 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 352 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "finderInfo[2]" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 4 int16 88 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 368 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "finderInfo[3]" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 4 int16 92 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 384 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "finderInfo[4]" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 4 int16 96 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 400 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "finderInfo[5]" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 4 int16 100 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 416 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "finderInfo[6]" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 4 int16 104 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 432 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "finderInfo[7]" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 4 int16 108 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 448 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "allocationFile.logicalSize" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 8 int16 112 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 464 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "allocationFile.clumpSize" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 120 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 480 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "allocationFile.totalBlocks" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 124 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 496 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "allocationFile.extents[0].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 128 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 512 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "allocationFile.extents[0].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 132 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 528 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "allocationFile.extents[1].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 136 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 544 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "allocationFile.extents[1].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 140 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 560 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "allocationFile.extents[2].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 144 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 576 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "allocationFile.extents[2].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 148 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 592 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "allocationFile.extents[3].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 152 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 608 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "allocationFile.extents[3].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 156 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 624 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "allocationFile.extents[4].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 160 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 640 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "allocationFile.extents[4].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 164 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 656 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "allocationFile.extents[5].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 168 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 672 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "allocationFile.extents[5].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 172 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 688 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "allocationFile.extents[6].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 176 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 704 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "allocationFile.extents[6].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 180 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 720 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "allocationFile.extents[7].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 184 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 736 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "allocationFile.extents[7].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 188 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 752 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extentsFile.logicalSize" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 8 int16 192 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 768 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extentsFile.clumpSize" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 200 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 784 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extentsFile.totalBlocks" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 204 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 800 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extentsFile.extents[0].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 208 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 816 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extentsFile.extents[0].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 212 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 832 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extentsFile.extents[1].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 216 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 848 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extentsFile.extents[1].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 220 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 864 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extentsFile.extents[2].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 224 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 880 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extentsFile.extents[2].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 228 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 896 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extentsFile.extents[3].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 232 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 912 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extentsFile.extents[3].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 236 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 928 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extentsFile.extents[4].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 240 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 944 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extentsFile.extents[4].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 244 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 960 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extentsFile.extents[5].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 248 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 976 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extentsFile.extents[5].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 252 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 992 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extentsFile.extents[6].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 256 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1008 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extentsFile.extents[6].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 260 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1024 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extentsFile.extents[7].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 264 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1040 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extentsFile.extents[7].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 268 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1056 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "catalogFile.logicalSize" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 8 int16 272 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1072 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "catalogFile.clumpSize" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 280 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1088 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "catalogFile.totalBlocks" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 284 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1104 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "catalogFile.extents[0].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 288 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1120 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "catalogFile.extents[0].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 292 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1136 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "catalogFile.extents[1].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 296 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1152 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "catalogFile.extents[1].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 300 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1168 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "catalogFile.extents[2].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 304 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1184 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "catalogFile.extents[2].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 308 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1200 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "catalogFile.extents[3].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 312 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1216 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "catalogFile.extents[3].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 316 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1232 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "catalogFile.extents[4].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 320 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1248 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "catalogFile.extents[4].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 324 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1264 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "catalogFile.extents[5].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 328 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1280 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "catalogFile.extents[5].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 332 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1296 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "catalogFile.extents[6].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 336 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1312 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "catalogFile.extents[6].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 340 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1328 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "catalogFile.extents[7].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 344 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1344 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "catalogFile.extents[7].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 348 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1360 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "attributesFile.logicalSize" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 8 int16 352 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1376 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "attributesFile.clumpSize" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 360 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1392 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "attributesFile.totalBlocks" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 364 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1408 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "attributesFile.extents[0].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 368 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1424 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "attributesFile.extents[0].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 372 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1440 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "attributesFile.extents[1].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 376 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1456 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "attributesFile.extents[1].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 380 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1472 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "attributesFile.extents[2].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 384 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1488 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "attributesFile.extents[2].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 388 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1504 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "attributesFile.extents[3].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 392 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1520 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "attributesFile.extents[3].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 396 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1536 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "attributesFile.extents[4].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 400 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1552 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "attributesFile.extents[4].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 404 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1568 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "attributesFile.extents[5].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 408 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1584 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "attributesFile.extents[5].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 412 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1600 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "attributesFile.extents[6].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 416 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1616 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "attributesFile.extents[6].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 420 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1632 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "attributesFile.extents[7].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 424 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1648 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "attributesFile.extents[7].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 428 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1664 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "startupFile.logicalSize" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 8 int16 432 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1680 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "startupFile.clumpSize" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 440 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1696 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "startupFile.totalBlocks" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 444 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1712 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "startupFile.extents[0].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 448 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1728 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "startupFile.extents[0].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 452 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1744 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "startupFile.extents[1].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 456 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1760 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "startupFile.extents[1].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 460 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1776 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "startupFile.extents[2].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 464 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1792 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "startupFile.extents[2].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 468 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1808 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "startupFile.extents[3].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 472 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1824 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "startupFile.extents[3].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 476 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1840 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "startupFile.extents[4].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 480 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1856 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "startupFile.extents[4].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 484 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1872 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "startupFile.extents[5].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 488 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1888 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "startupFile.extents[5].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 492 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1904 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "startupFile.extents[6].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 496 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1920 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "startupFile.extents[6].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 500 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1936 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "startupFile.extents[7].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 504 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1952 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "startupFile.extents[7].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 508 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
    end
}

resource 'PPob' 2008 "B-tree Header Node" {
    object 'view' { paneID 'Tmpl' width 928 height 368 left 0 top 0 }
    begin
        object 'view' { width 928 height 16 left 0 top 0 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "fLink" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 0 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x6E6F6465 title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 16 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "bLink" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 4 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x6E6F6465 title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 32 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "kind" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 1 int16 8 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 48 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "height" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 1 int16 9 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 64 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "numRecords" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 10 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 80 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "reserved" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 2 int16 12 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 96 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "treeDepth" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 14 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 112 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "rootNode" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 16 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x6E6F6465 title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 128 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "leafRecords" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 20 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 144 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "firstLeafNode" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 24 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x6E6F6465 title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 160 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "lastLeafNode" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 28 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x6E6F6465 title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 176 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "nodeSize" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 32 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 192 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "maxKeyLength" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 34 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 208 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "totalNodes" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 36 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 224 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "freeNodes" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 40 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 240 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "reserved1" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 2 int16 44 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 256 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "clumpSize" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 46 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 272 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "btreeType" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 1 int16 50 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 288 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "keyCompareType" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 1 int16 51 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 304 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "attributes" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 4 int16 52 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'dcbx' base 'chbx' { width 104 height 16 left 480 top 0 maxValue 1 valueMessage 0x6463627A title "bad close" extra { int8 0 } }
            object 'dcbx' base 'chbx' { width 96 height 16 left 584 top 0 maxValue 1 valueMessage 0x6463627A title "big keys" extra { int8 1 } }
            object 'dcbx' base 'chbx' { width 136 height 16 left 680 top 0 maxValue 1 valueMessage 0x6463627A title "variable keys" extra { int8 2 } }
        end
        object 'view' { width 928 height 16 left 0 top 320 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "user data record" }
            object 'qxjb' base 'bbut' { width 112 height 16 left 288 top 0 valueMessage 0x68657876 title "128 bytes" extra { int32 120 int32 128 } }
            object 'stxt' { width 40 height 16 left 240 top 0 text "078" }
        end
        object 'view' { width 928 height 16 left 0 top 336 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "map record" }
            object 'qxjb' base 'bbut' { width 112 height 16 left 288 top 0 valueMessage 0x68657876 title "264 bytes" extra { int32 248 int32 264 } }
            object 'stxt' { width 40 height 16 left 240 top 0 text "0F8" }
        end
    end
}

resource 'PPob' 2017 "HFSX Volume Header" {
    object 'view' { paneID 'Tmpl' width 928 height 1984 left 0 top 0 }
    begin
        object 'view' { width 928 height 16 left 0 top 0 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "signature" }
            object 'QXSm' base 'edit' { width 96 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 3 int8 0 int16 2 int16 0 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 16 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "version" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 2 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 32 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "attributes" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 4 int16 4 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'dcbx' base 'chbx' { width 88 height 16 left 480 top 0 maxValue 1 valueMessage 0x6463627A title "hw lock" extra { int8 7 } }
            object 'dcbx' base 'chbx' { width 104 height 16 left 568 top 0 maxValue 1 valueMessage 0x6463627A title "unmounted" extra { int8 8 } }
            object 'dcbx' base 'chbx' { width 80 height 16 left 672 top 0 maxValue 1 valueMessage 0x6463627A title "spared" extra { int8 9 } }
            object 'dcbx' base 'chbx' { width 128 height 16 left 752 top 0 maxValue 1 valueMessage 0x6463627A title "inconsistent" extra { int8 11 } }
            object 'dcbx' base 'chbx' { width 104 height 16 left 880 top 0 maxValue 1 valueMessage 0x6463627A title "journaled" extra { int8 13 } }
            object 'dcbx' base 'chbx' { width 88 height 16 left 984 top 0 maxValue 1 valueMessage 0x6463627A title "sw lock" extra { int8 15 } }
        end
        object 'view' { width 928 height 16 left 0 top 48 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "lastMountedVersion" }
            object 'QXSm' base 'edit' { width 96 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 3 int8 0 int16 4 int16 8 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 64 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "journalInfoBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 12 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 80 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "createDate" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 16 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'stxt' { paneID 'date' width 312 height 16 left 480 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 96 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "modifyDate" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 20 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'stxt' { paneID 'date' width 312 height 16 left 480 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 112 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "backupDate" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 24 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'stxt' { paneID 'date' width 312 height 16 left 480 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 128 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "checkedDate" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 28 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'stxt' { paneID 'date' width 312 height 16 left 480 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 144 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "fileCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 32 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 160 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "folderCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 36 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 176 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "blockSize" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 40 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 192 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "totalBlocks" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 44 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 208 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "freeBlocks" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 48 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 224 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "nextAllocation" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 52 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 240 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "rsrcClumpSize" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 56 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 256 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "dataClumpSize" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 60 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 272 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "nextCatalogID" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 64 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 288 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "writeCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 68 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 304 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "encodingsBitmap" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 8 int16 72 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 320 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "finderInfo[0]" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 4 int16 80 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 336 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "finderInfo[1]" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 4 int16 84 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 352 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "finderInfo[2]" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 4 int16 88 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 368 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "finderInfo[3]" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 4 int16 92 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 384 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "finderInfo[4]" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 4 int16 96 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 400 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "finderInfo[5]" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 4 int16 100 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 416 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "finderInfo[6]" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 4 int16 104 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 432 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "finderInfo[7]" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 4 int16 108 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 448 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "allocationFile.logicalSize" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 8 int16 112 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 464 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "allocationFile.clumpSize" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 120 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 480 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "allocationFile.totalBlocks" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 124 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 496 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "allocationFile.extents[0].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 128 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 512 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "allocationFile.extents[0].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 132 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 528 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "allocationFile.extents[1].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 136 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 544 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "allocationFile.extents[1].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 140 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 560 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "allocationFile.extents[2].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 144 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 576 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "allocationFile.extents[2].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 148 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 592 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "allocationFile.extents[3].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 152 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 608 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "allocationFile.extents[3].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 156 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 624 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "allocationFile.extents[4].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 160 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 640 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "allocationFile.extents[4].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 164 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 656 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "allocationFile.extents[5].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 168 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 672 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "allocationFile.extents[5].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 172 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 688 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "allocationFile.extents[6].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 176 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 704 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "allocationFile.extents[6].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 180 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 720 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "allocationFile.extents[7].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 184 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 736 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "allocationFile.extents[7].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 188 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 752 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extentsFile.logicalSize" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 8 int16 192 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 768 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extentsFile.clumpSize" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 200 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 784 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extentsFile.totalBlocks" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 204 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 800 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extentsFile.extents[0].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 208 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 816 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extentsFile.extents[0].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 212 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 832 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extentsFile.extents[1].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 216 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 848 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extentsFile.extents[1].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 220 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 864 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extentsFile.extents[2].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 224 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 880 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extentsFile.extents[2].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 228 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 896 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extentsFile.extents[3].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 232 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 912 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extentsFile.extents[3].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 236 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 928 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extentsFile.extents[4].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 240 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 944 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extentsFile.extents[4].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 244 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 960 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extentsFile.extents[5].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 248 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 976 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extentsFile.extents[5].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 252 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 992 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extentsFile.extents[6].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 256 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1008 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extentsFile.extents[6].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 260 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1024 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extentsFile.extents[7].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 264 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1040 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extentsFile.extents[7].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 268 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1056 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "catalogFile.logicalSize" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 8 int16 272 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1072 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "catalogFile.clumpSize" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 280 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1088 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "catalogFile.totalBlocks" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 284 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1104 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "catalogFile.extents[0].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 288 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1120 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "catalogFile.extents[0].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 292 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1136 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "catalogFile.extents[1].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 296 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1152 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "catalogFile.extents[1].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 300 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1168 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "catalogFile.extents[2].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 304 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1184 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "catalogFile.extents[2].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 308 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1200 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "catalogFile.extents[3].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 312 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1216 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "catalogFile.extents[3].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 316 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1232 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "catalogFile.extents[4].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 320 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1248 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "catalogFile.extents[4].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 324 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1264 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "catalogFile.extents[5].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 328 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1280 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "catalogFile.extents[5].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 332 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1296 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "catalogFile.extents[6].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 336 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1312 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "catalogFile.extents[6].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 340 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1328 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "catalogFile.extents[7].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 344 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1344 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "catalogFile.extents[7].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 348 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1360 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "attributesFile.logicalSize" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 8 int16 352 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1376 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "attributesFile.clumpSize" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 360 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1392 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "attributesFile.totalBlocks" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 364 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1408 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "attributesFile.extents[0].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 368 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1424 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "attributesFile.extents[0].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 372 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1440 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "attributesFile.extents[1].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 376 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1456 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "attributesFile.extents[1].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 380 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1472 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "attributesFile.extents[2].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 384 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1488 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "attributesFile.extents[2].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 388 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1504 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "attributesFile.extents[3].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 392 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1520 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "attributesFile.extents[3].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 396 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1536 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "attributesFile.extents[4].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 400 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1552 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "attributesFile.extents[4].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 404 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1568 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "attributesFile.extents[5].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 408 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1584 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "attributesFile.extents[5].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 412 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1600 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "attributesFile.extents[6].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 416 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1616 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "attributesFile.extents[6].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 420 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1632 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "attributesFile.extents[7].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 424 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1648 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "attributesFile.extents[7].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 428 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1664 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "startupFile.logicalSize" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 8 int16 432 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1680 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "startupFile.clumpSize" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 440 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1696 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "startupFile.totalBlocks" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 444 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1712 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "startupFile.extents[0].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 448 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1728 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "startupFile.extents[0].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 452 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1744 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "startupFile.extents[1].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 456 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1760 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "startupFile.extents[1].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 460 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1776 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "startupFile.extents[2].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 464 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1792 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "startupFile.extents[2].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 468 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1808 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "startupFile.extents[3].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 472 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1824 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "startupFile.extents[3].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 476 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1840 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "startupFile.extents[4].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 480 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1856 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "startupFile.extents[4].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 484 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1872 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "startupFile.extents[5].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 488 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1888 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "startupFile.extents[5].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 492 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1904 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "startupFile.extents[6].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 496 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1920 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "startupFile.extents[6].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 500 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 1936 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "startupFile.extents[7].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 504 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 1952 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "startupFile.extents[7].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 508 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
    end
}

resource 'PPob' 2018 "B-tree Map Node" {
    object 'view' { paneID 'Tmpl' width 928 height 128 left 0 top 0 }
    begin
        object 'view' { width 928 height 16 left 0 top 0 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "fLink" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 0 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x6E6F6465 title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 16 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "bLink" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 4 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x6E6F6465 title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 32 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "kind" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 1 int16 8 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 48 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "height" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 1 int16 9 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 64 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "numRecords" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 10 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 80 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "reserved" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 2 int16 12 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 96 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "map record" }
            object 'qxjb' base 'bbut' { width 112 height 16 left 288 top 0 valueMessage 0x68657876 title "498 bytes" extra { int32 14 int32 498 } }
            object 'stxt' { width 40 height 16 left 240 top 0 text "00E" }
        end
    end
}

# The node templates 9 to 16: the node descriptor, a caption, then the node
# view, which shows the node's records.
resource 'PPob' 2009 "B-tree node" {
    object 'view' { paneID 'Tmpl' width 928 height 112 left 0 top 0 }
    begin
        object 'view' { width 928 height 16 left 0 top 0 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "fLink" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 0 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x6E6F6465 title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 16 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "bLink" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 4 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x6E6F6465 title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 464 height 16 left 0 top 32 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "kind" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 1 int16 8 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 464 height 16 left 464 top 32 }
        begin
            object 'capt' { width 176 height 16 left 8 top 0 text "height" }
            object 'QXSm' base 'edit' { width 176 height 16 left 240 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 1 int16 9 } }
            object 'stxt' { width 40 height 16 left 192 top 0 }
        end
        object 'view' { width 464 height 16 left 0 top 48 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "numRecords" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 10 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 464 height 16 left 464 top 48 }
        begin
            object 'capt' { width 176 height 16 left 8 top 0 text "reserved" }
            object 'QXSm' base 'edit' { width 176 height 16 left 240 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 2 int16 12 } }
            object 'stxt' { width 40 height 16 left 192 top 0 }
        end
        object 'stxt' { paneID 'unrd' width 912 height 16 left 8 top 64 }
        object 'view' { paneID 'capt' width 928 height 16 left 0 top 80 }
        object 'view' { paneID 'BTpn' width 928 height 8 left 0 top 96 }
    end
}

# The node view: column heads by node kind (2200 catalog leaf, 2201 extents
# leaf, 2202 catalog index, 2203 extents index) placed in 'capt', and one
# row per record placed every 20 pixels from 106 (2100 HFS catalog, 2101
# extents, 2102 HFS Plus catalog). The code sets every field's offset.
resource 'PPob' 2200 "Catalog leaf head" {
    object 'view' { width 928 height 16 left 0 top 0 }
    begin
        object 'capt' { width 40 height 16 left 8 top 0 text "Rec" }
        object 'capt' { width 56 height 16 left 48 top 0 text "Offset" }
        object 'capt' { width 40 height 16 left 104 top 0 text "KLen" }
        object 'capt' { width 88 height 16 left 152 top 0 text "Parent" }
        object 'capt' { width 256 height 16 left 248 top 0 text "Name" }
        object 'capt' { width 88 height 16 left 512 top 0 text "CNID" }
        object 'capt' { width 112 height 16 left 608 top 0 text "Type" }
    end
}

resource 'PPob' 2202 "Catalog index head" {
    object 'view' { width 928 height 16 left 0 top 0 }
    begin
        object 'capt' { width 40 height 16 left 8 top 0 text "Rec" }
        object 'capt' { width 56 height 16 left 48 top 0 text "Offset" }
        object 'capt' { width 40 height 16 left 104 top 0 text "KLen" }
        object 'capt' { width 88 height 16 left 152 top 0 text "Parent" }
        object 'capt' { width 256 height 16 left 248 top 0 text "Name" }
        object 'capt' { width 88 height 16 left 512 top 0 text "Child" }
    end
}

resource 'PPob' 2201 "Extents leaf head" {
    object 'view' { width 928 height 16 left 0 top 0 }
    begin
        object 'capt' { width 40 height 16 left 8 top 0 text "Rec" }
        object 'capt' { width 56 height 16 left 48 top 0 text "Offset" }
        object 'capt' { width 40 height 16 left 104 top 0 text "KLen" }
        object 'capt' { width 40 height 16 left 152 top 0 text "Fork" }
        object 'capt' { width 88 height 16 left 200 top 0 text "File ID" }
        object 'capt' { width 88 height 16 left 296 top 0 text "Start" }
        object 'capt' { width 40 height 16 left 392 top 0 text "Used" }
        object 'capt' { width 88 height 16 left 440 top 0 text "Blocks" }
    end
}

resource 'PPob' 2203 "Extents index head" {
    object 'view' { width 928 height 16 left 0 top 0 }
    begin
        object 'capt' { width 40 height 16 left 8 top 0 text "Rec" }
        object 'capt' { width 56 height 16 left 48 top 0 text "Offset" }
        object 'capt' { width 40 height 16 left 104 top 0 text "KLen" }
        object 'capt' { width 40 height 16 left 152 top 0 text "Fork" }
        object 'capt' { width 88 height 16 left 200 top 0 text "File ID" }
        object 'capt' { width 88 height 16 left 296 top 0 text "Start" }
        object 'capt' { width 88 height 16 left 528 top 0 text "Child" }
    end
}

resource 'PPob' 2100 "HFS catalog row" {
    object 'view' { width 928 height 16 left 0 top 0 }
    begin
        object 'stxt' { paneID 'Rec#' width 40 height 16 left 8 top 0 }
        object 'stxt' { paneID 'offs' width 56 height 16 left 48 top 0 }
        object 'stxt' { paneID 'KLen' width 40 height 16 left 104 top 0 }
        object 'QXSm' base 'edit' { paneID 'PaID' width 88 height 16 left 152 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 0 } }
        object 'QXSm' base 'edit' { paneID 'CNNm' width 256 height 16 left 248 top 0 maxChars 255 extra { int32 0 int8 3 int8 1 int16 32 int16 0 } }
        object 'QXSm' base 'edit' { paneID 'CNID' width 88 height 16 left 512 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 0 } }
        object 'stxt' { paneID 'RTyp' width 112 height 16 left 608 top 0 }
        object 'qxjb' base 'bbut' { paneID 'butn' width 64 height 16 left 728 top 0 valueMessage 0x62747263 title "Go" extra { int32 0 int32 0 } }
    end
}

resource 'PPob' 2102 "HFS Plus catalog row" {
    object 'view' { width 928 height 16 left 0 top 0 }
    begin
        object 'stxt' { paneID 'Rec#' width 40 height 16 left 8 top 0 }
        object 'stxt' { paneID 'offs' width 56 height 16 left 48 top 0 }
        object 'stxt' { paneID 'KLen' width 40 height 16 left 104 top 0 }
        object 'QXSm' base 'edit' { paneID 'PaID' width 88 height 16 left 152 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 0 } }
        object 'QXSm' base 'edit' { paneID 'CNNm' width 256 height 16 left 248 top 0 maxChars 255 extra { int32 0 int8 3 int8 3 int16 512 int16 0 } }
        object 'QXSm' base 'edit' { paneID 'CNID' width 88 height 16 left 512 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 0 } }
        object 'stxt' { paneID 'RTyp' width 112 height 16 left 608 top 0 }
        object 'qxjb' base 'bbut' { paneID 'butn' width 64 height 16 left 728 top 0 valueMessage 0x62747263 title "Go" extra { int32 0 int32 0 } }
    end
}

resource 'PPob' 2101 "Extents row" {
    object 'view' { width 928 height 16 left 0 top 0 }
    begin
        object 'stxt' { paneID 'Rec#' width 40 height 16 left 8 top 0 }
        object 'stxt' { paneID 'offs' width 56 height 16 left 48 top 0 }
        object 'stxt' { paneID 'KLen' width 40 height 16 left 104 top 0 }
        object 'QXSm' base 'edit' { paneID 'fork' width 40 height 16 left 152 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 1 int16 0 } }
        object 'QXSm' base 'edit' { paneID 'CNID' width 88 height 16 left 200 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 0 } }
        object 'QXSm' base 'edit' { paneID 'FABN' width 88 height 16 left 296 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 0 } }
        object 'stxt' { paneID 'ExtC' width 40 height 16 left 392 top 0 }
        object 'stxt' { paneID 'ExTo' width 88 height 16 left 440 top 0 }
        object 'QXSm' base 'edit' { paneID 'down' width 88 height 16 left 528 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 0 } }
        object 'qxjb' base 'bbut' { paneID 'butn' width 64 height 16 left 728 top 0 valueMessage 0x62747263 title "Go" extra { int32 0 int32 0 } }
    end
}

# The record layouts of the B-tree record windows (record templates 200 to
# 203 and 300 to 303): key fields (pane ID 'inky') at offsets from the
# record's start, the others from its data's start.
resource 'PPob' 2300 "HFS catalog folder record" {
    object 'view' { paneID 'Tmpl' width 928 height 224 left 0 top 0 }
    begin
        object 'view' { width 928 height 16 left 0 top 0 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "ckrKeyLen" }
            object 'QXSm' base 'edit' { paneID 'inky' width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 1 int16 0 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 16 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "ckrResrv1" }
            object 'QXSm' base 'edit' { paneID 'inky' width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 1 int16 1 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 32 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "ckrParID" }
            object 'QXSm' base 'edit' { paneID 'inky' width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 2 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 48 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "ckrCName" }
            object 'QXSm' base 'edit' { paneID 'inky' width 232 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 3 int8 1 int16 32 int16 6 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 64 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "cdrType" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 1 int16 0 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 80 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "dirFlags" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 2 int16 2 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 96 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "dirVal" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 4 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 112 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "dirDirID" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 6 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 128 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "dirCrDat" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 10 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'stxt' { paneID 'date' width 312 height 16 left 480 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 144 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "dirMdDat" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 14 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'stxt' { paneID 'date' width 312 height 16 left 480 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 160 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "dirBkDat" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 18 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'stxt' { paneID 'date' width 312 height 16 left 480 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 176 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "dirUsrInfo" }
            object 'qxjb' base 'bbut' { width 112 height 16 left 288 top 0 valueMessage 0x68657876 title "16 bytes" extra { int32 22 int32 16 } }
            object 'stxt' { width 40 height 16 left 240 top 0 text "016" }
        end
        object 'view' { width 928 height 16 left 0 top 192 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "dirFndrInfo" }
            object 'qxjb' base 'bbut' { width 112 height 16 left 288 top 0 valueMessage 0x68657876 title "16 bytes" extra { int32 38 int32 16 } }
            object 'stxt' { width 40 height 16 left 240 top 0 text "026" }
        end
    end
}

resource 'PPob' 2301 "HFS catalog file record" {
    object 'view' { paneID 'Tmpl' width 928 height 608 left 0 top 0 }
    begin
        object 'view' { width 928 height 16 left 0 top 0 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "ckrKeyLen" }
            object 'QXSm' base 'edit' { paneID 'inky' width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 1 int16 0 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 16 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "ckrResrv1" }
            object 'QXSm' base 'edit' { paneID 'inky' width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 1 int16 1 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 32 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "ckrParID" }
            object 'QXSm' base 'edit' { paneID 'inky' width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 2 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 48 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "ckrCName" }
            object 'QXSm' base 'edit' { paneID 'inky' width 232 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 3 int8 1 int16 32 int16 6 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 64 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "cdrType" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 1 int16 0 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 80 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "filFlags" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 1 int16 2 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'dcbx' base 'chbx' { width 80 height 16 left 480 top 0 maxValue 1 valueMessage 0x6463627A title "locked" extra { int8 0 } }
            object 'dcbx' base 'chbx' { width 80 height 16 left 560 top 0 maxValue 1 valueMessage 0x6463627A title "thread" extra { int8 1 } }
        end
        object 'view' { width 928 height 16 left 0 top 96 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "filTyp" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 1 int16 3 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 112 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "fdType" }
            object 'QXSm' base 'edit' { width 96 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 3 int8 0 int16 4 int16 4 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 128 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "fdCreator" }
            object 'QXSm' base 'edit' { width 96 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 3 int8 0 int16 4 int16 8 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 144 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "fdFlags" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 2 int16 12 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'dcbx' base 'chbx' { width 72 height 16 left 480 top 0 maxValue 1 valueMessage 0x6463627A title "alias" extra { int8 15 } }
            object 'dcbx' base 'chbx' { width 104 height 16 left 552 top 0 maxValue 1 valueMessage 0x6463627A title "invisible" extra { int8 14 } }
            object 'dcbx' base 'chbx' { width 80 height 16 left 656 top 0 maxValue 1 valueMessage 0x6463627A title "bundle" extra { int8 13 } }
            object 'dcbx' base 'chbx' { width 120 height 16 left 736 top 0 maxValue 1 valueMessage 0x6463627A title "name locked" extra { int8 12 } }
            object 'dcbx' base 'chbx' { width 120 height 16 left 856 top 0 maxValue 1 valueMessage 0x6463627A title "custom icon" extra { int8 10 } }
            object 'dcbx' base 'chbx' { width 80 height 16 left 976 top 0 maxValue 1 valueMessage 0x6463627A title "inited" extra { int8 8 } }
        end
        object 'view' { width 928 height 16 left 0 top 160 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "fdLocation.v" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 14 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 176 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "fdLocation.h" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 16 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 192 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "fdFldr" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 18 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 208 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "filFlNum" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 20 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 224 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "filStBlk" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 2 int16 24 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 240 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "filLgLen" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 26 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 256 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "filPyLen" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 30 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 272 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "filRStBlk" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 2 int16 34 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 288 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "filRLgLen" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 36 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 304 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "filRPyLen" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 40 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 320 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "filCrDat" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 44 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'stxt' { paneID 'date' width 312 height 16 left 480 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 336 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "filMdDat" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 48 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'stxt' { paneID 'date' width 312 height 16 left 480 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 352 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "filBkDat" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 52 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'stxt' { paneID 'date' width 312 height 16 left 480 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 368 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "filFndrInfo" }
            object 'qxjb' base 'bbut' { width 112 height 16 left 288 top 0 valueMessage 0x68657876 title "16 bytes" extra { int32 56 int32 16 } }
            object 'stxt' { width 40 height 16 left 240 top 0 text "038" }
        end
        object 'view' { width 928 height 16 left 0 top 384 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "filClpSize" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 72 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 400 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "filExtRec[0].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 2 int16 74 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 416 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "filExtRec[0].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 76 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 432 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "filExtRec[1].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 2 int16 78 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 448 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "filExtRec[1].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 80 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 464 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "filExtRec[2].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 2 int16 82 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 480 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "filExtRec[2].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 84 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 496 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "filRExtRec[0].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 2 int16 86 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 512 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "filRExtRec[0].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 88 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 528 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "filRExtRec[1].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 2 int16 90 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 544 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "filRExtRec[1].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 92 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 560 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "filRExtRec[2].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 2 int16 94 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 576 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "filRExtRec[2].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 96 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
    end
}

resource 'PPob' 2302 "HFS catalog thread record" {
    object 'view' { paneID 'Tmpl' width 928 height 128 left 0 top 0 }
    begin
        object 'view' { width 928 height 16 left 0 top 0 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "ckrKeyLen" }
            object 'QXSm' base 'edit' { paneID 'inky' width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 1 int16 0 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 16 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "ckrResrv1" }
            object 'QXSm' base 'edit' { paneID 'inky' width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 1 int16 1 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 32 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "ckrParID" }
            object 'QXSm' base 'edit' { paneID 'inky' width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 2 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 48 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "ckrCName" }
            object 'QXSm' base 'edit' { paneID 'inky' width 232 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 3 int8 1 int16 32 int16 6 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 64 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "cdrType" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 1 int16 0 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 80 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "thdParID" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 10 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 96 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "thdCName" }
            object 'QXSm' base 'edit' { width 232 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 3 int8 1 int16 32 int16 14 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
    end
}

resource 'PPob' 2303 "HFS extents record" {
    object 'view' { paneID 'Tmpl' width 928 height 176 left 0 top 0 }
    begin
        object 'view' { width 928 height 16 left 0 top 0 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "xkrKeyLen" }
            object 'QXSm' base 'edit' { paneID 'inky' width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 1 int16 0 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 16 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "xkrFkType" }
            object 'QXSm' base 'edit' { paneID 'inky' width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 1 int16 1 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 32 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "xkrFNum" }
            object 'QXSm' base 'edit' { paneID 'inky' width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 2 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 48 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "xkrFABN" }
            object 'QXSm' base 'edit' { paneID 'inky' width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 6 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 64 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extents[0].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 2 int16 0 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 80 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extents[0].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 2 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 96 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extents[1].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 2 int16 4 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 112 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extents[1].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 6 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 128 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extents[2].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 2 int16 8 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 144 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extents[2].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 10 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
    end
}

resource 'PPob' 2400 "HFS Plus catalog folder record" {
    object 'view' { paneID 'Tmpl' width 928 height 368 left 0 top 0 }
    begin
        object 'view' { width 928 height 16 left 0 top 0 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "keyLength" }
            object 'QXSm' base 'edit' { paneID 'inky' width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 0 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 16 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "parentID" }
            object 'QXSm' base 'edit' { paneID 'inky' width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 2 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 32 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "nodeName" }
            object 'QXSm' base 'edit' { paneID 'inky' width 232 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 3 int8 3 int16 512 int16 6 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 48 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "recordType" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 0 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 64 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "flags" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 2 int16 2 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 80 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "valence" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 4 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 96 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "folderID" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 8 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 112 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "createDate" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 12 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'stxt' { paneID 'date' width 312 height 16 left 480 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 128 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "contentModDate" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 16 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'stxt' { paneID 'date' width 312 height 16 left 480 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 144 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "attributeModDate" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 20 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'stxt' { paneID 'date' width 312 height 16 left 480 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 160 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "accessDate" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 24 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'stxt' { paneID 'date' width 312 height 16 left 480 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 176 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "backupDate" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 28 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'stxt' { paneID 'date' width 312 height 16 left 480 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 192 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "ownerID" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 32 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 208 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "groupID" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 36 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 224 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "adminFlags" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 1 int16 40 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 240 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "ownerFlags" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 1 int16 41 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 256 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "fileMode" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 2 int16 42 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 272 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "special" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 44 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 288 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "userInfo" }
            object 'qxjb' base 'bbut' { width 112 height 16 left 288 top 0 valueMessage 0x68657876 title "16 bytes" extra { int32 48 int32 16 } }
            object 'stxt' { width 40 height 16 left 240 top 0 text "030" }
        end
        object 'view' { width 928 height 16 left 0 top 304 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "finderInfo" }
            object 'qxjb' base 'bbut' { width 112 height 16 left 288 top 0 valueMessage 0x68657876 title "16 bytes" extra { int32 64 int32 16 } }
            object 'stxt' { width 40 height 16 left 240 top 0 text "040" }
        end
        object 'view' { width 928 height 16 left 0 top 320 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "textEncoding" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 80 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 336 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "folderCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 84 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
    end
}

resource 'PPob' 2401 "HFS Plus catalog file record" {
    object 'view' { paneID 'Tmpl' width 928 height 1024 left 0 top 0 }
    begin
        object 'view' { width 928 height 16 left 0 top 0 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "keyLength" }
            object 'QXSm' base 'edit' { paneID 'inky' width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 0 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 16 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "parentID" }
            object 'QXSm' base 'edit' { paneID 'inky' width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 2 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 32 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "nodeName" }
            object 'QXSm' base 'edit' { paneID 'inky' width 232 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 3 int8 3 int16 512 int16 6 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 48 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "recordType" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 0 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 64 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "flags" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 2 int16 2 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'dcbx' base 'chbx' { width 80 height 16 left 480 top 0 maxValue 1 valueMessage 0x6463627A title "locked" extra { int8 0 } }
            object 'dcbx' base 'chbx' { width 80 height 16 left 560 top 0 maxValue 1 valueMessage 0x6463627A title "thread" extra { int8 1 } }
            object 'dcbx' base 'chbx' { width 112 height 16 left 640 top 0 maxValue 1 valueMessage 0x6463627A title "attributes" extra { int8 7 } }
        end
        object 'view' { width 928 height 16 left 0 top 80 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "fileID" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 8 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 96 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "createDate" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 12 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'stxt' { paneID 'date' width 312 height 16 left 480 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 112 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "contentModDate" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 16 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'stxt' { paneID 'date' width 312 height 16 left 480 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 128 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "attributeModDate" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 20 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'stxt' { paneID 'date' width 312 height 16 left 480 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 144 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "accessDate" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 24 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'stxt' { paneID 'date' width 312 height 16 left 480 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 160 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "backupDate" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 28 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'stxt' { paneID 'date' width 312 height 16 left 480 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 176 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "ownerID" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 32 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 192 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "groupID" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 36 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 208 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "adminFlags" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 1 int16 40 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 224 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "ownerFlags" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 1 int16 41 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 240 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "fileMode" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 2 int16 42 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 256 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "special" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 44 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 272 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "fdType" }
            object 'QXSm' base 'edit' { width 96 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 3 int8 0 int16 4 int16 48 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 288 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "fdCreator" }
            object 'QXSm' base 'edit' { width 96 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 3 int8 0 int16 4 int16 52 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 304 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "fdFlags" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 2 int16 56 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'dcbx' base 'chbx' { width 72 height 16 left 480 top 0 maxValue 1 valueMessage 0x6463627A title "alias" extra { int8 15 } }
            object 'dcbx' base 'chbx' { width 104 height 16 left 552 top 0 maxValue 1 valueMessage 0x6463627A title "invisible" extra { int8 14 } }
            object 'dcbx' base 'chbx' { width 80 height 16 left 656 top 0 maxValue 1 valueMessage 0x6463627A title "bundle" extra { int8 13 } }
            object 'dcbx' base 'chbx' { width 120 height 16 left 736 top 0 maxValue 1 valueMessage 0x6463627A title "name locked" extra { int8 12 } }
            object 'dcbx' base 'chbx' { width 120 height 16 left 856 top 0 maxValue 1 valueMessage 0x6463627A title "custom icon" extra { int8 10 } }
            object 'dcbx' base 'chbx' { width 80 height 16 left 976 top 0 maxValue 1 valueMessage 0x6463627A title "inited" extra { int8 8 } }
        end
        object 'view' { width 928 height 16 left 0 top 320 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "fdLocation.v" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 58 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 336 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "fdLocation.h" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 60 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 352 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "fdFldr" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 62 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 368 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "finderInfo" }
            object 'qxjb' base 'bbut' { width 112 height 16 left 288 top 0 valueMessage 0x68657876 title "16 bytes" extra { int32 64 int32 16 } }
            object 'stxt' { width 40 height 16 left 240 top 0 text "040" }
        end
        object 'view' { width 928 height 16 left 0 top 384 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "textEncoding" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 80 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 400 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "dataFork.logicalSize" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 8 int16 88 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 416 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "dataFork.clumpSize" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 96 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 432 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "dataFork.totalBlocks" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 100 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 448 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "dataFork.extents[0].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 104 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 464 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "dataFork.extents[0].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 108 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 480 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "dataFork.extents[1].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 112 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 496 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "dataFork.extents[1].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 116 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 512 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "dataFork.extents[2].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 120 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 528 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "dataFork.extents[2].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 124 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 544 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "dataFork.extents[3].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 128 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 560 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "dataFork.extents[3].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 132 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 576 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "dataFork.extents[4].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 136 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 592 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "dataFork.extents[4].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 140 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 608 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "dataFork.extents[5].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 144 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 624 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "dataFork.extents[5].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 148 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 640 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "dataFork.extents[6].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 152 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 656 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "dataFork.extents[6].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 156 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 672 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "dataFork.extents[7].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 160 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 688 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "dataFork.extents[7].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 164 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 704 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "resourceFork.logicalSize" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 8 int16 168 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 720 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "resourceFork.clumpSize" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 176 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 736 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "resourceFork.totalBlocks" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 180 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 752 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "resourceFork.extents[0].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 184 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 768 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "resourceFork.extents[0].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 188 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 784 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "resourceFork.extents[1].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 192 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 800 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "resourceFork.extents[1].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 196 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 816 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "resourceFork.extents[2].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 200 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 832 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "resourceFork.extents[2].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 204 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 848 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "resourceFork.extents[3].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 208 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 864 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "resourceFork.extents[3].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 212 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 880 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "resourceFork.extents[4].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 216 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 896 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "resourceFork.extents[4].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 220 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 912 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "resourceFork.extents[5].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 224 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 928 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "resourceFork.extents[5].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 228 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 944 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "resourceFork.extents[6].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 232 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 960 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "resourceFork.extents[6].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 236 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 976 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "resourceFork.extents[7].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 240 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 992 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "resourceFork.extents[7].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 244 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
    end
}

resource 'PPob' 2402 "HFS Plus catalog thread record" {
    object 'view' { paneID 'Tmpl' width 928 height 112 left 0 top 0 }
    begin
        object 'view' { width 928 height 16 left 0 top 0 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "keyLength" }
            object 'QXSm' base 'edit' { paneID 'inky' width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 0 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 16 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "parentID" }
            object 'QXSm' base 'edit' { paneID 'inky' width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 2 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 32 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "nodeName" }
            object 'QXSm' base 'edit' { paneID 'inky' width 232 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 3 int8 3 int16 512 int16 6 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 48 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "recordType" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 0 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 64 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "parentID" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 4 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 80 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "nodeName" }
            object 'QXSm' base 'edit' { width 232 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 3 int8 3 int16 512 int16 8 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
    end
}

resource 'PPob' 2403 "HFS Plus extents record" {
    object 'view' { paneID 'Tmpl' width 928 height 352 left 0 top 0 }
    begin
        object 'view' { width 928 height 16 left 0 top 0 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "keyLength" }
            object 'QXSm' base 'edit' { paneID 'inky' width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 2 int16 0 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 16 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "forkType" }
            object 'QXSm' base 'edit' { paneID 'inky' width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 1 int16 2 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 32 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "pad" }
            object 'QXSm' base 'edit' { paneID 'inky' width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 1 int8 0 int16 1 int16 3 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 48 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "fileID" }
            object 'QXSm' base 'edit' { paneID 'inky' width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 4 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 64 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "startBlock" }
            object 'QXSm' base 'edit' { paneID 'inky' width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 8 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 80 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extents[0].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 0 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 96 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extents[0].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 4 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 112 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extents[1].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 8 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 128 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extents[1].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 12 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 144 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extents[2].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 16 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 160 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extents[2].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 20 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 176 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extents[3].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 24 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 192 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extents[3].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 28 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 208 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extents[4].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 32 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 224 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extents[4].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 36 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 240 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extents[5].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 40 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 256 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extents[5].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 44 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 272 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extents[6].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 48 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 288 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extents[6].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 52 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
        object 'view' { width 928 height 16 left 0 top 304 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extents[7].startBlock" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 2 int8 0 int16 4 int16 56 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
            object 'qxjb' base 'bbut' { width 64 height 16 left 480 top 0 valueMessage 0x616C626B title "Go" extra { int32 0 int32 0 } }
        end
        object 'view' { width 928 height 16 left 0 top 320 }
        begin
            object 'capt' { width 224 height 16 left 8 top 0 text "extents[7].blockCount" }
            object 'QXSm' base 'edit' { width 176 height 16 left 288 top 0 maxChars 255 extra { int32 0 int8 0 int8 0 int16 4 int16 60 } }
            object 'stxt' { width 40 height 16 left 240 top 0 }
        end
    end
}

# Automatic choice.
data 'ASel' 2003 { int16 1 int16 0 int8 69 int8 0 int16 1 int8 82 int8 0 }
data 'ASel' 2004 { int16 1 int16 0 int8 80 int8 0 int16 1 int8 77 int8 0 }
data 'ASel' 2005 { int16 1 int16 0 int8 76 int8 0 int16 1 int8 75 int8 0 }
data 'ASel' 2006 { int16 1 int16 0 int8 66 int8 0 int16 1 int8 68 int8 0 }
data 'ASel' 2007 { int16 3 int16 0 int8 72 int8 0 int16 1 int8 43 int8 0 int16 2 int8 0 int8 0 int16 3 int8 4 int8 0 }
data 'ASel' 2008 { int16 3 int16 8 int8 1 int8 0 int16 9 int8 0 int8 0 int16 2 int8 0 int8 1 int16 1 int8 14 int8 1 }
data 'ASel' 2009 { int16 3 int16 8 int8 0 int8 0 int16 2 int8 0 int8 1 int16 1 int8 14 int8 1 int16 14 int8 7 int8 0 }
data 'ASel' 2010 { int16 4 int16 8 int8 -1 int8 0 int16 9 int8 1 int8 0 int16 2 int8 0 int8 1 int16 1 int8 14 int8 1 int16 14 int8 7 int8 0 }
data 'ASel' 2011 { int16 4 int16 8 int8 0 int8 0 int16 2 int8 0 int8 1 int16 1 int8 14 int8 1 int16 14 int8 37 int8 0 int16 15 int8 0 int8 0 }
data 'ASel' 2012 { int16 4 int16 8 int8 -1 int8 0 int16 9 int8 1 int8 0 int16 2 int8 0 int8 1 int16 1 int8 14 int8 1 int16 15 int8 0 int8 0 }
data 'ASel' 2013 { int16 4 int16 8 int8 0 int8 0 int16 2 int8 0 int8 1 int16 1 int8 14 int8 1 int16 14 int8 0 int8 0 int16 15 int8 10 int8 0 }
data 'ASel' 2014 { int16 5 int16 8 int8 -1 int8 0 int16 9 int8 1 int8 0 int16 2 int8 0 int8 1 int16 1 int8 14 int8 1 int16 14 int8 0 int8 0 int16 15 int8 10 int8 0 }
data 'ASel' 2015 { int16 3 int16 8 int8 0 int8 0 int16 2 int8 0 int8 1 int16 1 int8 14 int8 1 int16 14 int8 0 int8 0 }
data 'ASel' 2016 { int16 4 int16 8 int8 -1 int8 0 int16 9 int8 1 int8 0 int16 2 int8 0 int8 1 int16 1 int8 14 int8 1 int16 14 int8 0 int8 0 }
data 'ASel' 2017 { int16 3 int16 0 int8 72 int8 0 int16 1 int8 88 int8 0 int16 2 int8 0 int8 0 int16 3 int8 5 int8 0 }
data 'ASel' 2018 { int16 3 int16 8 int8 2 int8 0 int16 9 int8 0 int8 0 int16 2 int8 0 int8 1 int16 1 int8 14 int8 1 }
