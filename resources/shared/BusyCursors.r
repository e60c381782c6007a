# The busy cursors of every program: 'acur' 128 (a spinning disc, the
# commands' busy cursor) and 22800 (a watch whose hand turns), and the live
# cursor 22810 that shows over a clickable part of the active window while
# work runs. Each 'acur' has frames of its own, so that releasing one
# animation's frames never takes another's.

resource 'acur' 128 "spinning disc" { frames { 22820, 22821, 22822, 22823 } }

resource 'acur' 22800 "watch" { frames { 22801, 22802, 22803, 22804 } }

resource 'CURS' 22820 "disc 1" {
    image {
        ".......XX......."
        "....XXXXXXXX...."
        "...XXXXX...XX..."
        "..XXXXXX.....X.."
        ".XXXXXXX.....XX."
        ".XXXXXXX......X."
        ".XXXXXXX......X."
        "XXXXXXXX......XX"
        "XX......XXXXXXXX"
        ".X......XXXXXXX."
        ".X......XXXXXXX."
        ".XX.....XXXXXXX."
        "..X.....XXXXXX.."
        "...XX...XXXXX..."
        "....XXXXXXXX...."
        ".......XX......."
    }
    mask {
        ".......XX......."
        "....XXXXXXXX...."
        "...XXXXXXXXXX..."
        "..XXXXXXXXXXXX.."
        ".XXXXXXXXXXXXXX."
        ".XXXXXXXXXXXXXX."
        ".XXXXXXXXXXXXXX."
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        ".XXXXXXXXXXXXXX."
        ".XXXXXXXXXXXXXX."
        ".XXXXXXXXXXXXXX."
        "..XXXXXXXXXXXX.."
        "...XXXXXXXXXX..."
        "....XXXXXXXX...."
        ".......XX......."
    }
    hotSpot { 8, 8 }
}

resource 'CURS' 22821 "disc 2" {
    image {
        ".......XX......."
        "....XXXXXXXX...."
        "...XX...XXXXX..."
        "..X.....XXXXXX.."
        ".XX.....XXXXXXX."
        ".X......XXXXXXX."
        ".X......XXXXXXX."
        "XX......XXXXXXXX"
        "XXXXXXXX......XX"
        ".XXXXXXX......X."
        ".XXXXXXX......X."
        ".XXXXXXX.....XX."
        "..XXXXXX.....X.."
        "...XXXXX...XX..."
        "....XXXXXXXX...."
        ".......XX......."
    }
    mask {
        ".......XX......."
        "....XXXXXXXX...."
        "...XXXXXXXXXX..."
        "..XXXXXXXXXXXX.."
        ".XXXXXXXXXXXXXX."
        ".XXXXXXXXXXXXXX."
        ".XXXXXXXXXXXXXX."
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        ".XXXXXXXXXXXXXX."
        ".XXXXXXXXXXXXXX."
        ".XXXXXXXXXXXXXX."
        "..XXXXXXXXXXXX.."
        "...XXXXXXXXXX..."
        "....XXXXXXXX...."
        ".......XX......."
    }
    hotSpot { 8, 8 }
}

resource 'CURS' 22822 "disc 3" {
    image {
        ".......XX......."
        "....XXXXXXXX...."
        "...XXXXX...XX..."
        "..XXXXXX.....X.."
        ".XXXXXXX.....XX."
        ".XXXXXXX......X."
        ".XXXXXXX......X."
        "XXXXXXXX......XX"
        "XX......XXXXXXXX"
        ".X......XXXXXXX."
        ".X......XXXXXXX."
        ".XX.....XXXXXXX."
        "..X.....XXXXXX.."
        "...XX...XXXXX..."
        "....XXXXXXXX...."
        ".......XX......."
    }
    mask {
        ".......XX......."
        "....XXXXXXXX...."
        "...XXXXXXXXXX..."
        "..XXXXXXXXXXXX.."
        ".XXXXXXXXXXXXXX."
        ".XXXXXXXXXXXXXX."
        ".XXXXXXXXXXXXXX."
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        ".XXXXXXXXXXXXXX."
        ".XXXXXXXXXXXXXX."
        ".XXXXXXXXXXXXXX."
        "..XXXXXXXXXXXX.."
        "...XXXXXXXXXX..."
        "....XXXXXXXX...."
        ".......XX......."
    }
    hotSpot { 8, 8 }
}

