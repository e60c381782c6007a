# The sector page's own texts: item 1 of 'STR#' 5000 refuses a hex paste
# that holds other characters (a stop alert).
resource 'STR#' 5000 "Sector page" {
    "The text to paste must hold only hexadecimal digits, spaces and line ends."
}

# The sector page's columns: 130 the offsets, 131 the bytes (hex and
# characters), both the fixed-width application font at 9 points.
resource 'Txtr' 130 "sector offsets" {
    size 9
    style 0
    justification 0
    mode 1
    color { 0x0000, 0x0000, 0x0000 }
    fontNumber 1
    fontName ""
}

resource 'Txtr' 131 "sector bytes" {
    size 9
    style 0
    justification 0
    mode 1
    color { 0x0000, 0x0000, 0x0000 }
    fontNumber 1
    fontName ""
}

# Names in the Japanese script (volume encoding 1): the template fields and
# the device picker's list.
resource 'Txtr' 139 "wide text fields" {
    size 9
    style 0
    justification 0
    mode 1
    color { 0x0000, 0x0000, 0x0000 }
    fontNumber 1
    fontName ""
}
