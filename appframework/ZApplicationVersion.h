// The program's version, as text and as a packed numeric version ('vers'
// layout: major BCD, minor/fix nibbles, stage, revision), from the
// application's own 'vers' 1 resource, else the main bundle's information,
// else the defaults. Both answers are computed once per process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/toolbox/ToolboxTypes.h"

namespace appversion {

constexpr UInt32 kDefaultNumericVersion = 0x01008000;  // 1.0 final
constexpr const char* kUnknownVersionText = "<unknown>";
constexpr size_t kMaxBundleShortVersion = 31;  // bytes of the short version string read
constexpr size_t kMaxVersionText = 27;

// A bundle short version string ("2.1.3b4") packed; bundleVersion
// (CFBundleVersion) gives the revision of a final version without one. 0 when
// nothing could be parsed. Only the first 31 bytes of shortVersion are read.
UInt32 ParseShortVersion(std::string_view shortVersion, std::string_view bundleVersion);

// A 'vers' resource's numeric version and text: its short version string
// when there is one that fits in the data, else the numeric version
// formatted. False, with the defaults, for data too short to hold the
// numeric version.
bool ReadVersResource(const uint8_t* data, size_t size, UInt32* numeric, std::string* text);

// From the application's 'vers' 1, else the main bundle, else the
// defaults. Mac Roman; at most 27 characters from the bundle.
void GetShortVersionString(StringPtr text);
UInt32 GetNumericVersion();
// Forgets the cached answers, for a test that changes the bundle or 'vers'.
void ResetVersionCaches();

}  // namespace appversion
