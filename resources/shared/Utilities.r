# The suite's utilities, for the utilities menu and the hand-over between
# programs: 'Util' 21000 + n describes the program of utility n (file type,
# creator, name, menu name; an empty menu name shows the name), 'Uinf'
# 21000 is the menu's order.
resource 'Util' 21011 { int16 0 ostype 'APPL' ostype 'HjmX' int32 0 pstring "Morrowby" pstring "" }
resource 'Util' 21012 { int16 0 ostype 'APPL' ostype 'HybX' int32 0 pstring "Halvik Secure Wipe" pstring "" }
resource 'Uinf' 21000 { int16 2 hex "0B 0C" }
