// A use count: users add and remove themselves, and the object deletes
// itself (NoMoreUsers) when the last one leaves.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

class LSharable {
 public:
  LSharable() = default;
  LSharable(const LSharable&) : fUseCount(0) {}
  LSharable& operator=(const LSharable&) { return *this; }
  virtual ~LSharable() = default;

  virtual void AddUser(void* user);
  virtual void RemoveUser(void* user);
  virtual SInt32 GetUseCount() const { return fUseCount; }

 protected:
  virtual void NoMoreUsers();  // deletes the object

 private:
  SInt32 fUseCount = 0;
};

// Holds one use of a sharable for its lifetime.
template <class T>
class TSharablePtr {
 public:
  TSharablePtr() = default;
  explicit TSharablePtr(T* object) { Reset(object); }
  TSharablePtr(const TSharablePtr& other) { Reset(other.fObject); }
  TSharablePtr& operator=(const TSharablePtr& other) {
    Reset(other.fObject);
    return *this;
  }
  ~TSharablePtr() { Reset(nullptr); }

  void Reset(T* object) {
    if (object == fObject) return;
    T* old = fObject;
    fObject = object;
    if (fObject) fObject->AddUser(this);
    if (old) old->RemoveUser(this);
  }
  T* Get() const { return fObject; }
  T* operator->() const { return fObject; }
  explicit operator bool() const { return fObject != nullptr; }

 private:
  T* fObject = nullptr;
};
