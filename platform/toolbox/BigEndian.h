// Field accessors for big-endian on-disk and wire structures. Every structure
// of the suite is read and written through these, never by casting a buffer.
#pragma once

#include <cstdint>
#include <cstring>

inline uint16_t GetBE16(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return uint16_t((uint16_t(b[0]) << 8) | b[1]);
}
inline uint32_t GetBE32(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}
inline uint64_t GetBE64(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return (uint64_t(GetBE32(b)) << 32) | GetBE32(b + 4);
}
inline int16_t GetBES16(const void* p) { return int16_t(GetBE16(p)); }
inline int32_t GetBES32(const void* p) { return int32_t(GetBE32(p)); }
inline int64_t GetBES64(const void* p) { return int64_t(GetBE64(p)); }

inline void PutBE16(void* p, uint16_t v) {
  uint8_t* b = static_cast<uint8_t*>(p);
  b[0] = uint8_t(v >> 8);
  b[1] = uint8_t(v);
}
inline void PutBE32(void* p, uint32_t v) {
  uint8_t* b = static_cast<uint8_t*>(p);
  b[0] = uint8_t(v >> 24);
  b[1] = uint8_t(v >> 16);
  b[2] = uint8_t(v >> 8);
  b[3] = uint8_t(v);
}
inline void PutBE64(void* p, uint64_t v) {
  uint8_t* b = static_cast<uint8_t*>(p);
  PutBE32(b, uint32_t(v >> 32));
  PutBE32(b + 4, uint32_t(v));
}
