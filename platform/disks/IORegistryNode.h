// What a device provider describes: one registry entry with its classes,
// properties and children. The key names the entry among its siblings and
// stays the same while the device is present, so an entry keeps its handle
// across refreshes of the registry.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

using IOPropertyValue = std::variant<std::string, int64_t, bool, std::vector<uint8_t>>;

struct IORegistryNode {
  std::string key;
  std::vector<std::string> classes;  // the class first, then its superclasses
  std::map<std::string, IOPropertyValue> properties;
  std::vector<IORegistryNode> children;

  IORegistryNode() = default;
  IORegistryNode(std::string k, std::vector<std::string> c) : key(std::move(k)), classes(std::move(c)) {}
  IORegistryNode& Set(const std::string& name, IOPropertyValue value) {
    properties[name] = std::move(value);
    return *this;
  }
  IORegistryNode& Add(IORegistryNode child) {
    children.push_back(std::move(child));
    return children.back();
  }
};

// The class chains of the registry classes the suite looks for.
std::vector<std::string> IOClassChain(const std::string& className);
