# Names the catalog rebuild gives on a rebuilt volume (JmCatalogRebuild).
# Items 1 to 7 of STR# 201 are not used by the rebuild.
# Item 8 names the folder in the root that takes items whose folder was
# lost; item 9 is the base of the names of folders known only as someone's
# parent (a number follows it, so it stays within 24 bytes: with the number
# it must fit an HFS name of 31); item 10 names the root of a volume that
# has no name. HFS names hold at most 31 bytes.

resource 'STR#' 201 "Rebuild names" {
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    "Recovered Items"
    "Recovered Folder "
    "Untitled Volume"
}

# The preview volume's name: its root folder takes it cut to the old root
# name's length, an HFS master directory block takes it whole (27 bytes at
# most).
resource 'STR#' 203 "Preview name" {
    "Recovery Preview"
}
