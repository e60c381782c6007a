// How the body of a resource becomes its bytes.
//
// A type with a compiler of its own (the table in RezTypes.cpp; the typed
// bodies are in RezTypedBodies.cpp) reads its body in its own syntax; every
// other type, and every `data` resource, takes the generic data items (hex, int8/16/32, pstring, cstring, text, ostype,
// align). To add a type: write a function that reads the body's fields up
// to (not including) its closing brace and appends the bytes, and list it
// in the table in RezTypes.cpp. Fields of a new type can reuse the readers
// of RezReader and the generic items through CompileDataItem.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/resources/rez/RezReader.h"
#include "platform/resources/rez/RezResource.h"

// What a body compiler fills: the resource's bytes, and resources it adds
// beside it (a 'MENU' adds its 'Mcmd' command list).
struct RezBody {
  ResType type = 0;
  ResID id = 0;
  std::vector<uint8_t>* data = nullptr;
  std::vector<RezResource> companions;
};

using RezBodyCompiler = void (*)(RezReader& body, RezBody& out);

// The compiler of a type, or null for the generic data items.
RezBodyCompiler FindBodyCompiler(uint32_t type);

// Reads one generic data item when the next word names one; answers
// whether it did.
bool CompileDataItem(RezReader& body, std::vector<uint8_t>* out);
// Generic data items up to the closing brace.
void CompileDataItems(RezReader& body, std::vector<uint8_t>* out);
