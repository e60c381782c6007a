// The device registry as the suite calls it: entries in the service plane
// with classes, properties, one parent and ordered children; 32-bit handles
// with reference counts; matching, child and recursive iterators.
//
// Three providers fill it, at first use and whenever the disk table changed
// (or on IORegistryRefresh): a fixture description (tests), the attached
// disk images, and the Linux block devices of /sys/block under the
// platform root.
#pragma once

#include <string>

#include "platform/disks/IOKitTypes.h"
#include "platform/text/CFDictionary.h"
#include "platform/text/CFProperty.h"

// One definition for the whole platform, in platform/system (PowerManagement):
// a program linking both layers must not get two. The registry calls here
// take any port.
kern_return_t IOMasterPort(mach_port_t bootstrapPort, mach_port_t* masterPort);

// A matching dictionary for a class; consumed by IOServiceGetMatchingServices.
CFMutableDictionaryRef IOServiceMatching(const char* className);
kern_return_t IOServiceGetMatchingServices(mach_port_t masterPort, CFDictionaryRef matching,
                                           io_iterator_t* existing);

// The next entry (retained for the caller), 0 at the end.
io_object_t IOIteratorNext(io_iterator_t iterator);
void IOIteratorReset(io_iterator_t iterator);
Boolean IOIteratorIsValid(io_iterator_t iterator);

kern_return_t IOObjectRetain(io_object_t object);
kern_return_t IOObjectRelease(io_object_t object);
Boolean IOObjectConformsTo(io_object_t object, const char* className);
kern_return_t IOObjectGetClass(io_object_t object, io_name_t className);

io_registry_entry_t IORegistryGetRootEntry(mach_port_t masterPort);
kern_return_t IORegistryEntryGetParentEntry(io_registry_entry_t entry, const char* plane,
                                            io_registry_entry_t* parent);
kern_return_t IORegistryEntryGetChildIterator(io_registry_entry_t entry, const char* plane,
                                              io_iterator_t* iterator);
// Every entry of the plane below the root (recursive), in depth-first order.
kern_return_t IORegistryCreateIterator(mach_port_t masterPort, const char* plane, IOOptionBits options,
                                       io_iterator_t* iterator);
// A new CF object of the property (released by the caller), null when absent.
CFTypeRef IORegistryEntryCreateCFProperty(io_registry_entry_t entry, CFStringRef key, CFAllocatorRef allocator,
                                          IOOptionBits options);

// Platform extras.

// References that callers hold (entries beyond the registry's own, and
// iterators): tests check that it returns to where it was.
long IOKitLiveObjectCount();
// Rebuilds the registry from its providers now.
void IORegistryRefresh();
// The fixture description shown in the registry (empty: none). See
// FixtureDeviceProvider.h for the format.
void IORegistrySetFixture(const std::string& text);
// Whether the Linux block devices are looked at (default yes).
void IORegistryUseSysfs(bool use);
