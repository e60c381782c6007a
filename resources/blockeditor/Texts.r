# The block editor's texts.

# Dialog texts: 1 the message of the Open dialog; 2-5 the save dialogs of
# the compare report and the snapshot (message, then the start of the
# default name); 6-7 the same for the key structures; 8-9 the messages of
# Copy Blocks to File for one file and for several; 10 the range added to a
# copy's name (%1 first, %2 last block); 11 the words added to a copy's name; 12 the
# message of the chooser of the fork to paste. A message reads whole on
# the file dialog's one line of 56 columns.
resource 'STR#' 278 "Dialog texts" {
    "Choose the file to see sector by sector, both forks."
    "Save the compare report as:"
    "Compare "
    "Save the snapshot of the folder tree as:"
    "Snapshot "
    "Save the key structures of the disk as:"
    "Key structures "
    "Save the blocks as:"
    "Save the blocks as (names end with the blocks held):"
    " %1-%2"
    " blocks"
    "Choose the file whose fork to paste at this block."
}

# The captions of the copy and paste progress: 1 %1 first and %2 last
# block; 2 %1 the file's name and %2 the first block; 3 the failed paste
# (%0 the error, %1 the first block not written).
resource 'STR#' 282 "Copy and paste progress" {
    "Copying blocks %1 to %2 to a file..."
    "Pasting the fork of \"%1\" from block %2..."
    "The fork could not be pasted (error %0). Block %1 and the blocks after it were not written, or not completely."
}

# Snapshots and compare reports: 1-17 the dialogs' messages and the notes;
# 18-55 the report's texts, written as they stand (each path line is
# indented by four spaces; %\x01 and %\x02 in 55 take a run's length and
# its offset in the fork); 56 the damaged snapshot.
resource 'STR#' 280 "Snapshots and compare" {
    "Nothing is compared: choose what to compare in the preferences first."
    "Choose what to compare the selected item with."
    "Choose the first item to compare."
    "Choose the item or the snapshot file to compare it with."
    "Choose the volume, folder or file to record."
    "The compare report was written."
    "No compare report was written."
    "The snapshot file could not be opened."
    "The compare stopped because of an error. The report holds what was found until then."
    "The items to compare could not be taken from the selection."
    "A file can only be compared with another file or with a snapshot."
    "More than two items are selected. The first two are compared."
    "More than one item is selected. Only the first is recorded."
    "The snapshot was written."
    "No snapshot was written."
    ""
    "The item to record could not be taken from the selection."
    # 18-28: the header.
    "Compare of\r"
    "with the snapshot of\r    "
    "\rCompared:"
    " owners"
    " permissions"
    " sizes"
    " contents"
    " dates"
    " node IDs"
    " Finder flags"
    " locks"
    # 29-33: owners and permissions.
    "\rOwner or permissions differ:\r"
    "        Owner: "
    "        Group: "
    "        Permissions: "
    " vs. "
    # 34-44: attributes.
    "\rAttributes differ:\r"
    "        Created: "
    "        Modified: "
    "        Node ID: "
    "        Data fork size: "
    "        Resource fork size: "
    "        Items in the folder: "
    "        Finder flags: "
    "        Lock: "
    "locked"
    "unlocked"
    # 45-46: items on one side only.
    "Only on one side: "
    "in the snapshot, "
    # 47-55: fork contents.
    "\rData forks differ:\r"
    "\rResource forks differ:\r"
    "\rForks not compared:\r"
    "        The data forks could not be opened."
    "        The resource forks could not be opened."
    "        The lengths differ."
    "        Compared up to byte "
    "        A read error stopped the compare in fork "
    "        %\x01 bytes differ at offset %\x02"
    # 56: a snapshot that ends inside an item or holds a bad length or marker.
    "The snapshot file is damaged. The compare stopped there; the report holds what was found until then."
}

# The missing-components alert: message, explanation, button.
resource 'STR#' 19500 "Missing components" {
    "Halvik Block Editor cannot start because parts of the Halvik Utilities are missing or damaged."
    "Install the Halvik Utilities again, then open Halvik Block Editor."
    "Quit"
}

