# cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DSYMBOL=<name> -P EmbedBytes.cmake
# Writes a C++ source that defines `const uint8_t* SYMBOL(size_t* size)`
# answering the input file's bytes.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp" "// Generated from ${INPUT} at build time; do not edit.\n#include <cstddef>\n#include <cstdint>\n\nnamespace {\nconst uint8_t kBytes[${size} + 1] = {\n${bytes}0};\n}  // namespace\n\nconst uint8_t* ${SYMBOL}(size_t* size) {\n  *size = ${size};\n  return kBytes;\n}\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
