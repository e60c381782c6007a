// XML property lists (the format of a bundle's Contents/Info.plist): one
// reader for every caller, strict and bounded, since the files come from
// disks and folders we do not control.
//
// Values: dict, array, string, key, integer (decimal or 0x hex, 64-bit),
// real, true, false and data (base64). The XML declaration, a DOCTYPE,
// comments, CDATA sections and the five named entities and character
// references are understood. Anything else (dates too) makes the whole list
// unreadable: a half-read list is never handed out.
#pragma once

#include <cstddef>
#include <string>

#include "platform/text/CFBase.h"
#include "platform/text/CFProperty.h"

typedef CFTypeRef CFPropertyListRef;

// Limits past which a list is refused.
constexpr size_t kPropertyListMaxBytes = 1 << 20;
constexpr int kPropertyListMaxDepth = 32;     // nested dicts and arrays
constexpr size_t kPropertyListMaxItems = 65536;  // values of every kind

enum : CFOptionFlags {
  kCFPropertyListImmutable = 0,
  kCFPropertyListMutableContainers = 1,
  kCFPropertyListMutableContainersAndLeaves = 2,
};

// The list's top value (owned by the caller), or null with the reason in
// `error` (when not null). Containers are mutable with
// kCFPropertyListMutableContainers or ...AndLeaves.
CFPropertyListRef ReadXMLPropertyList(const void* bytes, size_t length, CFOptionFlags mutability,
                                      std::string* error);

// The XML text of a list made of the values the reader knows (dictionary
// keys are strings, written in sorted order); false for anything else, and
// for a list past the reader's limits, which could not be read back.
bool WriteXMLPropertyList(CFPropertyListRef list, std::string* out);

// The same through CFData; the reason, if asked for, as a new CFString.
CFPropertyListRef CFPropertyListCreateFromXMLData(CFAllocatorRef allocator, CFDataRef xmlData,
                                                  CFOptionFlags mutabilityOption, CFStringRef* errorString);
