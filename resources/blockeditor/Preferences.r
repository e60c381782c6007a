# The default preference record, in force until the program saves its own:
# version 1; the smoothing advisory on; compare owners, permissions, sizes,
# dates, Finder flags and node flags (not contents, which is slow on large
# volumes, nor node IDs, which differ between copies); the volume browser
# first; no writing to blocks of mounted volumes.
data 'pref' 0 "Block editor defaults" {
    int16 1
    hex "F5 80"
}
