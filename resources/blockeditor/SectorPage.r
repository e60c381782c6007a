# The sector page's own texts: item 1 of 'STR#' 5000 refuses a hex paste
# that holds other characters (a stop alert).
resource 'STR#' 5000 "Sector page" {
    "The text to paste must hold only hexadecimal digits, spaces and line ends."
}
