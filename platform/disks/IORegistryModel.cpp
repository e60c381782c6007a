#include "platform/disks/IORegistryModel.h"

#include <algorithm>
#include <set>

#include "platform/disks/DiskImageDeviceProvider.h"
#include "platform/disks/DiskTable.h"
#include "platform/disks/FixtureDeviceProvider.h"
#include "platform/disks/SysfsDeviceProvider.h"

IORegistryModel& IORegistryModel::Shared() {
  static IORegistryModel* model = new IORegistryModel;  // never destroyed: handles may be released at exit
  return *model;
}

IORegistryModel::IORegistryModel() {
  fRoot = NewHandle();
  auto root = std::make_unique<Object>();
  root->attached = true;
  root->key = "root";
  root->classes = {"IORegistryEntry"};
  root->properties["IOClass"] = std::string("IORegistryEntry");
  fObjects[fRoot] = std::move(root);
}

io_object_t IORegistryModel::NewHandle() {
  for (;;) {
    io_object_t h = fNextHandle++;
    if (h != 0 && h != io_object_t(-1) && fObjects.count(h) == 0) return h;
  }
}

IORegistryModel::Object* IORegistryModel::Find(io_object_t handle) {
  auto it = fObjects.find(handle);
  return it == fObjects.end() ? nullptr : it->second.get();
}

std::string IORegistryModel::SourceStamp() {
  std::string stamp = std::to_string(fFixture.size()) + ":" + std::to_string(std::hash<std::string>()(fFixture));
  return stamp + (fUseSysfs ? ":s" : ":-");
}

void IORegistryModel::EnsureCurrent() {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  const bool tableChanged = fTableWatch.Changed();
  if (!fBuilt || tableChanged || SourceStamp() != fStamp) Refresh();
}

void IORegistryModel::Refresh() {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  (void)fTableWatch.Changed();  // before the providers read the table
  std::vector<IORegistryNode> wanted;
  std::set<int> claimed;  // disks a provider already shows
  if (!fFixture.empty()) {
    for (IORegistryNode& n : FixtureDeviceProvider::Describe(fFixture, &claimed)) wanted.push_back(std::move(n));
  }
  if (fUseSysfs) {
    for (IORegistryNode& n : SysfsDeviceProvider::Describe(&claimed)) wanted.push_back(std::move(n));
  }
  for (IORegistryNode& n : DiskImageDeviceProvider::Describe(claimed)) wanted.push_back(std::move(n));
  Reconcile(fRoot, wanted);
  fBuilt = true;
  fStamp = SourceStamp();
}

void IORegistryModel::SetFixture(const std::string& text) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  fFixture = text;
  fBuilt = false;
}

void IORegistryModel::UseSysfs(bool use) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  fUseSysfs = use;
  fBuilt = false;
}

void IORegistryModel::Reconcile(io_object_t parentHandle, const std::vector<IORegistryNode>& wanted) {
  Object* parent = Find(parentHandle);
  std::map<std::string, io_object_t> existing;
  for (io_object_t c : parent->children) existing[Find(c)->key] = c;
  std::vector<io_object_t> kept;
  for (const IORegistryNode& node : wanted) {
    io_object_t handle;
    auto it = existing.find(node.key);
    if (it != existing.end() && std::find(kept.begin(), kept.end(), it->second) == kept.end()) {
      handle = it->second;
    } else {
      handle = NewHandle();
      auto o = std::make_unique<Object>();
      o->attached = true;  // its one reference is the registry's
      o->key = node.key;
      o->parent = parentHandle;
      fObjects[handle] = std::move(o);
    }
    Object* o = Find(handle);
    o->classes = node.classes;
    o->properties = node.properties;
    if (!node.classes.empty() && o->properties.count("IOClass") == 0)
      o->properties["IOClass"] = node.classes.front();
    kept.push_back(handle);
    Reconcile(handle, node.children);
  }
  for (io_object_t c : Find(parentHandle)->children)
    if (std::find(kept.begin(), kept.end(), c) == kept.end()) Detach(c);
  Find(parentHandle)->children = kept;
}

