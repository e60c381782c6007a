# The utility launcher: the utilities menu title, the dialog that asks
# where a utility is, and the alerts of a hand-over that failed. Item 1 of
# each alert is its only button, default and cancel item alike.

resource 'STR#' 21000 "Utilities menu" {
    ""
    ""
    ""
    "Utilities"
}

# ^0 the utility's name.
resource 'STR#' 21001 "Choose utility: title" { "Where Is ^0?" }
resource 'STR#' 21002 "Choose utility: message" { "^0 could not be found. Please choose it, or cancel." }
resource 'STR#' 21003 "Choose utility: button" { "Choose" }

# ^0 the utility's name.
resource 'ALRT' 21002 { bounds { 0, 0, 112, 360 } items 21002 stages 0x5555 position 0x300A }
resource 'DITL' 21002 {
  button { bounds { 80, 280, 100, 344 } text "OK" }
  staticText disabled { bounds { 12, 72, 68, 344 } text "^0 could not be found on this computer." }
}

# ^0 the utility's name.
resource 'ALRT' 21003 { bounds { 0, 0, 112, 360 } items 21003 stages 0x5555 position 0x300A }
resource 'DITL' 21003 {
  button { bounds { 80, 280, 100, 344 } text "OK" }
  staticText disabled { bounds { 12, 72, 68, 344 } text "^0 could not be opened: there is not enough memory, or it cannot run on this computer." }
}

# ^0 the error number, ^1 the utility's name.
resource 'ALRT' 21004 { bounds { 0, 0, 112, 360 } items 21004 stages 0x5555 position 0x300A }
resource 'DITL' 21004 {
  button { bounds { 80, 280, 100, 344 } text "OK" }
  staticText disabled { bounds { 12, 72, 68, 344 } text "^1 could not be opened (error ^0)." }
}

# ^0 the utility's name: it runs on another terminal.
resource 'ALRT' 21005 { bounds { 0, 0, 112, 360 } items 21005 stages 0x5555 position 0x300A }
resource 'DITL' 21005 {
  button { bounds { 80, 280, 100, 344 } text "OK" }
  staticText disabled { bounds { 12, 72, 68, 344 } text "^0 is busy: it is open in another terminal. Quit it there first." }
}