# The messages of the block editor's alerts (^0, %1 and %2 are filled in
# where a message names something).
resource 'STR#' 2001 "Messages" {
    # 1-9: a field of a structure template.
    "This is not a number. The field shows its value as it was."
    "The number is larger than the field can hold. The field's largest value is used instead."
    "The text is longer than the field can hold and was cut to fit."
    "The number has more digits than the field can hold and was cut to fit."
    "The pasted bytes run past the end of the block and were cut there."
    "A name in this field cannot change its length. The rest of the old name fills the end."
    "The text is longer than 255 characters with its escapes, and is shown as stored: \"%0\"."
    "The name is longer than the field allows: \"%0\"."
    "The name was cut to fit the field or the end of the block."
    # 10: another window changed the block.
    "Another window changed this block, but the bytes it replaced differ from what is on the disk. Nothing was changed here."
    # 11-13: the device list.
    "The volume could not be unmounted. It may be in use."
    "The volume could not be mounted."
    "No disks were found."
    # 14-15: writing.
    "Blocks of a mounted volume are not written. Unmount the volume, or allow writing to mounted volumes in the preferences."
    "The changed blocks could not all be written to the disk."
    # 16-23: the volume browser's items.
    "This volume has no catalog B-tree."
    "The record or the information window of this item is not available."
    "Delete \"%0\"?"
    "\"%0\" was deleted."
    "The volume \"%0\" was unmounted."
    "The volume \"%0\" was put away."
    "Both forks of \"%0\" are empty."
    "Unmount the volume \"%0\"? Its windows will be closed."
    # 24: a stored name.
    "The stored name is longer than 255 characters. Only its first 255 are shown."
    # 25-26: dumps and copies to a file.
    "The file could not be created or written."
    "The key structures were written to the file."
    # 27-29: pasting items in the volume browser.
    "Select one folder or volume to paste into."
    "The items cannot be pasted: the volume is locked."
    "The items could not be pasted."
    # 30-31: windows without a disk.
    "The fork could not be opened."
    "No volume or device is open in this window."
    # 32-41: copying blocks to files and pasting a fork.
    "The range is larger than one file can hold, so it will be written into several files."
    "The blocks were copied to the file."
    "The copy was stopped."
    "The blocks could not be copied."
    "Paste the fork over %1 blocks of the disk, starting at the current block? What the blocks hold now is lost."
    "Which fork of the file do you want to paste?"
    "Neither fork of the file can be read."
    "Only %1 blocks are left before the end of the disk. Paste only what fits?"
    "The fork was pasted."
    "The paste was stopped."
    # 42-44: the template view's block.
    "Part of this block could not be read (error %0). What could not be read is shown as zeros."
    "Part of this block could not be read (error %0), so it holds zeros that are not on the disk. Write it all the same?"
    "The range is too large to copy to the clipboard. Copy it to a file instead."
    # 45: before a paste onto the disk.
    "Another window holds changes to this disk that are not written. Write or revert them there, then paste again."
    # 46-50: a location or number field (%0 what was typed, %1 to %2 the
    # numbers the field takes).
    "\"%0\" is not a number. Type a number from %1 to %2; a hexadecimal one begins with $ or 0x."
    "%0 is outside the range. Type a number from %1 to %2."
    "\"%0\" cannot be typed here. Type a number from %1 to %2 in digits; a hexadecimal one begins with $ or 0x."
    "\"%0\" cannot be typed here. Type a hexadecimal number from %1 to %2: digits 0 to 9 and A to F."
    "A number here has at most %0 characters."
    # 51: a file name chosen in a save dialog (%0 the most it may have).
    "The name is too long: a file name can have at most %0 characters (fewer with accented letters or symbols). Choose a shorter name."
}

# The window's title after the volume's name, and the location caption: 2
# the kind caption of an HFS Plus volume; 3-16 the location captions; 17-20
# the record window's titles by record kind, 21 and 22 what follows the
# record's index; 23 the volume browser's title (its number follows).
resource 'STR#' 260 "Captions" {
    "Sector Editor"
    "HFS Plus volume"
    "Partition map"
    "Master directory block"
    "Volume header"
    "Boot blocks"
    "Extents B-tree header node"
    "Catalog B-tree header node"
    "Attributes B-tree header node"
    "Alternate master directory block"
    "Alternate volume header"
    "Driver descriptor map"
    "Sector"
    "Extents B-tree node"
    "Catalog B-tree node"
    "Attributes B-tree node"
    "Extents record "
    "Folder record "
    "File record "
    "Thread record "
    " of node "
    " (no node)"
    "Volume Browser "
    " block queued; File > Write Queued Blocks writes it"
    " blocks queued; File > Write Queued Blocks writes them"
}
