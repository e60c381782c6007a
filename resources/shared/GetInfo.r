# Texts of the information windows. List 25248: 1 and 2 follow a volume's
# kind text, 4 to 6 are kinds of file, 7 and 8 answer the application
# window's code questions, 9 and 10 join the used and free sizes of a
# volume, 11 stands for a capacity that cannot be read, 13 for a missing
# version and missing mount information alike, 14 and 15 say where a
# mounted volume comes from (^0 volume, ^1 server, ^2 zone), 16 asks before
# a changed window closes (%0 the item's name), 17 and 18 report a failed
# save. Items 3 and 12 are not used.
resource 'STR#' 25248 "Info window texts" {
    "HFS"
    "HFS Plus"
    ""
    "control panel"
    "system extension"
    "document"
    "Yes"
    "No"
    " used, "
    " free"
    "The capacity cannot be read from the volume's header."
    ""
    "\xD1"
    "^0 on server ^1, zone ^2"
    "^0 on server ^1"
    "Save the changes made to the information of \xD2%0\xD3?"
    "The item could not be renamed."
    "The changes could not be saved."
}

# The volume's desktop file, which keeps the items' comments.
resource 'STR#' 25286 "Desktop file name" {
    "Desktop"
}

# The item chooser of the information windows: 3 its title, 4 its message.
resource 'STR#' 29061 "Info chooser texts" {
    ""
    ""
    "Get Info"
    "Choose an item to show its information."
}
