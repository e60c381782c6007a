# Names of the suite's preference files and the question asked when the
# usual place cannot be used but another volume holds a copy.

# 1 marker stored in files made for a program, 2 the shared file, 3 the
# suffix of a program's file, 4 the folder in the Preferences folder,
# 5 + n the file name of program n.
resource 'STR#' 8022 "Suite preference names" {
    "Preferences of the Halvik Utilities"
    "Halvik Shared Prefs"
    " Prefs"
    "Halvik Utilities Preferences"
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    "Morrowby"
    "Halvik Secure Wipe"
    ""
    ""
    ""
    ""
    "Halvik Block Editor"
}

# ^0 the program, ^1 the volume. Item 2 (the default) takes the copy on that
# volume; item 1 (the cancel item, so also the answer without a person)
# leaves the preferences unavailable.
resource 'ALRT' 28940 { bounds { 0, 0, 136, 400 } items 28940 stages 56797 position 12298 }
resource 'DITL' 28940 {
  button { bounds { 104, 176, 124, 256 } text "Not Now" }
  button { bounds { 104, 260, 124, 384 } text "Use That Copy" }
  staticText disabled { bounds { 12, 72, 92, 384 } text "^0 cannot use its preferences in your home folder. The volume \"^1\" holds a copy. Use the preferences on that volume?" }
}
