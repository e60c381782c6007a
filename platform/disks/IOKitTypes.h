// The registry's handle, return-code and option types and constants, apart
// from the calls (IOKitLib.h), so that the registry's model below those
// calls needs only these.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

typedef UInt32 mach_port_t;
typedef SInt32 kern_return_t;
typedef UInt32 io_object_t;
typedef io_object_t io_registry_entry_t;
typedef io_object_t io_service_t;
typedef io_object_t io_iterator_t;
typedef UInt32 IOOptionBits;
typedef char io_name_t[128];

constexpr mach_port_t MACH_PORT_NULL = 0;
constexpr mach_port_t kIOMasterPortDefault = 0;
constexpr kern_return_t kIOReturnSuccess = 0;
constexpr kern_return_t kIOReturnBadArgument = kern_return_t(0xE00002C2);
constexpr kern_return_t kIOReturnNotFound = kern_return_t(0xE00002F0);
constexpr kern_return_t kIOReturnNoDevice = kern_return_t(0xE00002C0);
constexpr IOOptionBits kIORegistryIterateRecursively = 1;
constexpr IOOptionBits kIORegistryIterateParents = 2;
constexpr const char* kIOServicePlane = "IOService";
