// Object specifiers and their resolution.

#include "platform/events/AEObjects.h"

#include <vector>

namespace {

struct AccessorEntry {
  DescType desiredClass;
  DescType containerType;
  OSLAccessorUPP accessor;
  SRefCon refcon;
  bool sys;
};

// Created on first use and never freed, so it outlives static destructors. Adding or removing an
// entry can invalidate pointers into it.
std::vector<AccessorEntry>& Accessors() {
  static auto* table = new std::vector<AccessorEntry>;
  return *table;
}

// Compares wildcards as ordinary values: '****' matches only an entry installed with '****'.
AccessorEntry* FindExactAccessor(DescType cls, DescType container, bool sys) {
  for (AccessorEntry& e : Accessors())
    if (e.desiredClass == cls && e.containerType == container && e.sys == sys) return &e;
  return nullptr;
}

// Tries all four key pairs among the application's entries before any system entry, and a wildcard
// container before a wildcard class. So an application's ('****', '****') entry beats a system
// entry that matches both types exactly.
const AccessorEntry* FindAccessor(DescType cls, DescType container) {
  for (bool sys : {false, true}) {
    const std::pair<DescType, DescType> keys[] = {
        {cls, container}, {cls, typeWildCard}, {typeWildCard, container}, {typeWildCard, typeWildCard}};
    for (const auto& k : keys)
      if (const AccessorEntry* e = FindExactAccessor(k.first, k.second, sys)) return e;
  }
  return nullptr;
}

// Specifiers nest; a chain deeper than this is refused rather than followed.
constexpr int kMaxSpecifierDepth = 64;

// Works from the innermost container outwards. For word 2 of document 1, the outer call recurses
// on the document, whose null container gives a null token; the document's accessor turns that
// into a document token, which the word's accessor then receives as its container. *token is null
// whenever an error is returned.
OSErr Resolve(const AEDesc* spec, int depth, AEDesc* token) {
  AEInitializeDesc(token);
  if (spec->descriptorType == typeNull) return noErr;  // the application
  // The outermost specifier has depth 0, so 65 nested ones pass and a 66th is refused. The null
  // descriptor ending a chain returns above and does not count.
  if (depth > kMaxSpecifierDepth) return errAENotAnObjSpec;
  if (spec->descriptorType != typeObjectSpecifier || !AEIsRecordDesc(spec)) return errAENotAnObjSpec;
  DescType want = 0, form = 0;
  if (AEGetKeyPtr(spec, keyAEDesiredClass, typeType, nullptr, &want, 4, nullptr) != noErr ||
      AEGetKeyPtr(spec, keyAEKeyForm, typeEnumerated, nullptr, &form, 4, nullptr) != noErr)
    return errAENotAnObjSpec;
  AEDesc from, seld, container;
  AEInitializeDesc(&container);
  if (AEGetKeyDesc(spec, keyAEContainer, typeWildCard, &from) != noErr) return errAENotAnObjSpec;
  if (AEGetKeyDesc(spec, keyAEKeyData, typeWildCard, &seld) != noErr) {
    AEDisposeDesc(&from);
    return errAENotAnObjSpec;
  }
  // The class the container was asked for, which may differ from the type of the token it resolves
  // to. It stays typeNull when the container is the application.
  DescType containerClass = typeNull;
  if (from.descriptorType == typeObjectSpecifier)
    AEGetKeyPtr(&from, keyAEDesiredClass, typeType, nullptr, &containerClass, 4, nullptr);
  OSErr err = Resolve(&from, depth + 1, &container);
  if (err == noErr) {
    const AccessorEntry* e = FindAccessor(want, container.descriptorType);
    if (e == nullptr) {
      err = errAEAccessorNotFound;
    } else {
      // Copied out before the call, because an accessor may itself install or remove accessors and
      // so move the entry e points to.
      OSLAccessorUPP accessor = e->accessor;
      SRefCon refcon = e->refcon;
      err = accessor(want, &container, containerClass, form, &seld, token, refcon);
      if (err != noErr) AEDisposeDesc(token);
    }
  }
  // The container's token ends here, so the token an accessor returns must not depend on that
  // descriptor staying alive.
  AEDisposeDesc(&container);
  AEDisposeDesc(&from);
  AEDisposeDesc(&seld);
  return err;
}

}  // namespace

