# Texts of the applications' size, number, version and code formatting
# (NumberFormatting.h). Each item takes the values its rule passes, in order:
# %d a number, %c the decimal separator, %s or %#s a string of digits.

resource 'STR#' 7500 "Byte sizes" {
    "%d bytes"
    "%d KB"
    "%d%c5 KB"
    "%d MB"
    "%d%c%d MB"
    "%d GB"
    "%d%c%d GB"
}

# 1 and 2 are pre-releases (d, a or b and the revision), 3 and 4 releases,
# 5 and 6 final builds with a three-digit revision.
resource 'STR#' 7501 "Version numbers" {
    "%d.%d%c%d"
    "%d.%d.%d%c%d"
    "%d.%d"
    "%d.%d.%d"
    "%d.%dr%#s"
    "%d.%d.%dr%#s"
}

resource 'STR#' 7502 "Code names" {
    "Code 0"
    "Code 1"
    "Code 2"
    "Code 3"
    "Code 4"
}

# 1 a code between the named ranges, 2 a code above them.
resource 'STR#' 7503 "Code texts" {
    "Code %d"
    "Code %d"
}

resource 'STR#' 7504 "Code names from 257" {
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
    "Code 275"
    "Code 276"
    "Code 277"
    "Code 278"
    "Code 279"
    "Code 280"
    "Code 281"
    "Code 282"
    "Code 283"
    "Code 284"
    "Code 285"
    "Code 286"
    "Code 287"
    "Code 288"
}

resource 'STR#' 7505 "Thousands" {
    "%d"
    "%d thousand"
    "%d%c%s thousand"
}
