# Texts of the scan's error dialog (window 2011, pane 2): item 1 when memory
# ran short, item 2 when the volume reports no allocation blocks, item 3
# when the partition holds no volume or the scan found no catalog record,
# item 4 when the volume's free blocks cannot hold the rebuilt catalog.
# Any other failure shows its code alone.

resource 'STR#' 202 "Scan errors" {
    "There is not enough memory to finish the scan. Quit other programs and try again."
    "The volume gives no information about its size, so it cannot be scanned."
    "No HFS or HFS Plus volume or catalog was found on this partition: there is nothing to rebuild."
    "The volume has too few free blocks to hold the rebuilt catalog, so nothing can be rebuilt there."
}
