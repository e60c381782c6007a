// The plug-in instance registry: a factory's instances announce themselves
// while they live, so that the bundle that holds the factory is known to be
// in use. The loader's CFBundle keeps a loaded executable for the process.
#pragma once

#include "platform/diskimage/CFUUID.h"

// COM-style results and the interface every plug-in object answers.
typedef SInt32 HRESULT;
typedef UInt32 ULONG;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_NOINTERFACE = HRESULT(0x80000004);

// 00000000-0000-0000-C000-000000000046
CFUUIDRef IUnknownUUID();

void CFPlugInAddInstanceForFactory(CFUUIDRef factoryID);
void CFPlugInRemoveInstanceForFactory(CFUUIDRef factoryID);
// Instances registered now under the factory, for the loader and tests.
long CFPlugInInstanceCountForFactory(CFUUIDRef factoryID);