void IORegistryModel::Detach(io_object_t handle) {
  Object* o = Find(handle);
  if (o == nullptr || !o->attached) return;
  std::vector<io_object_t> children = o->children;
  for (io_object_t c : children) Detach(c);
  o->attached = false;
  o->children.clear();
  o->classes.clear();
  o->properties.clear();
  o->parent = 0;
  Release(handle);  // the registry's reference
}

io_registry_entry_t IORegistryModel::Root() { return fRoot; }

bool IORegistryModel::IsEntry(io_object_t handle) {
  Object* o = Find(handle);
  return o != nullptr && !o->isIterator;
}

bool IORegistryModel::IsIterator(io_object_t handle) {
  Object* o = Find(handle);
  return o != nullptr && o->isIterator;
}

bool IORegistryModel::Retain(io_object_t handle) {
  Object* o = Find(handle);
  if (o == nullptr || handle == fRoot) return o != nullptr;
  ++o->refs;
  return true;
}

bool IORegistryModel::Release(io_object_t handle) {
  Object* o = Find(handle);
  if (o == nullptr) return false;
  if (handle == fRoot) return true;
  if (--o->refs > 0) return true;
  std::vector<io_object_t> items = o->isIterator ? o->items : std::vector<io_object_t>();
  fObjects.erase(handle);
  for (io_object_t i : items) Release(i);
  return true;
}

long IORegistryModel::LiveCount() {
  long count = 0;
  for (auto& [handle, o] : fObjects) {
    if (handle == fRoot) continue;
    count += o->refs - (o->attached ? 1 : 0);
  }
  return count;
}

const std::vector<std::string>* IORegistryModel::Classes(io_object_t entry) {
  Object* o = Find(entry);
  return o && !o->isIterator ? &o->classes : nullptr;
}

const IOPropertyValue* IORegistryModel::Property(io_object_t entry, const std::string& name) {
  Object* o = Find(entry);
  if (o == nullptr || o->isIterator) return nullptr;
  auto it = o->properties.find(name);
  return it == o->properties.end() ? nullptr : &it->second;
}

io_registry_entry_t IORegistryModel::Parent(io_object_t entry) {
  Object* o = Find(entry);
  return o && !o->isIterator ? o->parent : 0;
}

std::vector<io_registry_entry_t> IORegistryModel::Children(io_object_t entry) {
  Object* o = Find(entry);
  return o && !o->isIterator ? o->children : std::vector<io_registry_entry_t>();
}

std::vector<io_registry_entry_t> IORegistryModel::AllEntries() {
  std::vector<io_registry_entry_t> out;
  std::vector<io_object_t> stack(Find(fRoot)->children.rbegin(), Find(fRoot)->children.rend());
  while (!stack.empty()) {
    io_object_t h = stack.back();
    stack.pop_back();
    out.push_back(h);
    const std::vector<io_object_t>& c = Find(h)->children;
    stack.insert(stack.end(), c.rbegin(), c.rend());
  }
  return out;
}

io_iterator_t IORegistryModel::NewIterator(const std::vector<io_registry_entry_t>& entries) {
  io_iterator_t handle = NewHandle();
  auto o = std::make_unique<Object>();
  o->isIterator = true;
  o->items = entries;
  for (io_object_t e : entries) Retain(e);
  fObjects[handle] = std::move(o);
  return handle;
}

io_object_t IORegistryModel::Next(io_iterator_t iterator) {
  Object* o = Find(iterator);
  if (o == nullptr || !o->isIterator) return 0;
  while (o->position < o->items.size()) {
    io_object_t e = o->items[o->position++];
    if (Find(e) != nullptr) {
      Retain(e);
      return e;
    }
  }
  return 0;
}

void IORegistryModel::Reset(io_iterator_t iterator) {
  Object* o = Find(iterator);
  if (o != nullptr && o->isIterator) o->position = 0;
}
