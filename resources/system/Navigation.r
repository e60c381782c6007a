# The file dialogs' own texts (platform/ui/core/Navigation.h): window
# titles and button labels of each dialog kind where the caller gives none,
# and the lines of the dialog and of its replacement question. ^0 is the
# name being saved.
resource 'STR#' -5800 "File dialog texts" {
    "Open"
    "Save"
    "Choose a Folder"
    "Choose a Volume"
    "Choose"
    "Open"
    "Save"
    "Choose"
    "Cancel"
    "Replace"
    "Save As: "
    "Where: "
    "Volumes"
    "\"^0\" already exists."
    "Do you want to replace it?"
}
