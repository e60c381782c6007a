# The keyboard layouts of the system resources: U.S. (0) and French (1),
# in the published 'KCHR' format. The setting /etc/halvik/keyboard under
# the platform root picks one (default U.S.). Characters are Mac Roman.

# U.S.: the option key gives dead accents on e (acute), ` (grave),
# i (circumflex), n (tilde) and u (umlaut).
resource 'KCHR' 0 "U.S." (purgeable) {
    version 2
    # The table of each modifier byte (the high byte of the modifiers:
    # Command, Shift, Caps Lock, Option, Control, then the right-hand
    # Shift, Option and Control), 16 a line.
    modifiers {
        0, 0, 1, 1, 2, 2, 1, 1, 3, 3, 4, 4, 3, 3, 4, 4,
        5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
        1, 1, 1, 1, 1, 1, 1, 1, 4, 4, 4, 4, 4, 4, 4, 4,
        5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
        3, 3, 4, 4, 3, 3, 4, 4, 3, 3, 4, 4, 3, 3, 4, 4,
        5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
        4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
        5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
        5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
        5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
        5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
        5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
        5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
        5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
        5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
        5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5
    }
    table {    # 0: plain; 16 keys a line, from key code 0
        "asdfhgzxcv\xA4bqwer"
        "yt123465=97-80]o"
        "u[ip\x0Dlj'k;\\,/nm."
        "\x09 `\x08\x03\x1B\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
        "\x10.\x00*\x00+\x00\x1B\x00\x00\x00/\x03\x00-\x10"
        "\x10=01234567\x1089\x00\x00\x00"
        "\x10\x10\x10\x10\x10\x10\x00\x10\x00\x10\x10\x10\x00\x10\x00\x10"
        "\x00\x10\x05\x01\x0B\x7F\x10\x04\x10\x0C\x10\x1C\x1D\x1F\x1E\x00"
    }
    table {    # 1: Shift; 16 keys a line, from key code 0
        "ASDFHGZXCV\xB1BQWER"
        "YT!@#$^%+(&_*)}O"
        "U{IP\x0DLJ\"K:|<?NM>"
        "\x09 ~\x08\x03\x1B\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
        "\x10.\x00*\x00+\x00\x1B\x00\x00\x00/\x03\x00-\x10"
        "\x10=01234567\x1089\x00\x00\x00"
        "\x10\x10\x10\x10\x10\x10\x00\x10\x00\x10\x10\x10\x00\x10\x00\x10"
        "\x00\x10\x05\x01\x0B\x7F\x10\x04\x10\x0C\x10\x1C\x1D\x1F\x1E\x00"
    }
    table {    # 2: Caps Lock; 16 keys a line, from key code 0
        "ASDFHGZXCV\xA4BQWER"
        "YT123465=97-80]O"
        "U[IP\x0DLJ'K;\\,/NM."
        "\x09 `\x08\x03\x1B\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
        "\x10.\x00*\x00+\x00\x1B\x00\x00\x00/\x03\x00-\x10"
        "\x10=01234567\x1089\x00\x00\x00"
        "\x10\x10\x10\x10\x10\x10\x00\x10\x00\x10\x10\x10\x00\x10\x00\x10"
        "\x00\x10\x05\x01\x0B\x7F\x10\x04\x10\x0C\x10\x1C\x1D\x1F\x1E\x00"
    }
    table {    # 3: Option; 16 keys a line, from key code 0
        "\x8C\xA7\xB6\xC4\xFA\xA9\xBD\xC5\x8D\xC3\xA4\xBA\xCF\xB7\xAB\xA8"
        "\xB4\xA0\xC1\xAA\xA3\xA2\xA4\xB0\xAD\xBB\xA6\xD0\xA5\xBC\xD4\xBF"
        "\xAC\xD2\xF6\xB9\x0D\xC2\xC6\xBE\xFB\xC9\xC7\xB2\xD6\xF7\xB5\xB3"
        "\x09\xCA`\x08\x03\x1B\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
        "\x10.\x00*\x00+\x00\x1B\x00\x00\x00/\x03\x00-\x10"
        "\x10=01234567\x1089\x00\x00\x00"
        "\x10\x10\x10\x10\x10\x10\x00\x10\x00\x10\x10\x10\x00\x10\x00\x10"
        "\x00\x10\x05\x01\x0B\x7F\x10\x04\x10\x0C\x10\x1C\x1D\x1F\x1E\x00"
    }
    table {    # 4: Option-Shift; 16 keys a line, from key code 0
        "\x81\xEA\xEB\xEC\xEE\xFD\xFC\xFE\x82\xD7\xB1\xF5\xCE\xE3\xAB\xE4"
        "\xE7\xFF\xDA\xDB\xDC\xDD\xDF\xDE\xB1\xE1\xE0\xD1\xA1\xE2\xD5\xAF"
        "\xAC\xD3\xF6\xB8\x0D\xF1\xEF\xAE\xF0\xF2\xC8\xF8\xC0\xF7\xE5\xF9"
        "\x09\xCA`\x08\x03\x1B\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
        "\x10.\x00*\x00+\x00\x1B\x00\x00\x00/\x03\x00-\x10"
        "\x10=01234567\x1089\x00\x00\x00"
        "\x10\x10\x10\x10\x10\x10\x00\x10\x00\x10\x10\x10\x00\x10\x00\x10"
        "\x00\x10\x05\x01\x0B\x7F\x10\x04\x10\x0C\x10\x1C\x1D\x1F\x1E\x00"
    }
    table {    # 5: Control; 16 keys a line, from key code 0
        "\x01\x13\x04\x06\x08\x07\x1A\x18\x03\x16\xA4\x02\x11\x17\x05\x12"
        "\x19\x14123465=97-80\x1D\x0F"
        "\x15\x1B\x09\x10\x0D\x0C\x0A'\x0B;\x1C,/\x0E\x0D."
        "\x09 `\x08\x03\x1B\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
        "\x10.\x00*\x00+\x00\x1B\x00\x00\x00/\x03\x00-\x10"
        "\x10=01234567\x1089\x00\x00\x00"
        "\x10\x10\x10\x10\x10\x10\x00\x10\x00\x10\x10\x10\x00\x10\x00\x10"
        "\x00\x10\x05\x01\x0B\x7F\x10\x04\x10\x0C\x10\x1C\x1D\x1F\x1E\x00"
    }
    deadKey { table 3 key 14 noMatch 0xAB completions {
        "a" 0x87 "e" 0x8E "i" 0x92 "o" 0x97 "u" 0x9C "A" 0xE7 "E" 0x83 "I" 0xEA "O" 0xEE "U" 0xF2
        " " 0xAB
    } }
    deadKey { table 3 key 50 noMatch "`" completions {
        "a" 0x88 "e" 0x8F "i" 0x93 "o" 0x98 "u" 0x9D "A" 0xCB "E" 0xE9 "I" 0xED "O" 0xF1 "U" 0xF4
        " " "`"
    } }
    deadKey { table 3 key 34 noMatch 0xF6 completions {
        "a" 0x89 "e" 0x90 "i" 0x94 "o" 0x99 "u" 0x9E "A" 0xE5 "E" 0xE6 "I" 0xEB "O" 0xEF "U" 0xF3
        " " "^"
    } }
    deadKey { table 3 key 45 noMatch 0xF7 completions {
        "a" 0x8B "n" 0x96 "o" 0x9B "A" 0xCC "N" 0x84 "O" 0xCD " " "~"
    } }
    deadKey { table 3 key 32 noMatch 0xAC completions {
        "a" 0x8A "e" 0x91 "i" 0x95 "o" 0x9A "u" 0x9F "y" 0xD8 "A" 0x80 "E" 0xE8 "I" 0xEC "O" 0x85
        "U" 0x86 "Y" 0xD9 " " 0xAC
    } }
}

