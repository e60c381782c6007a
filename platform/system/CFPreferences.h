// Preference domains as the suite calls them: each application ID is one
// property list, "<ID>.plist" in the real user's Preferences folder under
// the platform root (".GlobalPreferences" is the domain every program
// shares). Values read come from the file, with this process's changes
// over them; changes reach the file when the domain is synchronised.
//
// A file that cannot be read as a list whose top is a dictionary counts as
// empty for reading, and is never overwritten: synchronising changes into
// it fails. An ID that is not a plain file name (empty, "." or "..", or
// holding "/") names no domain.
#pragma once

#include "platform/text/CFBase.h"
#include "platform/text/CFString.h"
#include "platform/text/PropertyList.h"

// The value of the key (owned by the caller), or null.
CFPropertyListRef CFPreferencesCopyAppValue(CFStringRef key, CFStringRef applicationID);
// The key's integer value; *keyExistsAndHasValidFormat (when not null) says
// whether the key holds a whole number that fits: anything else reads as 0.
CFIndex CFPreferencesGetAppIntegerValue(CFStringRef key, CFStringRef applicationID,
                                        Boolean* keyExistsAndHasValidFormat);
// Sets (a null value removes) the key in this process; the value is retained.
void CFPreferencesSetAppValue(CFStringRef key, CFPropertyListRef value, CFStringRef applicationID);
// Writes the process's changes into the domain's file (the file read again
// first, so that keys others wrote meanwhile stay) and reads it back.
// False when the changes could not be written; they are kept for a later try.
Boolean CFPreferencesAppSynchronize(CFStringRef applicationID);

// Platform extra: the domain's file (empty for an ID that names none), and
// forgetting every domain read so far with its unwritten changes (tests).
std::string PreferencesDomainPath(CFStringRef applicationID);
void ForgetPreferenceDomains();