OSErr AEObjectInit() { return noErr; }

OSErr AEInstallObjectAccessor(DescType desiredClass, DescType containerType, OSLAccessorUPP theAccessor,
                              SRefCon accessorRefcon, Boolean isSysHandler) {
  if (theAccessor == nullptr) return paramErr;
  // Installing again for the same class, container and sys flag replaces the entry in place, which
  // keeps at most one entry per combination.
  if (AccessorEntry* e = FindExactAccessor(desiredClass, containerType, isSysHandler)) {
    e->accessor = theAccessor;
    e->refcon = accessorRefcon;
    return noErr;
  }
  Accessors().push_back(AccessorEntry{desiredClass, containerType, theAccessor, accessorRefcon, bool(isSysHandler)});
  return noErr;
}

OSErr AERemoveObjectAccessor(DescType desiredClass, DescType containerType, OSLAccessorUPP theAccessor,
                             Boolean isSysHandler) {
  auto& table = Accessors();
  for (auto it = table.begin(); it != table.end(); ++it) {
    if (it->desiredClass == desiredClass && it->containerType == containerType && it->sys == bool(isSysHandler)) {
      // A null theAccessor removes whatever is installed for the key; any other must be the
      // installed one, or the entry stays.
      if (theAccessor != nullptr && it->accessor != theAccessor) return errAEAccessorNotFound;
      table.erase(it);
      return noErr;
    }
  }
  return errAEAccessorNotFound;
}

OSErr AEGetObjectAccessor(DescType desiredClass, DescType containerType, OSLAccessorUPP* accessor,
                          SRefCon* accessorRefcon, Boolean isSysHandler) {
  // Unlike AEResolve, this does not fall back to wildcards: a class served only by a '****' entry
  // is reported as not found.
  const AccessorEntry* e = FindExactAccessor(desiredClass, containerType, isSysHandler);
  if (e == nullptr) return errAEAccessorNotFound;
  if (accessor) *accessor = e->accessor;
  if (accessorRefcon) *accessorRefcon = e->refcon;
  return noErr;
}

// The callback flags are ignored.
OSErr AEResolve(const AEDesc* objectSpecifier, SInt16, AEDesc* theToken) {
  if (objectSpecifier == nullptr || theToken == nullptr) return paramErr;
  return Resolve(objectSpecifier, 0, theToken);
}

OSErr AEDisposeToken(AEDesc* theToken) { return AEDisposeDesc(theToken); }

OSErr CreateObjSpecifier(DescType desiredClass, AEDesc* theContainer, DescType keyForm, AEDesc* keyData,
                         Boolean disposeInputs, AEDesc* objSpecifier) {
  if (objSpecifier == nullptr || theContainer == nullptr || keyData == nullptr) return paramErr;
  AEInitializeDesc(objSpecifier);
  AERecord rec;
  // Built as a plain record holding the four keys Resolve reads, then coerced to an object
  // specifier. Each step runs only if those before it succeeded, so err keeps the first failure.
  OSErr err = AECreateList(nullptr, 0, true, &rec);
  if (err == noErr) err = AEPutKeyPtr(&rec, keyAEDesiredClass, typeType, &desiredClass, 4);
  if (err == noErr) err = AEPutKeyDesc(&rec, keyAEContainer, theContainer);
  if (err == noErr) err = AEPutKeyPtr(&rec, keyAEKeyForm, typeEnumerated, &keyForm, 4);
  if (err == noErr) err = AEPutKeyDesc(&rec, keyAEKeyData, keyData);
  if (err == noErr) err = AECoerceDesc(&rec, typeObjectSpecifier, objSpecifier);
  // The record is only scaffolding, and is released whether or not the coercion worked.
  AEDisposeDesc(&rec);
  if (disposeInputs) {
    AEDisposeDesc(theContainer);
    AEDisposeDesc(keyData);
  }
  return err;
}
