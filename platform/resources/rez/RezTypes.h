// How the body of a resource becomes its bytes.
//
// A type with a compiler of its own (STR#, 'STR ', vers) reads its body in
// its own syntax; every other type, and every `data` resource, takes the
// generic data items (hex, int8/16/32, pstring, cstring, text, ostype,
// align). To add a type: write a function that reads the body's fields up
// to (not including) its closing brace and appends the bytes, and list it
// in the table in RezTypes.cpp. Fields of a new type can reuse the readers
// of RezReader and the generic items through CompileDataItem.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/resources/rez/RezReader.h"

using RezBodyCompiler = void (*)(RezReader& body, std::vector<uint8_t>* out);

// The compiler of a type, or null for the generic data items.
RezBodyCompiler FindBodyCompiler(uint32_t type);

// Reads one generic data item when the next word names one; answers
// whether it did.
bool CompileDataItem(RezReader& body, std::vector<uint8_t>* out);
// Generic data items up to the closing brace.
void CompileDataItems(RezReader& body, std::vector<uint8_t>* out);
