#include "platform/disks/SysfsDeviceProvider.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "platform/disks/DiskImageDeviceProvider.h"
#include "platform/disks/DiskMediaDescription.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/disks/DiskTable.h"
#include "platform/toolbox/PlatformRoot.h"

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::string text;
  std::getline(in, text);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

int64_t ReadNumber(const std::string& path, int64_t fallback) {
  std::string text = ReadText(path);
  if (text.empty()) return fallback;
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 0);
  return end && *end == 0 ? int64_t(v) : fallback;
}

std::string Readlink(const std::string& path) {
  char buf[PATH_MAX];
  ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  buf[n] = 0;
  return buf;
}

// The folder a device link leads to, and each of its ancestors in turn.
std::vector<std::string> DeviceAncestors(const std::string& blockDir) {
  std::vector<std::string> out;
  char real[PATH_MAX];
  if (::realpath((blockDir + "/device").c_str(), real) == nullptr) return out;
  std::string p = real;
  std::string root = PlatformRoot();
  while (p.size() > root.size() + 1) {
    out.push_back(p);
    p = p.substr(0, p.find_last_of('/'));
  }
  return out;
}

std::string FindUp(const std::vector<std::string>& ancestors, const std::string& file) {
  for (const std::string& a : ancestors)
    if (Exists(a + "/" + file)) return a;
  return std::string();
}

// "ata3" -> 3 from a path component.
int AtaPort(const std::string& link) {
  size_t pos = 0;
  while ((pos = link.find("/ata", pos)) != std::string::npos) {
    pos += 4;
    char* end = nullptr;
    long n = std::strtol(link.c_str() + pos, &end, 10);
    if (end != link.c_str() + pos && (*end == '/' || *end == 0)) return int(n);
  }
  return 0;
}

// The SCSI address H:C:T:L that ends the link, or false.
bool ScsiAddress(const std::string& link, int* host, int* target, int* lun) {
  std::string last = link.substr(link.find_last_of('/') + 1);
  int h, c, t, l;
  if (std::sscanf(last.c_str(), "%d:%d:%d:%d", &h, &c, &t, &l) != 4) return false;
  *host = h;
  *target = t;
  *lun = l;
  return true;
}

bool Writable(const std::string& blockDir) { return ReadNumber(blockDir + "/ro", 0) == 0; }

// The namespace disk of a device: entered (or found) by its device number.
bool NamespaceDisk(const std::string& name, uint64_t rdev, const std::string& blockDir, int unit, DiskRecord* out) {
  for (const DiskRecord& d : DiskNamespace::Disks())
    if (d.kind == DiskRecord::Kind::kBlock && d.rdev == rdev) {
      *out = d;
      return true;
    }
  int number = 0;
  uint64_t size = uint64_t(ReadNumber(blockDir + "/size", 0)) * 512;
  uint32_t blockSize = uint32_t(ReadNumber(blockDir + "/queue/logical_block_size", 512));
  bool removable = ReadNumber(blockDir + "/removable", 0) != 0;
  // Device nodes are looked for under the platform root too, so a test's
  // tree never reaches the host's disks.
  if (DiskNamespace::RegisterBlockDevice(PlatformPath("/dev/" + name), rdev, size, !Writable(blockDir), removable, blockSize,
                                         unit, &number) != 0)
    return false;
  for (const DiskRecord& d : DiskNamespace::Disks())
    if (d.number == number) {
      *out = d;
      return true;
    }
  return false;
}

// The medium of a device without a namespace entry: geometry only, and the
// content when the udev database knows the partition table.
IORegistryNode BareMedia(const std::string& blockDir, uint64_t rdev) {
  IORegistryNode whole("media", IOClassChain("IOMedia"));
  whole.Set("Size", ReadNumber(blockDir + "/size", 0) * 512)
      .Set("Preferred Block Size", ReadNumber(blockDir + "/queue/logical_block_size", 512))
      .Set("Ejectable", ReadNumber(blockDir + "/removable", 0) != 0)
      .Set("Writable", Writable(blockDir))
      .Set("Whole", true);
  std::ifstream udev(PlatformPath("/run/udev/data/b" + std::to_string(major(rdev)) + ":" +
                                  std::to_string(minor(rdev))));
  std::string line;
  while (std::getline(udev, line))
    if (line == "E:ID_PART_TABLE_TYPE=mac") whole.Set("Content", std::string("Apple_partition_scheme"));
  return whole;
}

