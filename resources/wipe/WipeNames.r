# Names of the secure wipe program's own files, and the name a wiped volume
# gets when none is given: item 1 the subfolder of the Preferences folder,
# item 2 the preferences file, item 3 the default volume name.

resource 'STR#' 128 "Wipe names" {
    "Halvik Utilities Preferences"
    "Halvik Secure Wipe Prefs"
    "untitled"
}
