# The toolkit's small icons, drawn for the suite (16 x 16, one bit). The
# terminal shows each as a one-cell marker.
#   'ics#' -20271   help, when the system has no help icon
#   24100           help button (its first content)
#   24151, 24152    sort descending, ascending, when the system has no
#                   'dsnd' / 'asnd' icon

resource 'ics#' -20271 "help" {
    image {
        ".....XXXXXX....."
        "...XXXXXXXXXX..."
        "..XXXXXXXXXXXX.."
        ".XXXXX....XXXXX."
        ".XXXX..XX..XXXX."
        "XXXXXXXXX..XXXXX"
        "XXXXXXXX..XXXXXX"
        "XXXXXXX..XXXXXXX"
        "XXXXXXX..XXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXX..XXXXXXX"
        ".XXXXXX..XXXXXX."
        ".XXXXXXXXXXXXXX."
        "..XXXXXXXXXXXX.."
        "...XXXXXXXXXX..."
        ".....XXXXXX....."
    }
    mask {
        ".....XXXXXX....."
        "...XXXXXXXXXX..."
        "..XXXXXXXXXXXX.."
        ".XXXXXXXXXXXXXX."
        ".XXXXXXXXXXXXXX."
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        ".XXXXXXXXXXXXXX."
        ".XXXXXXXXXXXXXX."
        "..XXXXXXXXXXXX.."
        "...XXXXXXXXXX..."
        ".....XXXXXX....."
    }
}

resource 'ics#' 24100 "help button" {
    image {
        ".....XXXXXX....."
        "...XX......XX..."
        "..X..........X.."
        ".X....XXXX....X."
        ".X...XX..XX...X."
        "X........XX....X"
        "X.......XX.....X"
        "X......XX......X"
        "X......XX......X"
        "X..............X"
        "X......XX......X"
        ".X.....XX.....X."
        ".X............X."
        "..X..........X.."
        "...XX......XX..."
        ".....XXXXXX....."
    }
    mask {
        ".....XXXXXX....."
        "...XXXXXXXXXX..."
        "..XXXXXXXXXXXX.."
        ".XXXXXXXXXXXXXX."
        ".XXXXXXXXXXXXXX."
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        ".XXXXXXXXXXXXXX."
        ".XXXXXXXXXXXXXX."
        "..XXXXXXXXXXXX.."
        "...XXXXXXXXXX..."
        ".....XXXXXX....."
    }
}

resource 'ics#' 24151 "sort descending" {
    image {
        "................"
        "................"
        "................"
        "..XXXXXXXXXXXX.."
        "..XXXXXXXXXXXX.."
        "...XXXXXXXXXX..."
        "...XXXXXXXXXX..."
        "....XXXXXXXX...."
        "....XXXXXXXX...."
        ".....XXXXXX....."
        ".....XXXXXX....."
        "......XXXX......"
        "......XXXX......"
        ".......XX......."
        "................"
        "................"
    }
    mask {
        "................"
        "................"
        "................"
        "..XXXXXXXXXXXX.."
        "..XXXXXXXXXXXX.."
        "...XXXXXXXXXX..."
        "...XXXXXXXXXX..."
        "....XXXXXXXX...."
        "....XXXXXXXX...."
        ".....XXXXXX....."
        ".....XXXXXX....."
        "......XXXX......"
        "......XXXX......"
        ".......XX......."
        "................"
        "................"
    }
}

resource 'ics#' 24152 "sort ascending" {
    image {
        "................"
        "................"
        ".......XX......."
        "......XXXX......"
        "......XXXX......"
        ".....XXXXXX....."
        ".....XXXXXX....."
        "....XXXXXXXX...."
        "....XXXXXXXX...."
        "...XXXXXXXXXX..."
        "...XXXXXXXXXX..."
        "..XXXXXXXXXXXX.."
        "..XXXXXXXXXXXX.."
        "................"
        "................"
        "................"
    }
    mask {
        "................"
        "................"
        ".......XX......."
        "......XXXX......"
        "......XXXX......"
        ".....XXXXXX....."
        ".....XXXXXX....."
        "....XXXXXXXX...."
        "....XXXXXXXX...."
        "...XXXXXXXXXX..."
        "...XXXXXXXXXX..."
        "..XXXXXXXXXXXX.."
        "..XXXXXXXXXXXX.."
        "................"
        "................"
        "................"
    }
}
