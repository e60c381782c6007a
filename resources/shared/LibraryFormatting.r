# Texts of the library's size, version and code formatting
# (NumberFormatting.h, the Lib... functions). Each item takes the values its
# rule passes, in order: %d a number, %c the decimal separator, %#s a string
# of digits. The code texts of list 23903 are shown as they are.

resource 'STR#' 23900 "Byte sizes" {
    "%d bytes"
    "%d KB"
    "%d%c5 KB"
    "%d MB"
    "%d%c%d MB"
    "%d GB"
    "%d%c%d GB"
}

resource 'STR#' 23901 "Version numbers" {
    "%d.%d%c%d"
    "%d.%d.%d%c%d"
    "%d.%d"
    "%d.%d.%d"
    "%d.%dr%#s"
    "%d.%d.%dr%#s"
}

resource 'STR#' 23902 "Code names" {
    "Code 0"
    "Code 1"
    "Code 2"
    "Code 3"
    "Code 4"
}

resource 'STR#' 23903 "Code texts" {
    "Other code"
    "Unknown code"
}

resource 'STR#' 23904 "Code names from 257" {
    "Code 257"
    "Code 258"
    "Code 259"
    "Code 260"
    "Code 261"
    "Code 262"
    "Code 263"
    "Code 264"
    "Code 265"
    "Code 266"
    "Code 267"
    "Code 268"
    "Code 269"
    "Code 270"
    "Code 271"
    "Code 272"
    "Code 273"
    "Code 274"
}
