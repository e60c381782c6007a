// The block editor's one case table: every case-insensitive match of its
// searches and the hex text conversions upper-case through it. Each byte
// maps to itself except the ASCII letters a-z and the Mac OS Roman
// lower-case letters, which map to their upper-case forms.
#pragma once

#include <array>

#include "platform/toolbox/ToolboxTypes.h"

constexpr std::array<UInt8, 256> MakeQXFoldTable() {
  std::array<UInt8, 256> table{};
  for (int i = 0; i < 256; ++i) table[size_t(i)] = UInt8(i);
  for (int c = 'a'; c <= 'z'; ++c) table[size_t(c)] = UInt8(c - 'a' + 'A');
  // Mac OS Roman's accented lower-case letters and their capitals.
  constexpr UInt8 kRoman[][2] = {
      {0x87, 0xE7}, {0x88, 0xCB}, {0x89, 0xE5}, {0x8A, 0x80}, {0x8B, 0xCC}, {0x8C, 0x81}, {0x8D, 0x82},
      {0x8E, 0x83}, {0x8F, 0xE9}, {0x90, 0xE6}, {0x91, 0xE8}, {0x92, 0xEA}, {0x93, 0xED}, {0x94, 0xEB},
      {0x95, 0xEC}, {0x96, 0x84}, {0x97, 0xEE}, {0x98, 0xF1}, {0x99, 0xEF}, {0x9A, 0x85}, {0x9B, 0xCD},
      {0x9C, 0xF2}, {0x9D, 0xF4}, {0x9E, 0xF3}, {0x9F, 0x86}, {0xBE, 0xAE}, {0xCF, 0xCE}, {0xD8, 0xD9},
  };
  for (const auto& pair : kRoman) table[pair[0]] = pair[1];
  return table;
}

inline constexpr std::array<UInt8, 256> kQXFoldTable = MakeQXFoldTable();
