# Gallery: the block editor's sector page and template rows, opened by the
# Pages menu's "Sector page" row (tools/uigallery/GallerySectorPage.cpp
# builds the panes). 'STR#' 4600: the row labels, the refused hex paste's
# text and the jump line's start.

resource 'WIND' 4600 { bounds { 32, 8, 592, 944 } procID 0 visible true goAway true refCon 0
                       title "Sector page" }

resource 'PPob' 4600 "Sector page window" {
    object 'wind' { windID 4600 attributes 0x07000000 }
}

resource 'STR#' 4600 {
    "Decimal, 2 bytes"
    "Hex, 4 bytes"
    "Characters, 4 bytes"
    "String with length"
    "Characters to NUL"
    "Unicode string"
    "Name"
    "Date"
    "Bits 0 to 3"
    "Jump target"
    "The text to paste must hold only hexadecimal digits, spaces and line ends."
    "Jump to "
}
