# Names the catalog rebuild gives on a rebuilt volume (JmCatalogRebuild).
# Items 1 to 7 of STR# 201 are the main window's: the scan's summary (1,
# 2), the summary dialog's (3-5) and the restore button's title (6).
# Item 8 names the folder in the root that takes items whose folder was
# lost; item 9 is the base of the names of folders known only as someone's
# parent (a number follows it, so it stays within 24 bytes: with the number
# it must fit an HFS name of 31); item 10 names the root of a volume that
# has no name. HFS names hold at most 31 bytes.
# The recovery program's: items 16 to 18 the preview overlay's three lines,
# 24 the encoding they are read in (a decimal number) and 25 its font
# family; items 20 to 23 the return window's title, texts and button;
# 14 and 15 the options window's whole-volume text after a whole-volume
# scan and after a catalog scan; 19 the name of a found snapshot file
# whose volume has none.

resource 'STR#' 201 "Rebuild names" {
    "Found "
    " files, "
    "Found "
    " in the catalog's ranges."
    " on the whole volume."
    "Restore"
    ""
    "Recovered Items"
    "Recovered Folder "
    "Untitled Volume"
    ""
    ""
    ""
    "The whole volume was scanned."
    "Reads every block, for files the catalog scan missed."
    "PREVIEW"
    "This is not the repaired disk"
    "Rebuilt by Morrowby"
    "Volume without a name"
    "Morrowby"
    "Morrowby is still open."
    "The preview of the rebuilt volume stays mounted until you return to Morrowby."
    "Return"
    "0"
    "Geneva"
}

# The preview volume's name: the root folder, its thread and an HFS master
# directory block take it whole (27 bytes at most on HFS).
resource 'STR#' 203 "Preview name" {
    "Recovery Preview"
}
