// The registry behind the IOKit calls: objects by 32-bit handle with
// reference counts. The registry itself holds one reference on every
// attached entry; an entry that leaves the registry while a caller still
// holds it stays valid but has no class, properties, parent or children.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/disks/DiskTableWatch.h"
#include "platform/disks/IOKitTypes.h"
#include "platform/disks/IORegistryNode.h"

class IORegistryModel {
 public:
  static IORegistryModel& Shared();

  std::recursive_mutex& Mutex() { return fMutex; }

  // Builds the registry when it was never built or its sources changed.
  void EnsureCurrent();
  void Refresh();
  void SetFixture(const std::string& text);
  void UseSysfs(bool use);

  io_registry_entry_t Root();
  bool IsEntry(io_object_t handle);
  bool IsIterator(io_object_t handle);
  bool Retain(io_object_t handle);
  bool Release(io_object_t handle);
  long LiveCount();

  const std::vector<std::string>* Classes(io_object_t entry);
  const IOPropertyValue* Property(io_object_t entry, const std::string& name);
  io_registry_entry_t Parent(io_object_t entry);
  std::vector<io_registry_entry_t> Children(io_object_t entry);
  // Every attached entry in depth-first order from the root (root excluded).
  std::vector<io_registry_entry_t> AllEntries();

  // An iterator over the entries (each retained by the iterator).
  io_iterator_t NewIterator(const std::vector<io_registry_entry_t>& entries);
  io_object_t Next(io_iterator_t iterator);
  void Reset(io_iterator_t iterator);

 private:
  struct Object {
    bool isIterator = false;
    long refs = 1;
    // Entries.
    bool attached = false;
    std::string key;
    std::vector<std::string> classes;
    std::map<std::string, IOPropertyValue> properties;
    io_object_t parent = 0;
    std::vector<io_object_t> children;
    // Iterators.
    std::vector<io_object_t> items;
    size_t position = 0;
  };

  IORegistryModel();
  io_object_t NewHandle();
  Object* Find(io_object_t handle);
  void Reconcile(io_object_t parent, const std::vector<IORegistryNode>& wanted);
  void Detach(io_object_t handle);
  std::string SourceStamp();

  std::recursive_mutex fMutex;
  std::map<io_object_t, std::unique_ptr<Object>> fObjects;
  io_object_t fNextHandle = 0x100;
  io_object_t fRoot = 0;
  bool fBuilt = false;
  std::string fStamp;  // of the fixture and the sysfs switch
  DiskTableWatch fTableWatch;
  std::string fFixture;
  bool fUseSysfs = true;
};