# French (AZERTY): the period needs Shift (key 43 gives ";" and "."); ^ and ` are
# dead keys, Shift-^ is the umlaut, Option-n the tilde.
resource 'KCHR' 1 "French" (purgeable) {
    version 2
    # The table of each modifier byte (the high byte of the modifiers:
    # Command, Shift, Caps Lock, Option, Control, then the right-hand
    # Shift, Option and Control), 16 a line.
    modifiers {
        0, 0, 1, 1, 2, 2, 1, 1, 3, 3, 4, 4, 3, 3, 4, 4,
        5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
        1, 1, 1, 1, 1, 1, 1, 1, 4, 4, 4, 4, 4, 4, 4, 4,
        5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
        3, 3, 4, 4, 3, 3, 4, 4, 3, 3, 4, 4, 3, 3, 4, 4,
        5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
        4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
        5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
        5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
        5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
        5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
        5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
        5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
        5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
        5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
        5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5
    }
    table {    # 0: plain; 16 keys a line, from key code 0
        "qsdfhgwxcv@bazer"
        "yt&\x8E\"'\xA4(-\x8D\x8F)!\x88$o"
        "u^ip\x0Dlj\x9Dkm`;=n,:"
        "\x09 <\x08\x03\x1B\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
        "\x10.\x00*\x00+\x00\x1B\x00\x00\x00/\x03\x00-\x10"
        "\x10=01234567\x1089\x00\x00\x00"
        "\x10\x10\x10\x10\x10\x10\x00\x10\x00\x10\x10\x10\x00\x10\x00\x10"
        "\x00\x10\x05\x01\x0B\x7F\x10\x04\x10\x0C\x10\x1C\x1D\x1F\x1E\x00"
    }
    table {    # 1: Shift; 16 keys a line, from key code 0
        "QSDFHGWXCV#BAZER"
        "YT123465_97\xA180*O"
        "U\xACIP\x0DLJ%KM\xA3.+N?/"
        "\x09 >\x08\x03\x1B\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
        "\x10.\x00*\x00+\x00\x1B\x00\x00\x00/\x03\x00-\x10"
        "\x10=01234567\x1089\x00\x00\x00"
        "\x10\x10\x10\x10\x10\x10\x00\x10\x00\x10\x10\x10\x00\x10\x00\x10"
        "\x00\x10\x05\x01\x0B\x7F\x10\x04\x10\x0C\x10\x1C\x1D\x1F\x1E\x00"
    }
    table {    # 2: Caps Lock; 16 keys a line, from key code 0
        "QSDFHGWXCV@BAZER"
        "YT&\x83\"'\xA4(-\x82\xE9)!\xCB$O"
        "U^IP\x0DLJ\xF4KM`;=N,:"
        "\x09 <\x08\x03\x1B\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
        "\x10.\x00*\x00+\x00\x1B\x00\x00\x00/\x03\x00-\x10"
        "\x10=01234567\x1089\x00\x00\x00"
        "\x10\x10\x10\x10\x10\x10\x00\x10\x00\x10\x10\x10\x00\x10\x00\x10"
        "\x00\x10\x05\x01\x0B\x7F\x10\x04\x10\x0C\x10\x1C\x1D\x1F\x1E\x00"
    }
    table {    # 3: Option; 16 keys a line, from key code 0
        "\xE0\xF1\xB6\xC4\xED\xDE\xDC\xC5\xA9\xD7\xA5\xA7\xBE\xE5\x90\xA8"
        "\xF2\xA0&\x91\xD2\xD4\xA6{\xD1\x82\xC7}\xC1\xAF$\xCF"
        "\xBC\x99\x94\xB9\x0D\xC2\xEC\xF4\xE9\xB5@\xC9\xAD~\xB0\xD6"
        "\x09\xCA\xB2\x08\x03\x1B\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
        "\x10.\x00*\x00+\x00\x1B\x00\x00\x00/\x03\x00-\x10"
        "\x10=01234567\x1089\x00\x00\x00"
        "\x10\x10\x10\x10\x10\x10\x00\x10\x00\x10\x10\x10\x00\x10\x00\x10"
        "\x00\x10\x05\x01\x0B\x7F\x10\x04\x10\x0C\x10\x1C\x1D\x1F\x1E\x00"
    }
    table {    # 4: Option-Shift; 16 keys a line, from key code 0
        "QSDFHGWXCV#BAZER"
        "YT123465_97\xA180*O"
        "U\xACIP\x0DLJ%KM\xA3.+N?/"
        "\x09 >\x08\x03\x1B\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
        "\x10.\x00*\x00+\x00\x1B\x00\x00\x00/\x03\x00-\x10"
        "\x10=01234567\x1089\x00\x00\x00"
        "\x10\x10\x10\x10\x10\x10\x00\x10\x00\x10\x10\x10\x00\x10\x00\x10"
        "\x00\x10\x05\x01\x0B\x7F\x10\x04\x10\x0C\x10\x1C\x1D\x1F\x1E\x00"
    }
    table {    # 5: Control; 16 keys a line, from key code 0
        "\x11\x13\x04\x06\x08\x07\x17\x18\x03\x16@\x02\x01\x1A\x05\x12"
        "\x19\x14&\x8E\"'\xA4(-\x8D\x8F)!\x88$\x0F"
        "\x15^\x09\x10\x0D\x0C\x0A\x9D\x0B\x0D`;=\x0E,:"
        "\x09 <\x08\x03\x1B\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
        "\x10.\x00*\x00+\x00\x1B\x00\x00\x00/\x03\x00-\x10"
        "\x10=01234567\x1089\x00\x00\x00"
        "\x10\x10\x10\x10\x10\x10\x00\x10\x00\x10\x10\x10\x00\x10\x00\x10"
        "\x00\x10\x05\x01\x0B\x7F\x10\x04\x10\x0C\x10\x1C\x1D\x1F\x1E\x00"
    }
    deadKey { table 0 key 33 noMatch "^" completions {
        "a" 0x89 "e" 0x90 "i" 0x94 "o" 0x99 "u" 0x9E "A" 0xE5 "E" 0xE6 "I" 0xEB "O" 0xEF "U" 0xF3
        " " "^"
    } }
    deadKey { table 2 key 33 noMatch "^" completions {
        "a" 0x89 "e" 0x90 "i" 0x94 "o" 0x99 "u" 0x9E "A" 0xE5 "E" 0xE6 "I" 0xEB "O" 0xEF "U" 0xF3
        " " "^"
    } }
    deadKey { table 0 key 42 noMatch "`" completions {
        "a" 0x88 "e" 0x8F "i" 0x93 "o" 0x98 "u" 0x9D "A" 0xCB "E" 0xE9 "I" 0xED "O" 0xF1 "U" 0xF4
        " " "`"
    } }
    deadKey { table 2 key 42 noMatch "`" completions {
        "a" 0x88 "e" 0x8F "i" 0x93 "o" 0x98 "u" 0x9D "A" 0xCB "E" 0xE9 "I" 0xED "O" 0xF1 "U" 0xF4
        " " "`"
    } }
    deadKey { table 1 key 33 noMatch 0xAC completions {
        "a" 0x8A "e" 0x91 "i" 0x95 "o" 0x9A "u" 0x9F "y" 0xD8 "A" 0x80 "E" 0xE8 "I" 0xEC "O" 0x85
        "U" 0x86 "Y" 0xD9 " " 0xAC
    } }
    deadKey { table 3 key 45 noMatch "~" completions {
        "a" 0x8B "n" 0x96 "o" 0x9B "A" 0xCC "N" 0x84 "O" 0xCD " " "~"
    } }
}
