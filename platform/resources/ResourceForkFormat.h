// The published layout of a resource fork, parsed into records and built
// from them. Everything is big-endian and read field by field:
//
//   header (16 bytes)      data offset, map offset, data length, map length
//   reserved (240 bytes)   system and application use; kept as it is
//   resource data          per resource: 4-byte length, then the bytes
//   resource map           16-byte header copy, 4-byte next-map handle,
//                          2-byte file reference, 2-byte file attributes,
//                          2-byte offset of the type list, 2-byte offset of
//                          the name list (both from the map's start)
//     type list            2-byte type count - 1, then 8 bytes a type:
//                          type, 2-byte resource count - 1, 2-byte offset of
//                          its reference list from the type list's start
//     reference lists      12 bytes a resource: ID, 2-byte name offset from
//                          the name list's start (0xFFFF none), attributes
//                          byte, 3-byte data offset from the data's start,
//                          4-byte handle (0 on disk)
//     name list            length-prefixed names
//
// The parser checks every offset and length against the fork, so that a
// damaged fork is refused with mapReadErr instead of being read out of
// bounds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolbox/ToolboxTypes.h"

namespace rsrcfork {

constexpr size_t kHeaderSize = 16;
constexpr size_t kReservedSize = 240;  // bytes 16..255: system and application use
constexpr size_t kDataStart = kHeaderSize + kReservedSize;
constexpr size_t kMapHeaderSize = 28;
constexpr size_t kTypeEntrySize = 8;
constexpr size_t kRefEntrySize = 12;
constexpr uint16_t kNoName = 0xFFFF;
constexpr uint32_t kMaxDataOffset = 0xFFFFFF;  // reference lists hold 24 bits

// One resource as the map describes it. dataOffset is the absolute offset of
// the resource's bytes in the fork (behind their length field).
struct Resource {
  ResID id = 0;
  UInt8 attributes = 0;
  bool hasName = false;
  std::string name;  // raw bytes, at most 255
  uint64_t dataOffset = 0;
  uint32_t dataLength = 0;
};

struct Type {
  ResType type = 0;
  std::vector<Resource> resources;
};

struct Fork {
  uint8_t reserved[kReservedSize] = {};
  UInt16 attributes = 0;
  std::vector<Type> types;
};

// Parses a whole fork: eofErr when it is empty, mapReadErr when any field
// points outside the fork or its map, else noErr.
OSErr Parse(const uint8_t* bytes, size_t size, Fork* fork);

// Input of Build: the resources with their bytes, in map order.
struct ResourceData {
  ResID id = 0;
  UInt8 attributes = 0;
  bool hasName = false;
  std::string name;
  const uint8_t* data = nullptr;
  size_t length = 0;
};

struct TypeData {
  ResType type = 0;
  std::vector<ResourceData> resources;
};

// Builds a fork: data at 256, the map right behind it. `dataOffsets`, when
// given, receives the absolute offset of each resource's bytes, in input
// order. Fails with -1310 (fsDataTooBigErr) when the data or the map do not
// fit the format's 24-bit and 16-bit offsets, paramErr for a name longer
// than 255 bytes, memFullErr when memory runs out.
OSErr Build(const uint8_t reserved[kReservedSize], UInt16 attributes, const std::vector<TypeData>& types,
            std::vector<uint8_t>* out, std::vector<uint64_t>* dataOffsets = nullptr);

// A fork with no resources (286 bytes).
std::vector<uint8_t> EmptyFork();

}  // namespace rsrcfork