resource 'CURS' 22823 "disc 4" {
    image {
        ".......XX......."
        "....XXXXXXXX...."
        "...XX...XXXXX..."
        "..X.....XXXXXX.."
        ".XX.....XXXXXXX."
        ".X......XXXXXXX."
        ".X......XXXXXXX."
        "XX......XXXXXXXX"
        "XXXXXXXX......XX"
        ".XXXXXXX......X."
        ".XXXXXXX......X."
        ".XXXXXXX.....XX."
        "..XXXXXX.....X.."
        "...XXXXX...XX..."
        "....XXXXXXXX...."
        ".......XX......."
    }
    mask {
        ".......XX......."
        "....XXXXXXXX...."
        "...XXXXXXXXXX..."
        "..XXXXXXXXXXXX.."
        ".XXXXXXXXXXXXXX."
        ".XXXXXXXXXXXXXX."
        ".XXXXXXXXXXXXXX."
        "XXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXX"
        ".XXXXXXXXXXXXXX."
        ".XXXXXXXXXXXXXX."
        ".XXXXXXXXXXXXXX."
        "..XXXXXXXXXXXX.."
        "...XXXXXXXXXX..."
        "....XXXXXXXX...."
        ".......XX......."
    }
    hotSpot { 8, 8 }
}

resource 'CURS' 22801 "watch 1" {
    image {
        ".....XXXXXX....."
        ".....XXXXXX....."
        "....XX....XX...."
        "...X........X..."
        "..X.....X....X.."
        ".XX.....X....XX."
        ".X......X.....X."
        ".X......X.....X."
        ".X......X.....X."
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

resource 'CURS' 22802 "watch 2" {
    image {
        ".....XXXXXX....."
        ".....XXXXXX....."
        "....XX....XX...."
        "...X........X..."
        "..X..........X.."
        ".XX..........XX."
        ".X............X."
        ".X............X."
        ".X......XXXXX.X."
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

resource 'CURS' 22803 "watch 3" {
    image {
        ".....XXXXXX....."
        ".....XXXXXX....."
        "....XX....XX...."
        "...X........X..."
        "..X..........X.."
        ".XX..........XX."
        ".X............X."
        ".X............X."
        ".X......X.....X."
        ".X......X.....X."
        ".XX.....X....XX."
        "..X.....X....X.."
        "...X....X...X..."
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

resource 'CURS' 22804 "watch 4" {
    image {
        ".....XXXXXX....."
        ".....XXXXXX....."
        "....XX....XX...."
        "...X........X..."
        "..X..........X.."
        ".XX..........XX."
        ".X............X."
        ".X............X."
        ".X..XXXXX.....X."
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

resource 'CURS' 22810 "live" {
    image {
        "................"
        ".X.............."
        ".XX............."
        ".XXX............"
        ".XXXX..........."
        ".XXXXX.........."
        ".XXXXXX........."
        ".XXXXXXX........"
        ".XXXXXXXX......."
        ".XXXXX.........."
        ".XX.XX.........."
        ".X...XX........."
        ".....XX........."
        "......XX........"
        "......XX........"
        "................"
    }
    mask {
        "XXX............."
        "XXXX............"
        "XXXXX..........."
        "XXXXXX.........."
        "XXXXXXX........."
        "XXXXXXXX........"
        "XXXXXXXXX......."
        "XXXXXXXXXX......"
        "XXXXXXXXXX......"
        "XXXXXXXXXX......"
        "XXXXXXXX........"
        "XXXXXXXX........"
        "XXX.XXXXX......."
        "....XXXXX......."
        ".....XXXX......."
        ".....XXXX......."
    }
    hotSpot { 1, 1 }
}
