# The texts of common OS errors, as the error alerts show them (the error
# number picks the item), and the title of an alert's single button.

resource 'STR#' 22900 "OS error texts" {
    "the name is not valid"
    "the disk is in a format this program cannot change"
    "the item could not be found"
    "the disk could not be read or written"
    "the disk is not available"
    "it is already open for changes"
    "too many files are open"
    "an item with that name already exists"
    "the folder holds too many items"
    "the folder could not be found"
    "the disk is locked"
    "the disk is write-protected"
    "the file is not open"
    "the file reference is no longer valid"
    "the file is locked"
    "you may not write to it"
    "the disk is full"
    ""
    "you do not have the permission needed"
    "the end of the file was reached"
    "the item is in use"
    "there is not enough memory"
    "some data needed is missing"
    "a resource needed is missing"
    "access was denied"
    "you could not be identified on the server"
    "the item is not a file"
}

resource 'STR#' 22902 "Single button" {
    "OK"
}
