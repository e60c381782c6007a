# The default text traits: the system font at 12 points, plain, aligned by
# the script, drawn or-ed in black.
resource 'Txtr' 0 "system font" {
    size 12
    style 0
    justification 0
    mode 1
    color { 0x0000, 0x0000, 0x0000 }
    fontNumber 0
    fontName ""
}

# The application font at 10 points, for the small texts of the layouts.
resource 'Txtr' 1 "application font" {
    size 10
    style 0
    justification 0
    mode 1
    color { 0x0000, 0x0000, 0x0000 }
    fontNumber 1
    fontName ""
}
