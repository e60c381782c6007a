# The snapshot files the recovery program looks for by name on a damaged
# volume (JmSnapshotSearch): items 2 to 4 are the index and the two volume
# files as the snapshot tool names them, in that order.

resource 'STR#' -1700 "Snapshot files" {
    "Halvik KW"
    "Halvik KW Index"
    "Halvik KW Volume"
    "Halvik KW Volume 2"
}
