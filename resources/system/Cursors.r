# The standard cursors: I-beam 1, cross 2, plus 3, watch 4.

resource 'CURS' 1 "I-beam" {
    image {
        "................"
        ".....XX..XX....."
        ".......XX......."
        ".......XX......."
        ".......XX......."
        ".......XX......."
        ".......XX......."
        ".......XX......."
        ".......XX......."
        ".......XX......."
        ".......XX......."
        ".......XX......."
        ".......XX......."
        ".......XX......."
        ".....XX..XX....."
        "................"
    }
    mask {
        "....XXXXXXXX...."
        "....XXXXXXXX...."
        "....XXXXXXXX...."
        "......XXXX......"
        "......XXXX......"
        "......XXXX......"
        "......XXXX......"
        "......XXXX......"
        "......XXXX......"
        "......XXXX......"
        "......XXXX......"
        "......XXXX......"
        "......XXXX......"
        "....XXXXXXXX...."
        "....XXXXXXXX...."
        "....XXXXXXXX...."
    }
    hotSpot { 8, 7 }
}

resource 'CURS' 2 "cross" {
    image {
        "................"
        ".......X........"
        ".......X........"
        ".......X........"
        ".......X........"
        ".......X........"
        ".......X........"
        ".XXXXXXXXXXXXX.."
        ".......X........"
        ".......X........"
        ".......X........"
        ".......X........"
        ".......X........"
        ".......X........"
        "................"
        "................"
    }
    mask {
        "......XXX......."
        "......XXX......."
        "......XXX......."
        "......XXX......."
        "......XXX......."
        "......XXX......."
        "XXXXXXXXXXXXXXX."
        "XXXXXXXXXXXXXXX."
        "XXXXXXXXXXXXXXX."
        "......XXX......."
        "......XXX......."
        "......XXX......."
        "......XXX......."
        "......XXX......."
        "......XXX......."
        "................"
    }
    hotSpot { 7, 7 }
}

resource 'CURS' 3 "plus" {
    image {
        "................"
        ".....XXXX......."
        ".....X..X......."
        ".....X..X......."
        ".....X..X......."
        ".XXXXX..XXXXXX.."
        ".X...........X.."
        ".X...........X.."
        ".XXXXX..XXXXXX.."
        ".....X..X......."
        ".....X..X......."
        ".....X..X......."
        ".....X..X......."
        ".....XXXX......."
        "................"
        "................"
    }
    mask {
        "................"
        ".....XXXX......."
        ".....XXXX......."
        ".....XXXX......."
        ".....XXXX......."
        ".XXXXXXXXXXXXX.."
        ".XXXXXXXXXXXXX.."
        ".XXXXXXXXXXXXX.."
        ".XXXXXXXXXXXXX.."
        ".....XXXX......."
        ".....XXXX......."
        ".....XXXX......."
        ".....XXXX......."
        ".....XXXX......."
        "................"
        "................"
    }
    hotSpot { 7, 7 }
}

resource 'CURS' 4 "watch" {
    image {
        ".....XXXXXX....."
        ".....XXXXXX....."
        "....XX....XX...."
        "...X........X..."
        "..X.....X....X.."
        ".XX.....X....XX."
        ".X......X.....X."
        ".X......X.....X."
        ".X......XXXX..X."
        ".X............X."
        ".XX..........XX."
        "..X..........X.."
        "...X........X..."
        "....XX....XX...."
        ".....XXXXXX....."
        ".....XXXXXX....."
    }
    mask {
        ".....XXXXXX....."
        ".....XXXXXX....."
        "...XXXXXXXXXX..."
        "..XXXXXXXXXXXX.."
        "..XXXXXXXXXXXX.."
        ".XXXXXXXXXXXXXX."
        ".XXXXXXXXXXXXXX."
        ".XXXXXXXXXXXXXX."
        ".XXXXXXXXXXXXXX."
        ".XXXXXXXXXXXXXX."
        ".XXXXXXXXXXXXXX."
        "..XXXXXXXXXXXX.."
        "..XXXXXXXXXXXX.."
        "...XXXXXXXXXX..."
        ".....XXXXXX....."
        ".....XXXXXX....."
    }
    hotSpot { 8, 8 }
}
