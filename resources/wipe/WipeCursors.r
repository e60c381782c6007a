# The device dialog's busy cursor ('acur' 129): a drive whose light moves
# along it, on frames of its own.

resource 'acur' 129 "drive" { frames { 12901, 12902, 12903, 12904 } }

resource 'CURS' 12901 "drive 1" {
    image {
        "................"
        "................"
        "................"
        "XXXXXXXXXXXXXXXX"
        "X..............X"
        "X.XXXXXXXXXXXX.X"
        "X.X..........X.X"
        "X.XXXXXXXXXXXX.X"
        "X..............X"
        "X.XX...........X"
        "X..............X"
        "XXXXXXXXXXXXXXXX"
        "................"
        "................"
        "................"
        "................"
    }
    mask {
        "................"
        "................"
        "................"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "................"
        "................"
        "................"
        "................"
    }
    hotSpot { 8, 8 }
}

resource 'CURS' 12902 "drive 2" {
    image {
        "................"
        "................"
        "................"
        "XXXXXXXXXXXXXXXX"
        "X..............X"
        "X.XXXXXXXXXXXX.X"
        "X.X..........X.X"
        "X.XXXXXXXXXXXX.X"
        "X..............X"
        "X....XX........X"
        "X..............X"
        "XXXXXXXXXXXXXXXX"
        "................"
        "................"
        "................"
        "................"
    }
    mask {
        "................"
        "................"
        "................"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "................"
        "................"
        "................"
        "................"
    }
    hotSpot { 8, 8 }
}

resource 'CURS' 12903 "drive 3" {
    image {
        "................"
        "................"
        "................"
        "XXXXXXXXXXXXXXXX"
        "X..............X"
        "X.XXXXXXXXXXXX.X"
        "X.X..........X.X"
        "X.XXXXXXXXXXXX.X"
        "X..............X"
        "X.......XX.....X"
        "X..............X"
        "XXXXXXXXXXXXXXXX"
        "................"
        "................"
        "................"
        "................"
    }
    mask {
        "................"
        "................"
        "................"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "................"
        "................"
        "................"
        "................"
    }
    hotSpot { 8, 8 }
}

resource 'CURS' 12904 "drive 4" {
    image {
        "................"
        "................"
        "................"
        "XXXXXXXXXXXXXXXX"
        "X..............X"
        "X.XXXXXXXXXXXX.X"
        "X.X..........X.X"
        "X.XXXXXXXXXXXX.X"
        "X..............X"
        "X..........XX..X"
        "X..............X"
        "XXXXXXXXXXXXXXXX"
        "................"
        "................"
        "................"
        "................"
    }
    mask {
        "................"
        "................"
        "................"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "................"
        "................"
        "................"
        "................"
    }
    hotSpot { 8, 8 }
}
