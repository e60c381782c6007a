# The file dialogs' own texts (platform/ui/core/Navigation.h): window
# titles and button labels of each dialog kind where the caller gives none,
# and the lines of the dialog and of its replacement question, and what Save
# says among the volumes. ^0 is the name being saved.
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
    "Open a volume to save the file in it."
}

# The file dialogs' window: a movable modal dialog of 480 x 320 placed by
# the dialog itself ('DLOG' bounds from 0, 0), and its items. Item 1 is the
# action button, 2 the cancel button, 3 the list of the folder's items
# (16-pixel rows inside a frame that has a row of its own above and below
# them), 4 to 6 the three lines above it: the caller's message
# (or the replacement question), the name being saved, and the place. The
# texts come from 'STR#' -5800 and the caller; a layout that lacks one of
# these items, or puts one outside the window, leaves the built-in one.
resource 'DLOG' -5800 "File dialog" {
    int16 0 int16 0 int16 320 int16 480    # bounds: top, left, bottom, right
    int16 5                                # movable modal dialog
    int8 1 int8 0 int8 0 int8 0            # visible, no close box
    int32 0                                # reference constant
    int16 -5800                            # its items
    pstring ""
}
resource 'DITL' -5800 "File dialog" {
    button { bounds { 288, 384, 304, 464 } text "Open" }
    button { bounds { 288, 288, 304, 368 } text "Cancel" }
    userItem { bounds { 48, 16, 272, 464 } }
    staticText disabled { bounds { 0, 16, 16, 464 } text "" }
    staticText disabled { bounds { 16, 16, 32, 464 } text "" }
    staticText disabled { bounds { 32, 16, 48, 464 } text "" }
}
