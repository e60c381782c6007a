# The block editor's Apple events, beside the class library's table 128:
# open application, open documents, print documents, quit and show
# preferences. Its version, which the 'vers' property answers as "1.0".

resource 'aedt' 129 "block editor" {
    'aevt' 'oapp' 1001
    'aevt' 'odoc' 1002
    'aevt' 'pdoc' 1003
    'aevt' 'quit' 1004
    'aevt' 'pref' 1006
}

resource 'vers' 1 {
    version 1.0
    stage final 0
    short "1.0"
    long "1.0, Halvik Block Editor"
}
