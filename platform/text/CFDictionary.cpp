/*
 * Keeps entries in insertion order in a vector, with a multimap from key hash to position, so that
 * a lookup compares only keys of equal hash. Put and CFDictionaryRemoveValue must change both
 * together, or a position would name the wrong entry. The call-backs copied at creation decide
 * hashing, equality and ownership; null ones mean pointer hash, pointer identity and no retaining.
 * Creation fills even an immutable dictionary through Put, while the mutating calls test isMutable
 * first.
 */
#include "platform/text/CFDictionary.h"

#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/text/CFProperty.h"

namespace {
const void* RetainObject(CFAllocatorRef, const void* value) { return CFRetain(value); }
void ReleaseObject(CFAllocatorRef, const void* value) { CFRelease(value); }
}  // namespace

const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks = {0,       RetainObject, ReleaseObject,
                                                                nullptr, CFEqual,      CFHash};
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks = {0, RetainObject, ReleaseObject, nullptr,
                                                                    CFEqual};

struct __CFDictionary : __CFType {
  CFTypeID TypeID() const override { return kCFDictionaryTypeID; }
  ~__CFDictionary() override {
    for (auto& [k, v] : entries) {
      if (keyCallBacks.release) keyCallBacks.release(nullptr, k);
      if (valueCallBacks.release) valueCallBacks.release(nullptr, v);
    }
  }
  CFDictionaryKeyCallBacks keyCallBacks = {};
  CFDictionaryValueCallBacks valueCallBacks = {};
  std::vector<std::pair<const void*, const void*>> entries;
  std::unordered_multimap<CFHashCode, size_t> index;  // key hash to entry
  CFIndex capacity = 0;
  bool isMutable = false;

  // Equal keys must hash alike to be found: with an equal call-back but no hash, equal objects at
  // different addresses count as different keys.
  CFHashCode Hash(const void* key) const {
    return keyCallBacks.hash ? keyCallBacks.hash(key) : CFHashCode(reinterpret_cast<uintptr_t>(key));
  }
  bool Same(const void* a, const void* b) const {
    return a == b || (keyCallBacks.equal && keyCallBacks.equal(a, b));
  }
  // The result points into entries, so it holds only until the next insertion or removal.
  const std::pair<const void*, const void*>* Find(const void* key) const {
    auto [from, to] = index.equal_range(Hash(key));
    for (auto it = from; it != to; ++it)
      if (Same(entries[it->second].first, key)) return &entries[it->second];
    return nullptr;
  }
  // May throw bad_alloc before anything changed.
  void Put(const void* key, const void* value, bool replace) {
    if (auto* found = const_cast<std::pair<const void*, const void*>*>(Find(key))) {
      if (!replace) return;
      // New before old: setting the same object again with one reference goes 1, 2, 1, where the
      // other order would delete it at 0. The stored key stays; the equal one passed in is not
      // retained.
      if (valueCallBacks.retain) valueCallBacks.retain(nullptr, value);
      if (valueCallBacks.release) valueCallBacks.release(nullptr, found->second);
      found->second = value;
      return;
    }
    // Tested after the lookup, so a full dictionary still replaces values: at capacity 2 with two
    // entries, only a new key is ignored.
    if (capacity > 0 && CFIndex(entries.size()) >= capacity) return;
    // Makes room first, so that emplace_back cannot fail and leave an index position without an
    // entry.
    entries.reserve(entries.size() + 1);
    // The size before the append is the new entry's position: 2 for the third entry.
    index.emplace(Hash(key), entries.size());
    entries.emplace_back(key, value);
    if (keyCallBacks.retain) keyCallBacks.retain(nullptr, key);
    if (valueCallBacks.retain) valueCallBacks.retain(nullptr, value);
  }
};

namespace {
__CFDictionary* NewDictionary(const CFDictionaryKeyCallBacks* keyCallBacks,
                              const CFDictionaryValueCallBacks* valueCallBacks, CFIndex capacity, bool isMutable) {
  auto* d = new (std::nothrow) __CFDictionary;
  if (d == nullptr) return nullptr;
  if (keyCallBacks) d->keyCallBacks = *keyCallBacks;
  if (valueCallBacks) d->valueCallBacks = *valueCallBacks;
  d->capacity = capacity;
  d->isMutable = isMutable;
  CFNoteObjectCreated();
  return d;
}
}  // namespace

