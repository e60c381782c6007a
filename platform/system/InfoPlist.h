// A bundle's information dictionary: Contents/Info.plist read through the one
// property list reader. A missing, unreadable, malformed, too deep or too
// large file, or one whose top value is not a dictionary, gives null.
#pragma once

#include <string>

#include "platform/text/CFDictionary.h"
#include "platform/text/CFString.h"

// The dictionary of the bundle folder at `bundlePath` (owned by the caller).
CFDictionaryRef CopyBundleInfoDictionary(const std::string& bundlePath);
// The same from a property list file.
CFDictionaryRef CopyInfoDictionaryFromFile(const std::string& plistPath);

// A string value of a dictionary as UTF-8; false when the key is absent or
// its value is not a string.
bool GetInfoString(CFDictionaryRef info, const char* key, std::string* value);
