// Base of every reference-counted object of the library, and its holder.
//
// The count starts at 1 (also for a copy) and is changed without atomics:
// each object is used by one thread at a time. The release that finds the
// count at 1 destroys the object.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

class ZSharedObject {
 public:
  ZSharedObject() : fRefCount(1) {}
  ZSharedObject(const ZSharedObject&) : fRefCount(1) {}
  ZSharedObject& operator=(const ZSharedObject&) { return *this; }
  virtual ~ZSharedObject() {}

  void Retain() { ++fRefCount; }
  void Release() {
    if (fRefCount == 1)
      delete this;
    else
      --fRefCount;
  }
  SInt32 GetRefCount() const { return fRefCount; }

 private:
  SInt32 fRefCount;
};

// Scoped holder of one reference.
class ZSharedObjectRef {
 public:
  explicit ZSharedObjectRef(ZSharedObject* object = nullptr, bool retain = true) : fObject(object) {
    if (retain && fObject) fObject->Retain();
  }
  ~ZSharedObjectRef() {
    if (fObject) fObject->Release();
  }
  ZSharedObjectRef(const ZSharedObjectRef&) = delete;
  ZSharedObjectRef& operator=(const ZSharedObjectRef&) = delete;

  // Holds the new object: retain before release, so assigning the held
  // object (or one it keeps alive) is safe.
  void Assign(ZSharedObject* object) {
    if (object == fObject) return;
    ZSharedObject* old = fObject;
    fObject = object;
    if (fObject) fObject->Retain();
    if (old) old->Release();
  }
  // Hands the reference to the caller and empties the holder.
  ZSharedObject* Take() {
    ZSharedObject* o = fObject;
    fObject = nullptr;
    return o;
  }
  // Releases the held object and empties the holder.
  void Clear() {
    ZSharedObject* o = fObject;
    fObject = nullptr;
    if (o) o->Release();
  }
  ZSharedObject* Get() const { return fObject; }
  operator ZSharedObject*() const { return fObject; }

 private:
  ZSharedObject* fObject;
};

// Typed holder used by the library's own holders (ZIORef and friends).
template <class T>
class TSharedRef {
 public:
  explicit TSharedRef(T* object = nullptr, bool retain = true) : fObject(object) {
    if (retain && fObject) fObject->Retain();
  }
  ~TSharedRef() {
    if (fObject) fObject->Release();
  }
  TSharedRef(const TSharedRef&) = delete;
  TSharedRef& operator=(const TSharedRef&) = delete;

  void Assign(T* object) {
    if (object == fObject) return;
    T* old = fObject;
    fObject = object;
    if (fObject) fObject->Retain();
    if (old) old->Release();
  }
  T* Take() {
    T* o = fObject;
    fObject = nullptr;
    return o;
  }
  void Clear() {
    T* o = fObject;
    fObject = nullptr;
    if (o) o->Release();
  }
  T* Get() const { return fObject; }
  T* operator->() const { return fObject; }
  operator T*() const { return fObject; }

 private:
  T* fObject;
};
