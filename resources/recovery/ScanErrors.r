# Texts of the scan's error dialog (window 2011, pane 2): item 1 when memory
# ran short, item 2 when the volume reports no allocation blocks, item 3
# when the partition holds no volume or the scan found no catalog record,
# item 4 when the volume's free blocks cannot hold the rebuilt catalog,
# item 5 when the partition holds a case-sensitive HFS Plus volume, item 6
# when the volume's header spans more than its partition holds, item 7 when
# the rebuilt preview could not be attached and mounted.
# Any other failure shows its code alone.

resource 'STR#' 202 "Scan errors" {
    "There is not enough memory to finish the scan. Quit other programs and try again."
    "The volume gives no information about its size, so it cannot be scanned."
    "No HFS or HFS Plus volume or catalog was found on this partition: there is nothing to rebuild."
    "The volume has too few free blocks to hold the rebuilt catalog, so nothing can be rebuilt there."
    "Case-sensitive HFS Plus (HFSX) volumes are not served: this volume is one, so it is not scanned."
    "The volume is larger than its partition: the partition or its disk image has been cut short, so a rebuilt volume could not be mounted and nothing is rebuilt."
    "The rebuilt preview could not be attached and mounted, so it cannot be shown. Nothing was written to the volume."
}
