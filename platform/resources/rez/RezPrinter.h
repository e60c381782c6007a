// Prints resources as rez source: each typed resource decoded by its reader
// and written in its type's syntax (layouts as an indented tree of objects
// and fields, icons and cursors as text art), everything else as hex data.
//
// What is printed compiles back to the same bytes: a resource whose decoded
// form would not (data the reader refuses, or a valid layout that rez
// writes otherwise, such as a colour icon whose bounds do not start at 0)
// is printed as `data` with hex items, its decoded form or the reader's
// reason in comments above it.
#pragma once

#include <string>
#include <vector>

#include "platform/resources/rez/RezResource.h"

// A listing (type, ID, size, attributes, name a line), then every resource.
// A 'MENU' takes its 'Mcmd' command list into its items when the list
// matches the items.
std::string PrintResources(const std::vector<RezResource>& resources);

// One resource in rez syntax (no listing).
std::string PrintResource(const RezResource& resource);
