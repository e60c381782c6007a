# Find: the messages of the searches, the progress captions and the type
# and creator popups' lists.

# The searches' messages: 1-2 not used, 3 the catalog walk failed, 4 nothing
# was found.
resource 'STR#' 4205 "Search messages" {
    ""
    ""
    "The catalog could not be read to its end. The items found before the damage are listed."
    "The search found nothing more."
}

# The progress window's captions, by what is searched.
resource 'STR#' 4206 "Search captions" {
    "Searching the blocks..."
    "Searching for names of files and folders..."
    "Searching for names of files..."
    "Searching for types and creators..."
    "Searching for Finder flags..."
    "Searching for a file ID..."
    "Searching for a folder ID..."
    "Searching for names of folders..."
    "Searching for names of files and folders..."
    "Searching for snapshot files..."
    "Searching the catalog for snapshot files..."
}

# Types offered by the type popup; the one that starts with * is chosen.
resource 'STR#' 4203 "Types" {
    "*Text (TEXT)"
    "Application (APPL)"
    "Picture (PICT)"
    "Folder alias (fdrp)"
    "Snapshot index (RWki)"
    "Snapshot volume (RWkv)"
}

# Creators offered by the creator popup.
resource 'STR#' 4204 "Creators" {
    "*Text editor (ttxt)"
    "Finder (MACS)"
    "Snapshot tool (RWkv)"
}
