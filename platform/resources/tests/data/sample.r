# Every kind of body rez knows, compiled at build time for the tests.

resource 'STR#' 128 "Messages" (purgeable) {
    "The disk is full."
    "The file \"x\" was not found.",
    ""
    "Caf\x8E \xA9"
}

resource 'STR ' 129 { "Hello, world" }

resource 'vers' 1 {
    version 2.1.3
    stage beta 12
    region 0
    short "2.1.3b12"
    long "2.1.3b12, \xA9 2004"
}

resource 'vers' 2 { version 10.3 }

data 'DATA' 0 (protected, preload) {
    hex "00 01 ff"
    int8 -1
    int16 0x1234
    int32 -2
    pstring "ab"
    cstring "cd"
    text "ef"
    ostype 'TEXT'
    align 4
}

resource 'ZERO' -32768 "empty" {}
