// Object support: object specifiers, accessors and AEResolve.
//
// A specifier is an 'obj ' record: 'want' (the class sought), 'from' (its
// container: another specifier, or a null descriptor for the application),
// 'form' (how it is picked: 'name', 'indx' with negative positions counted
// from the end, 'ID  ', 'prop') and 'seld' (the key). AEResolve resolves the
// container first, then calls the accessor installed for the class sought
// and the container's token type ('****' standing for any) to get a token,
// an application's own descriptor for the object. Accessors answer
// errAENoSuchObject (-1728) when nothing matches.
#pragma once

#include "platform/events/AppleEvents.h"

typedef OSErr (*OSLAccessorProcPtr)(DescType desiredClass, const AEDesc* container, DescType containerClass,
                                    DescType form, const AEDesc* selectionData, AEDesc* value,
                                    SRefCon accessorRefcon);
typedef OSLAccessorProcPtr OSLAccessorUPP;
inline OSLAccessorUPP NewOSLAccessorUPP(OSLAccessorProcPtr p) { return p; }
inline void DisposeOSLAccessorUPP(OSLAccessorUPP) {}

enum : SInt16 { kAEIDoMinimum = 0x0000 };

OSErr AEObjectInit();
OSErr AEInstallObjectAccessor(DescType desiredClass, DescType containerType, OSLAccessorUPP theAccessor,
                              SRefCon accessorRefcon, Boolean isSysHandler);
OSErr AERemoveObjectAccessor(DescType desiredClass, DescType containerType, OSLAccessorUPP theAccessor,
                             Boolean isSysHandler);
OSErr AEGetObjectAccessor(DescType desiredClass, DescType containerType, OSLAccessorUPP* accessor,
                          SRefCon* accessorRefcon, Boolean isSysHandler);

// Resolves a specifier to a token (a null specifier gives the application's
// null token). errAENotAnObjSpec when it is no specifier, errAEAccessorNotFound
// when no accessor fits, else the accessor's error.
OSErr AEResolve(const AEDesc* objectSpecifier, SInt16 callbackFlags, AEDesc* theToken);
OSErr AEDisposeToken(AEDesc* theToken);

// Builds a specifier; with disposeInputs the container and key data are
// disposed of (also on failure).
OSErr CreateObjSpecifier(DescType desiredClass, AEDesc* theContainer, DescType keyForm, AEDesc* keyData,
                         Boolean disposeInputs, AEDesc* objSpecifier);
