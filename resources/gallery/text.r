# Gallery: text fields (uidump window gallery/text.rsrc 5100). One edit field
# for each key filter (1 integer, 2 letters and digits, 3 printing, 4 integer
# with a minus sign, 5 printing and Return), an MLTE pane with its text from
# a 'TEXT' resource, and a digits-only MLTE pane of at most 5 characters.
# 5101 (below): a text view in a scroller.

resource 'WIND' 5100 { bounds { 40, 16, 264, 432 } procID 8 visible true goAway true refCon 0 title "Text" }
resource 'TEXT' 5100 { "MLTE: Unicode text, typed as text-input events." }

resource 'PPob' 5100 "Edit fields and key filters" {
    object 'wind' { windID 5100 attributes 0x07000000 }
    begin
        object 'tabg' { }
        begin
            object 'capt' { paneID 11 width 176 height 16 left 8 top 8 text "Integer:" }
            object 'edit' { paneID 1 width 200 height 16 left 192 top 8 text "1234" maxChars 10 keyFilter 1 }
            object 'capt' { paneID 12 width 176 height 16 left 8 top 32 text "Letters and digits:" }
            object 'edit' { paneID 2 width 200 height 16 left 192 top 32 text "Disk1" maxChars 31 keyFilter 2 }
            object 'capt' { paneID 13 width 176 height 16 left 8 top 56 text "Printing:" }
            object 'edit' { paneID 3 width 200 height 16 left 192 top 56 text "Macintosh HD" maxChars 27 keyFilter 3 }
            object 'capt' { paneID 14 width 176 height 16 left 8 top 80 text "Integer with minus:" }
            object 'edit' { paneID 4 width 200 height 16 left 192 top 80 text "-512" maxChars 11 keyFilter 4 }
            object 'capt' { paneID 15 width 176 height 16 left 8 top 104 text "Printing and Return:" }
            object 'edit' { paneID 5 width 200 height 32 left 192 top 104 text "two lines" maxChars 255
                            attributes 0x40 keyFilter 5 }
            object 'capt' { paneID 16 width 176 height 16 left 8 top 144 text "MLTE pane:" }
            object 'mlte' { paneID 6 width 200 height 32 left 192 top 144 textID 5100 }
            object 'capt' { paneID 17 width 176 height 16 left 8 top 184 text "MLTE digits, 5 max:" }
            object 'mlte' { paneID 7 width 200 height 16 left 192 top 184 maxChars 5 keyFilter 1 }
        end
    end
}

# 5101: a styled text view ('txtv') with its text from 'TEXT' / 'styl' 5101,
# selectable and editable, in a scroller: the text is the view's image.
resource 'WIND' 5101 { bounds { 40, 16, 184, 336 } procID 8 visible true goAway true refCon 0 title "Text view" }
resource 'TEXT' 5101 { "A text view: styled, selectable and editable. Its image grows with the text, and undo takes back each edit." }
resource 'styl' 5101 { run { start 0 height 16 ascent 12 size 12 } run { start 2 height 16 ascent 12 size 12 face 1 } run { start 11 height 16 ascent 12 size 12 } }

resource 'PPob' 5101 "Text view" {
    object 'wind' { windID 5101 attributes 0x07000000 }
    begin
        object 'sclv' { paneID 1 width 304 height 128 left 0 top 0 horizLeftIndent -1 horizRightIndent 0
                        vertTopIndent 0 vertBottomIndent 0 barThickness 16 scrollingView 2 }
        begin
            object 'txtv' { paneID 2 width 288 height 128 left 0 top 0 imageWidth 288 imageHeight 128
                            scrollUnitV 16 textAttributes 0xF000 textID 5101 }
        end
    end
}