CFTypeID CFDictionaryGetTypeID() { return kCFDictionaryTypeID; }

CFDictionaryRef CFDictionaryCreate(CFAllocatorRef, const void** keys, const void** values, CFIndex numValues,
                                   const CFDictionaryKeyCallBacks* keyCallBacks,
                                   const CFDictionaryValueCallBacks* valueCallBacks) {
  if (numValues < 0 || (numValues > 0 && (keys == nullptr || values == nullptr))) return nullptr;
  __CFDictionary* d = NewDictionary(keyCallBacks, valueCallBacks, 0, false);
  if (d == nullptr) return nullptr;
  try {
    // For a repeated key the last value wins: keys a, a with values 1, 2 give one entry, a with 2.
    for (CFIndex i = 0; i < numValues; ++i) d->Put(keys[i], values[i], true);
  } catch (const std::bad_alloc&) {
    CFRelease(d);
    return nullptr;
  }
  return d;
}

CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex capacity,
                                                 const CFDictionaryKeyCallBacks* keyCallBacks,
                                                 const CFDictionaryValueCallBacks* valueCallBacks) {
  if (capacity < 0) return nullptr;
  return NewDictionary(keyCallBacks, valueCallBacks, capacity, true);
}

CFIndex CFDictionaryGetCount(CFDictionaryRef dictionary) {
  return dictionary ? CFIndex(dictionary->entries.size()) : 0;
}

const void* CFDictionaryGetValue(CFDictionaryRef dictionary, const void* key) {
  // Stays null for an absent key, so a stored null looks the same; CFDictionaryGetValueIfPresent
  // tells them apart.
  const void* value = nullptr;
  CFDictionaryGetValueIfPresent(dictionary, key, &value);
  return value;
}

Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef dictionary, const void* key, const void** value) {
  if (dictionary == nullptr) return false;
  auto* found = dictionary->Find(key);
  if (found == nullptr) return false;
  if (value) *value = found->second;
  return true;
}

Boolean CFDictionaryContainsKey(CFDictionaryRef dictionary, const void* key) {
  return dictionary != nullptr && dictionary->Find(key) != nullptr;
}

void CFDictionarySetValue(CFMutableDictionaryRef dictionary, const void* key, const void* value) {
  if (dictionary == nullptr || !dictionary->isMutable) return;
  try {
    dictionary->Put(key, value, true);
  } catch (const std::bad_alloc&) {
  }
}

void CFDictionaryAddValue(CFMutableDictionaryRef dictionary, const void* key, const void* value) {
  if (dictionary == nullptr || !dictionary->isMutable) return;
  try {
    dictionary->Put(key, value, false);
  } catch (const std::bad_alloc&) {
  }
}

void CFDictionaryRemoveValue(CFMutableDictionaryRef dictionary, const void* key) {
  if (dictionary == nullptr || !dictionary->isMutable) return;
  auto* found = dictionary->Find(key);
  if (found == nullptr) return;
  // Worked out before the erase, after which found no longer names this entry.
  const size_t at = size_t(found - dictionary->entries.data());
  // Copies the pair, since the erase overwrites its slot and the releases below still need both
  // pointers.
  const auto [oldKey, oldValue] = *found;
  dictionary->entries.erase(dictionary->entries.begin() + std::ptrdiff_t(at));
  // Entries after it moved down by one: the index is made again.
  dictionary->index.clear();
  // Removing entry 1 of three moves entry 2 to 1, which its old position would miss.
  for (size_t i = 0; i < dictionary->entries.size(); ++i)
    dictionary->index.emplace(dictionary->Hash(dictionary->entries[i].first), i);
  // Last, because a release may delete the object: by now neither entries nor index refers to it.
  if (dictionary->keyCallBacks.release) dictionary->keyCallBacks.release(nullptr, oldKey);
  if (dictionary->valueCallBacks.release) dictionary->valueCallBacks.release(nullptr, oldValue);
}

// keys[i] belongs to values[i]. Each array given needs room for CFDictionaryGetCount pointers,
// which are not retained for the caller.
void CFDictionaryGetKeysAndValues(CFDictionaryRef dictionary, const void** keys, const void** values) {
  if (dictionary == nullptr) return;
  for (size_t i = 0; i < dictionary->entries.size(); ++i) {
    if (keys) keys[i] = dictionary->entries[i].first;
    if (values) values[i] = dictionary->entries[i].second;
  }
}