IORegistryNode StorageChain(IORegistryNode media, const char* storageClass, const char* driverClass) {
  IORegistryNode storage("storage", IOClassChain(storageClass));
  IORegistryNode& driver = storage.Add(IORegistryNode("driver", IOClassChain(driverClass)));
  driver.Add(std::move(media));
  return storage;
}

}  // namespace

std::vector<IORegistryNode> SysfsDeviceProvider::Describe(std::set<int>* claimed) {
  std::vector<IORegistryNode> out;
  std::string sysBlock = PlatformPath("/sys/block");
  DIR* dir = ::opendir(sysBlock.c_str());
  if (dir == nullptr) return out;
  std::vector<std::string> names;
  while (struct dirent* e = ::readdir(dir))
    if (e->d_name[0] != '.') names.push_back(e->d_name);
  ::closedir(dir);
  std::sort(names.begin(), names.end());

  DiskTableData table;
  DiskTable::Read(&table);
  std::set<uint64_t> present;
  std::map<int, IORegistryNode> scsiHosts;  // one controller per host
  for (const std::string& name : names) {
    std::string blockDir = sysBlock + "/" + name;
    if (ReadNumber(blockDir + "/size", 0) == 0) continue;
    unsigned maj = 0, min = 0;
    if (std::sscanf(ReadText(blockDir + "/dev").c_str(), "%u:%u", &maj, &min) != 2) continue;
    uint64_t rdev = makedev(maj, min);
    present.insert(rdev);
    // Its medium was ejected: out of sight, as a drive without one.
    if (std::find(table.ejected.begin(), table.ejected.end(), rdev) != table.ejected.end()) continue;
    std::string link = Readlink(blockDir + "/device");
    bool isLoop = Exists(blockDir + "/loop/backing_file");
    std::string key = "sysfs:" + name;

    int host = 0, target = 0, lun = 0;
    bool hasAddress = ScsiAddress(link, &host, &target, &lun);
    bool isUSB = link.find("/usb") != std::string::npos;
    bool isFireWire = link.find("/firewire") != std::string::npos || link.find("/fw") != std::string::npos ||
                      link.find("sbp2") != std::string::npos;
    bool isATA = link.find("/ata") != std::string::npos;
    if (!isLoop && (link.empty() || !(isUSB || isFireWire || isATA || hasAddress))) continue;  // not shown

    int unit = 0;
    if (isLoop) unit = int(std::strtol(name.c_str() + std::min<size_t>(4, name.size()), nullptr, 10));
    DiskRecord disk;
    bool entered = NamespaceDisk(name, rdev, blockDir, unit, &disk);
    if (entered) claimed->insert(disk.number);
    IORegistryNode media = entered ? DiskMediaDescription::WholeMedia(disk) : BareMedia(blockDir, rdev);

    if (isLoop) {
      if (!entered) continue;
      out.push_back(DiskImageDeviceProvider::ImageDevice(disk, key));
      continue;
    }
    std::string devDir = blockDir + "/device";
    std::vector<std::string> ancestors = DeviceAncestors(blockDir);

    if (isUSB) {
      std::string usbDevice = FindUp(ancestors, "busnum");
      IORegistryNode bus(key, IOClassChain("IOUSBHubDevice"));
      bus.Set("USBBusNumber", ReadNumber(usbDevice + "/busnum", 0));
      IORegistryNode& device = bus.Add(IORegistryNode("device", IOClassChain("IOUSBDevice")));
      device.Set("USB Address", ReadNumber(usbDevice + "/devnum", 0))
          .Set("USB Vendor Name", ReadText(usbDevice + "/manufacturer"));
      IORegistryNode& mass = device.Add(IORegistryNode("mass", IOClassChain("IOUSBMassStorageClass")));
      IORegistryNode& nub = mass.Add(IORegistryNode("scsi", IOClassChain("IOSCSIPeripheralDeviceNub")));
      nub.Set("Vendor Identification", ReadText(devDir + "/vendor"))
          .Set("Product Identification", ReadText(devDir + "/model"))
          .Set("Product Revision Level", ReadText(devDir + "/rev"));
      nub.Add(StorageChain(std::move(media), "IOSCSIPeripheralDeviceType00", "IOBlockStorageDriver"));
      out.push_back(std::move(bus));
    } else if (isFireWire) {
      std::string fwDevice = FindUp(ancestors, "guid");
      uint64_t guid = uint64_t(ReadNumber(fwDevice + "/guid", 0));
      IORegistryNode device(key, IOClassChain("IOFireWireDevice"));
      device.Set("FireWire Node ID", int64_t(uint32_t(guid) ? uint32_t(guid) : 1))
          .Set("FireWire Vendor Name", ReadText(fwDevice + "/vendor_name"))
          .Set("FireWire Product Name", ReadText(fwDevice + "/model_name"));
      IORegistryNode& unitNode = device.Add(IORegistryNode("unit", IOClassChain("IOFireWireUnit")));
      unitNode.Set("FireWire Vendor Name", ReadText(fwDevice + "/vendor_name"))
          .Set("FireWire Product Name", ReadText(fwDevice + "/model_name"));
      IORegistryNode& lunNode = unitNode.Add(IORegistryNode("lun", IOClassChain("IOFireWireSBP2LUN")));
      lunNode.Set("Product Revision Level", ReadText(devDir + "/rev"));
      lunNode.Add(StorageChain(std::move(media), "IOSCSIPeripheralDeviceType00", "IOBlockStorageDriver"));
      out.push_back(std::move(device));
    } else if (isATA) {
      bool atapi = ReadNumber(devDir + "/type", 0) == 5;
      IORegistryNode bus(key, IOClassChain("IOPCIDevice"));
      uint8_t port = uint8_t(AtaPort(link));
      bus.Set("AAPL,bus-id", std::vector<uint8_t>{0, 0, 0, port});
      IORegistryNode& controller = bus.Add(IORegistryNode("controller", IOClassChain("IOATAController")));
      IORegistryNode& nub = controller.Add(IORegistryNode("device", IOClassChain("ATADeviceNub")));
      nub.Set("IOUnit", int64_t(hasAddress ? target : 0))
          .Set("ata device type", std::string(atapi ? "atapi" : "ata"))
          .Set("device model", ReadText(devDir + "/model"))
          .Set("device revision", ReadText(devDir + "/rev"));
      if (atapi) {
        IORegistryNode& inquiry = nub.Add(IORegistryNode("atapi", IOClassChain("IOSCSIPeripheralDeviceNub")));
        inquiry.Set("Vendor Identification", ReadText(devDir + "/vendor"));
      }
      nub.Add(StorageChain(std::move(media), "IOATABlockStorageDevice",
                           atapi ? "IOCDBlockStorageDriver" : "IOBlockStorageDriver"));
      out.push_back(std::move(bus));
    } else if (hasAddress) {
      auto it = scsiHosts.find(host);
      if (it == scsiHosts.end()) {
        IORegistryNode controller("sysfs:host" + std::to_string(host),
                                  IOClassChain("IOSCSIParallelInterfaceController"));
        controller.Set("IOUnit", int64_t(host));
        it = scsiHosts.emplace(host, std::move(controller)).first;
      }
      IORegistryNode device(key, IOClassChain("IOSCSIParallelInterfaceDevice"));
      device.Set("IOUnit", int64_t(target))
          .Set("SCSI Lun", int64_t(lun))
          .Set("SCSI Vendor Name", ReadText(devDir + "/vendor"))
          .Set("SCSI Product Name", ReadText(devDir + "/model"))
          .Set("SCSI Product Revision", ReadText(devDir + "/rev"))
          .Set("SCSI Removable Media", ReadNumber(blockDir + "/removable", 0) != 0);
      device.Add(StorageChain(std::move(media), "IOSCSIPeripheralDeviceType00", "IOBlockStorageDriver"));
      it->second.Add(std::move(device));
    }
  }
  for (auto& [host, controller] : scsiHosts) out.push_back(std::move(controller));
  // A device gone from /sys/block (unplugged, or its medium taken out) is
  // shown again when it comes back. Only who may write the table forgets.
  if (std::any_of(table.ejected.begin(), table.ejected.end(), [&](uint64_t r) { return present.count(r) == 0; }))
    (void)DiskTable::Update([&](DiskTableData& current) {
      auto gone = [&](uint64_t r) { return present.count(r) == 0; };
      current.ejected.erase(std::remove_if(current.ejected.begin(), current.ejected.end(), gone),
                            current.ejected.end());
      return 0;
    });
  return out;
}
