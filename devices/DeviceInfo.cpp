/*
 * Reads what the I/O Registry says about a disk device into one static record and answers queries
 * from it. A query first makes its entry the current device: if it already is, nothing is read
 * again, otherwise the record is cleared and the reader for the device's kind fills it. The
 * readers climb to ancestors for bus and identity and search downwards for the medium and its HFS
 * partition. Matching and stepping through devices use the same record, so a call for another
 * device replaces what an earlier one left, including the text behind strings already handed out.
 */
#include "devices/DeviceInfo.h"

#include <cstring>
#include <string>

namespace {

// Stored in hfsPartition for a disk that was read but counts as having no Apple map, as opposed to
// 0 for nothing found. It is not a real object and must not reach IOKit, so Valid rejects both.
constexpr io_object_t kNoEntry = io_object_t(-1);

// Each object or iterator field owns one reference, dropped by ClearFields or ClearRecord. Set
// them through AssignIOObject or hand a reference over.
struct DeviceInfoRecord {
  io_object_t hfsPartition = 0;
  io_object_t device = 0;
  io_iterator_t kindIterator = 0;
  // Left in place after a partition is found, so the next scan goes on behind it; 0 once the
  // children have run out.
  io_iterator_t partitionIterator = 0;
  // Blocks of blockSize bytes, except that ReadDiskImage keeps bytes here until it has settled the
  // block size.
  UInt64 blockCount = 0;
  SInt32 blockSize = 0;
  SInt16 kind = 0;
  Boolean ejectable = false, writable = false, cdScheme = false, noAppleMap = false, atapi = false;
  Boolean scsi = false, fireWire = false, usb = false, diskImage = false, appleRAID = false;
  // Null until a reader finds the text, then aimed at the arrays below. Copying a filled record
  // would leave the copy's pointers aimed at the original.
  StringPtr vendorPtr = nullptr, productPtr = nullptr, revisionPtr = nullptr;
  SInt16 bus = 0, unit = 0;
  UInt32 node = 0;
  // The whole disk's name, replaced when a CD's inner map or a RAID set is followed.
  char bsdName[kDeviceBSDNameSize] = {};
  Str255 vendor = {};
  Str255 product = {};
  unsigned char revision[32] = {};
  Boolean loaded = false;
  char partitionBSDName[kDeviceBSDNameSize] = {};
  UInt64 partitionBlockCount = 0;
  SInt32 partitionBlockSize = 0;
  SInt16 partitionID = 0;
  // The entry whose children are the partitions; ScanHFSPartitions cannot start without it.
  io_object_t wholeMedium = 0;
  UInt16 controllerCount = 0;
  io_object_t controllers[2] = {0, 0};
};

DeviceInfoRecord gRecord;

bool Valid(io_object_t o) { return o != 0 && o != kNoEntry; }

void BlankString(unsigned char* s, size_t spaces) {
  s[0] = 0;
  std::memset(s + 1, ' ', spaces);
}

// Everything but what matching set up (the device kind, its iterator and
// the SCSI controllers), which stepping from device to device keeps.
void ClearFields() {
  DeviceInfoRecord& r = gRecord;
  ReleaseIOObject(r.hfsPartition);
  ReleaseIOObject(r.device);
  ReleaseIOObject(r.partitionIterator);
  ReleaseIOObject(r.wholeMedium);
  // The reset below overwrites these handles without releasing them, so they are carried across it
  // with their references.
  io_iterator_t kindIterator = r.kindIterator;
  SInt16 kind = r.kind;
  UInt16 controllerCount = r.controllerCount;
  io_object_t controllers[2] = {r.controllers[0], r.controllers[1]};
  r = DeviceInfoRecord();
  r.kindIterator = kindIterator;
  r.kind = kind;
  r.controllerCount = controllerCount;
  r.controllers[0] = controllers[0];
  r.controllers[1] = controllers[1];
  BlankString(r.vendor, 32);
  BlankString(r.product, 39);
  BlankString(r.revision, 31);
}

// Full reset, matching state included. The handles are zeroed after their release because
// ClearFields saves and restores them and would otherwise bring released ones back.
void ClearRecord() {
  ReleaseIOObject(gRecord.kindIterator);
  ReleaseIOObject(gRecord.controllers[0]);
  ReleaseIOObject(gRecord.controllers[1]);
  gRecord.kindIterator = 0;
  gRecord.kind = 0;
  gRecord.controllerCount = 0;
  gRecord.controllers[0] = gRecord.controllers[1] = 0;
  ClearFields();
}

// Asks the entry itself, not its relatives. A non-null result carries a reference that the caller
// must release.
CFTypeRef Property(io_object_t entry, const char* key) {
  if (!Valid(entry)) return nullptr;
  CFStringRef k = CFStringCreateWithCString(nullptr, key, kCFStringEncodingASCII);
  CFTypeRef v = IORegistryEntryCreateCFProperty(entry, k, nullptr, 0);
  CFRelease(k);
  return v;
}

bool Has(io_object_t entry, const char* key) {
  CFTypeRef v = Property(entry, key);
  if (v) CFRelease(v);
  return v != nullptr;
}

// True means the property is a string, not that it fitted: one that is not ASCII or is longer than
// 1023 characters gives an empty text. On false `out` is untouched.
bool Text(io_object_t entry, const char* key, std::string* out) {
  CFTypeRef v = Property(entry, key);
  if (v == nullptr) return false;
  bool ok = CFGetTypeID(v) == CFStringGetTypeID();
  if (ok) {
    char buf[1024];
    // This call releases v, so only the other branch does so itself.
    CopyCFStringAndRelease(v, buf, sizeof buf);
    *out = buf;
  } else {
    CFRelease(v);
  }
  return ok;
}

bool Number(io_object_t entry, const char* key, SInt64* out) {
  CFTypeRef v = Property(entry, key);
  if (v == nullptr) return false;
  bool ok = CFGetTypeID(v) == CFNumberGetTypeID() && CFNumberGetValue(static_cast<CFNumberRef>(v), kCFNumberSInt64Type, out);
  CFRelease(v);
  return ok;
}

bool Bool(io_object_t entry, const char* key, Boolean* out) {
  CFTypeRef v = Property(entry, key);
  if (v == nullptr) return false;
  bool ok = CFGetTypeID(v) == CFBooleanGetTypeID();
  if (ok) *out = CFBooleanGetValue(static_cast<CFBooleanRef>(v));
  CFRelease(v);
  return ok;
}

// A length-prefixed copy of a text, cut to `limit` characters.
void SetPascal(unsigned char* out, const std::string& text, size_t limit) {
  size_t n = std::min(text.size(), limit);
  // The length has to fit this one byte, so `limit` may be at most 255, and `out` needs one byte
  // more than `limit`.
  out[0] = UInt8(n);
  std::memcpy(out + 1, text.data(), n);
}

// Cuts to size - 1 characters to leave room for the closing zero; `size` must be at least 1.
void SetCString(char* out, size_t size, const std::string& text) {
  size_t n = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

// The parent comes with a reference for the caller to release. The 0 answered at the top or for an
// invalid entry is what ends the climbing loops.
io_object_t Parent(io_object_t entry) {
  io_registry_entry_t parent = 0;
  if (!Valid(entry) || IORegistryEntryGetParentEntry(entry, kIOServicePlane, &parent) != kIOReturnSuccess)
    return 0;
  return parent;
}

// The first ancestor (the entry itself excluded) with a property; retained.
io_object_t AncestorWith(io_object_t entry, const char* key) {
  io_object_t current = Parent(entry);
  while (Valid(current)) {
    if (Has(current, key)) return current;
    io_object_t next = Parent(current);
    // Each step drops the entry it leaves; the one returned above keeps its reference for the
    // caller.
    ReleaseIOObject(current);
    current = next;
  }
  return 0;
}

// Takes the first child alone, so the walks built on it follow a single branch and do not see
// siblings. The child's reference is the caller's.
io_object_t FirstChild(io_object_t entry) {
  io_iterator_t it = 0;
  if (!Valid(entry) || IORegistryEntryGetChildIterator(entry, kIOServicePlane, &it) != kIOReturnSuccess) return 0;
  io_object_t child = IOIteratorNext(it);
  IOObjectRelease(it);
  return child;
}

// Searches at and below `entry` (not taken over).
io_object_t FindAtOrBelow(io_object_t entry, const char* key, const char* wanted, std::string* text) {
  // FindEntryWithProperty uses up a reference, so it is given one of its own. Both calls ignore an
  // invalid entry, which keeps the count even.
  RetainIOObject(entry);
  io_object_t found = 0;
  char buf[256] = {};
  if (!FindEntryWithProperty(entry, key, wanted, &found, buf, sizeof buf)) return 0;
  // Copied on a hit only, because after a miss buf may hold a string that did not match.
  if (text) *text = buf;
  return found;
}

// Searches below `entry` only (its children and their subtrees).
io_object_t FindBelow(io_object_t entry, const char* key, const char* wanted, std::string* text) {
  io_iterator_t it = 0;
  if (!Valid(entry) || IORegistryEntryGetChildIterator(entry, kIOServicePlane, &it) != kIOReturnSuccess) return 0;
  io_object_t found = 0;
  while (io_object_t child = IOIteratorNext(it)) {
    // A hit carries its own reference, so the child can be released either way.
    found = FindAtOrBelow(child, key, wanted, text);
    IOObjectRelease(child);
    if (found) break;
  }
  IOObjectRelease(it);
  return found;
}

// The Apple map and its partitions below a medium, unless there is none.
SInt32 ScanBelow(io_object_t medium) {
  DeviceInfoRecord& r = gRecord;
  // Set by FollowCD when the CD has no inner Apple map, so there is nothing to look for.
  if (r.noAppleMap) return 0;
  io_object_t scheme = FindBelow(medium, "Content Mask", "Apple_partition_scheme", nullptr);
  if (!scheme) return 0;
  AssignIOObject(&r.wholeMedium, scheme);
  ReleaseIOObject(scheme);
  if (ScanHFSPartitions() != 0) {
    // ClearFields releases the record's device. The extra reference taken here keeps it alive and
    // passes to the record with the assignment below.
    io_object_t device = r.device;
    RetainIOObject(device);
    ClearFields();
    r.device = device;  // a failed scan keeps the device
  }
  return 0;
}

// The CD layout: its inner Apple map gives the disk's BSD name.
void FollowCD(io_object_t medium) {
  DeviceInfoRecord& r = gRecord;
  io_object_t tracks = FindBelow(medium, "Content Mask", "CD_partition_scheme", nullptr);
  io_object_t inner = tracks ? FindBelow(tracks, "Content", "Apple_partition_scheme", nullptr) : 0;
  ReleaseIOObject(tracks);
  if (inner) {
    // The flag decides whether a later ScanBelow searches at all, so FollowCD has to run before
    // it.
    r.noAppleMap = false;
    std::string name;
    if (Text(inner, "BSD Name", &name)) SetCString(r.bsdName, sizeof r.bsdName, name);
    ReleaseIOObject(inner);
  } else {
    r.noAppleMap = true;
  }
}

// The medium content shared by the ATA, SCSI and FireWire readers.
SInt32 ReadMediumContent(io_object_t entry, SInt32 noContent, bool ataCD, bool fireWire) {
  DeviceInfoRecord& r = gRecord;
  std::string content;
  // The first entry with a "Content" property stands for the medium. When there is none, SCSI
  // passes -1 as the answer, ATA and FireWire 5.
  io_object_t medium = FindAtOrBelow(entry, "Content", nullptr, &content);
  if (!medium) return noContent;
  SInt32 e = 0;
  if (content == "Apple_partition_scheme") {
    e = ReadWholeMediaProperties(medium);
  } else if (content == "CD_partition_scheme") {
    e = ReadWholeMediaProperties(medium);
    if (e == 0) {
      r.cdScheme = true;
      if (ataCD) r.ejectable = true;
      FollowCD(medium);
    }
  } else if (fireWire && content.empty()) {
    // A FireWire disk with an empty content text still counts as read: it gets its geometry, and
    // kNoEntry records that there is no partition.
    e = ReadWholeMediaProperties(medium);
    if (e == 0) AssignIOObject(&r.hfsPartition, kNoEntry);
    ReleaseIOObject(medium);
    return e;
  } else {
    ReleaseIOObject(medium);
    // Other content is accepted for FireWire, with the geometry left at zero, and is error 5 for
    // SCSI and ATA.
    return fireWire ? 0 : 5;
  }
  if (e == 0) ScanBelow(medium);
  ReleaseIOObject(medium);
  // A raw CD sector of 2352 bytes carries 2048 bytes of user data. The block count was taken per
  // sector and stays right: 235200 bytes are 100 blocks before and after.
  if (e == 0 && r.cdScheme && r.blockSize == 2352) r.blockSize = 2048;
  return e;
}

// First step of the readers. ClearFields keeps the old kind, so a reader still has to set its own.
void Start(io_object_t entry) {
  ClearFields();
  AssignIOObject(&gRecord.device, entry);
  gRecord.loaded = true;
}

SInt32 ReadSCSI(io_object_t entry) {
  DeviceInfoRecord& r = gRecord;
  Start(entry);
  r.kind = kDeviceKindSCSI;
  // The identity properties sit above the driver entry, on the nearest ancestor with a unit
  // number.
  io_object_t unitEntry = AncestorWith(entry, "IOUnit");
  if (!unitEntry) return -1;
  SInt64 n = 0;
  Number(unitEntry, "IOUnit", &n);
  r.unit = SInt16(n);
  if (!Has(unitEntry, "SCSI Lun")) {
    ReleaseIOObject(unitEntry);
    return -1;
  }
  if (r.controllerCount <= 1) {
    r.bus = 0;
  } else {
    // With two controllers the bus is the index of the one found above the unit; 2 stays when the
    // climb meets neither. The handles compared come from DeviceInfoCountSCSIControllers, which
    // must have run before.
    r.bus = 2;
    io_object_t current = Parent(unitEntry);
    while (Valid(current)) {
      if (current == r.controllers[0] || current == r.controllers[1]) {
        r.bus = current == r.controllers[0] ? 0 : 1;
        break;
      }
      io_object_t next = Parent(current);
      ReleaseIOObject(current);
      current = next;
    }
    // After the break an entry is still held; after a full climb this is 0, which the release
    // ignores.
    ReleaseIOObject(current);
  }
  std::string text;
  if (Text(unitEntry, "SCSI Vendor Name", &text)) {
    SetPascal(r.vendor, text, 255);
    TrimTrailingSpaces(r.vendor);
    r.vendorPtr = r.vendor;
  }
  if (Text(unitEntry, "SCSI Product Name", &text)) {
    SetPascal(r.product, text, 255);
    TrimTrailingSpaces(r.product);
    r.productPtr = r.product;
  }
  if (Text(unitEntry, "SCSI Product Revision", &text)) {
    // 31 characters and the length byte exactly fill the 32-byte array.
    SetPascal(r.revision, text, 31);
    TrimTrailingSpaces(r.revision);
    r.revisionPtr = r.revision;
    Boolean removable = false;
    if (Bool(unitEntry, "SCSI Removable Media", &removable)) r.ejectable = removable;
  }
  ReleaseIOObject(unitEntry);
  r.scsi = true;
  // ReadWholeMediaProperties overwrites the flag with the medium's answer. The drive's answer is
  // kept here, and either one being true makes the device ejectable.
  Boolean ejectable = r.ejectable;
  SInt32 e = ReadMediumContent(entry, -1, false, false);
  if (e == 0 && r.revisionPtr) r.ejectable = ejectable || r.ejectable;
  return e;
}

SInt32 ReadATA(io_object_t entry) {
  DeviceInfoRecord& r = gRecord;
  Start(entry);
  r.kind = kDeviceKindATA;
  io_object_t unitEntry = AncestorWith(entry, "IOUnit");
  if (!unitEntry) return -1;
  std::string type;
  if (!Text(unitEntry, "ata device type", &type)) {
    ReleaseIOObject(unitEntry);
    return -1;
  }
  SInt64 n = 0;
  Number(unitEntry, "IOUnit", &n);
  r.unit = SInt16(n);
  r.atapi = type == "atapi";
  r.bus = 0;
  // The bus ID is looked up two levels above the unit. A missing level gives 0, which Property and
  // the releases accept.
  io_object_t up1 = Parent(unitEntry);
  io_object_t up2 = Parent(up1);
  CFTypeRef busID = Property(up2, "AAPL,bus-id");
  if (busID && CFGetTypeID(busID) == CFDataGetTypeID() && CFDataGetLength(static_cast<CFDataRef>(busID)) >= 4) {
    const UInt8* b = CFDataGetBytePtr(static_cast<CFDataRef>(busID));
    // The low half of a big-endian four-byte number: 00 00 00 01 gives bus 1. Shorter data or
    // another type leaves bus 0.
    r.bus = SInt16((b[2] << 8) | b[3]);
  }
  if (busID) CFRelease(busID);
  ReleaseIOObject(up1);
  ReleaseIOObject(up2);

  std::string model, revision;
  if (Text(unitEntry, "device model", &model)) {
    SetPascal(r.product, model, 255);
    r.productPtr = r.product;
  }
  if (Text(unitEntry, "device revision", &revision)) {
    SetPascal(r.revision, revision, 31);
    r.revisionPtr = r.revision;
  }
  std::string vendor;
  bool haveVendor = false;
  if (r.atapi) {
    // An ATAPI unit's vendor is found on an entry further down, so first children are followed
    // until one names it.
    io_object_t current = FirstChild(unitEntry);
    while (Valid(current)) {
      if (Text(current, "Vendor Identification", &vendor)) {
        haveVendor = true;
        break;
      }
      io_object_t next = FirstChild(current);
      ReleaseIOObject(current);
      current = next;
    }
    ReleaseIOObject(current);
  } else if (r.productPtr) {
    // The vendor is the model up to its first dash, or up to the first space if it has no dash:
    // "ABC-12 X" and "ABC 12" both give "ABC", but "ABC 12-3" gives "ABC 12". With neither, the
    // whole model is taken.
    size_t cut = model.find('-');
    if (cut == std::string::npos) cut = model.find(' ');
    vendor = model.substr(0, cut);
    haveVendor = true;
  }
  if (haveVendor) {
    SetPascal(r.vendor, vendor, 255);
    r.vendorPtr = r.vendor;
  }
  ReleaseIOObject(unitEntry);
  return ReadMediumContent(entry, 5, true, false);
}

SInt32 ReadFireWire(io_object_t entry) {
  DeviceInfoRecord& r = gRecord;
  Start(entry);
  r.kind = kDeviceKindFireWire;
  r.bus = 0;
  io_object_t medium = FindAtOrBelow(entry, "BSD Name", nullptr, nullptr);
  SInt64 n = -1;
  if (!medium || !Number(medium, "BSD Unit", &n)) n = -1;
  r.unit = SInt16(n);
  ReleaseIOObject(medium);
  io_object_t parent = Parent(entry);
  SInt64 nodeID = 0;
  bool haveNode = Number(parent, "FireWire Node ID", &nodeID);
  ReleaseIOObject(parent);
  // Node, vendor and revision are required and answer 5 when missing; a missing product name is
  // replaced by a fixed text instead.
  if (!haveNode) return 5;
  r.node = UInt32(nodeID);
  std::string text;
  if (!Text(entry, "FireWire Vendor Name", &text)) return 5;
  SetPascal(r.vendor, text, 255);
  r.vendorPtr = r.vendor;
  if (!Text(entry, "FireWire Product Name", &text)) text = "FireWire Device";
  SetPascal(r.product, text, 255);
  r.productPtr = r.product;
  io_object_t revisionEntry = FindAtOrBelow(entry, "Product Revision Level", nullptr, &text);
  if (!revisionEntry) return 5;
  ReleaseIOObject(revisionEntry);
  SetPascal(r.revision, text, 30);
  r.revisionPtr = r.revision;
  r.fireWire = true;
  return ReadMediumContent(entry, 5, false, true);
}

SInt32 ReadUSB(io_object_t entry) {
  DeviceInfoRecord& r = gRecord;
  Start(entry);
  r.kind = kDeviceKindUSB;
  io_object_t unitEntry = AncestorWith(entry, "USB Address");
  SInt64 n = -1;
  // The USB address serves as the unit number. A missing address or bus number is recorded as -1
  // and does not fail the read.
  r.unit = unitEntry && Number(unitEntry, "USB Address", &n) ? SInt16(n) : SInt16(-1);
  r.bus = -1;
  if (unitEntry) {
    io_object_t current = Parent(unitEntry);
    while (Valid(current)) {
      if (Number(current, "USBBusNumber", &n) || Number(current, "busNumber", &n)) {
        r.bus = SInt16(n);
        break;
      }
      io_object_t next = Parent(current);
      ReleaseIOObject(current);
      current = next;
    }
    ReleaseIOObject(current);
    std::string vendor;
    if (Text(unitEntry, "USB Vendor Name", &vendor)) {
      SetPascal(r.vendor, vendor, 255);
      r.vendorPtr = r.vendor;
    }
    ReleaseIOObject(unitEntry);
  }
  // Product and revision from the first child branch that has them.
  io_object_t current = FirstChild(entry);
  while (Valid(current)) {
    std::string v, p, rev;
    if (Text(current, "Vendor Identification", &v) && Text(current, "Product Identification", &p)) {
      // The two texts are joined without a separator, so 8 and 16 characters make a 24-character
      // product; SetPascal cuts the total to 255.
      std::string product = v.substr(0, 255) + p.substr(0, 29);
      SetPascal(r.product, product, 255);
      r.productPtr = r.product;
      if (Text(current, "Product Revision Level", &rev)) {
        SetPascal(r.revision, rev, 31);
        r.revisionPtr = r.revision;
      }
      break;
    }
    io_object_t next = FirstChild(current);
    ReleaseIOObject(current);
    current = next;
  }
  ReleaseIOObject(current);
  r.usb = true;

  // The first entry with a BSD name is taken for the whole disk and gives the geometry; without
  // one the answer is 5.
  io_object_t medium = FindAtOrBelow(entry, "BSD Name", nullptr, nullptr);
  if (!medium) return 5;
  SInt32 e = ReadWholeMediaProperties(medium);
  ReleaseIOObject(medium);
  if (e != 0) return e;
  // Goes down one branch looking for a partition map. Content that names neither kind of map is
  // passed over and the walk continues below it.
  current = entry;
  RetainIOObject(current);
  while (Valid(current)) {
    std::string content;
    if (Text(current, "Content", &content)) {
      if (content == "Apple_partition_scheme") {
        ScanBelow(current);
        ReleaseIOObject(current);
        return 0;
      }
      if (content == "CD_partition_scheme") {
        r.cdScheme = true;
        // Must come before ScanBelow, which does nothing once FollowCD has found no inner Apple
        // map.
        FollowCD(current);
        ScanBelow(current);
        ReleaseIOObject(current);
        if (r.blockSize == 2352) r.blockSize = 2048;
        return 0;
      }
    }
    io_object_t next = FirstChild(current);
    ReleaseIOObject(current);
    current = next;
  }
  // No map on this branch is not an error: the disk is usable as a whole.
  AssignIOObject(&r.hfsPartition, kNoEntry);
  return 0;
}

// Takes each field's first value from an entry and then its ancestors.
struct ImageFields {
  bool size = false, blockSize = false, imageType = false, ejectable = false, writable = false;
  bool vendor = false, model = false, revision = false, unit = false, bsdName = false;
};

// The flags outlive the call, so ReadDiskImage can read the driver and its ancestors first and
// then let the medium fill in just what they left open. With `upward` false a single entry is
// read.
void ReadImageFields(io_object_t entry, bool upward, ImageFields* f) {
  DeviceInfoRecord& r = gRecord;
  io_object_t current = entry;
  RetainIOObject(current);
  while (Valid(current)) {
    SInt64 n;
    std::string text;
    Boolean b;
    if (!f->size && Number(current, "Size", &n)) {
      f->size = true;
      r.blockCount = UInt64(n);  // bytes until the block size is known
    }
    if (!f->blockSize && Number(current, "Preferred Block Size", &n)) {
      f->blockSize = true;
      r.blockSize = SInt32(n);
    }
    // The property's presence is enough, whatever its value; it is what makes the device a disk
    // image and sets the kind.
    if (!f->imageType && Has(current, "image-type")) {
      f->imageType = true;
      r.diskImage = true;
      r.kind = kDeviceKindDiskImage;
    }
    if (!f->ejectable && Bool(current, "Ejectable", &b)) {
      f->ejectable = true;
      r.ejectable = b;
    }
    if (!f->writable && Bool(current, "Writable", &b)) {
      f->writable = true;
      r.writable = b;
    }
    if (!f->vendor && Text(current, "vendor", &text)) {
      f->vendor = true;
      SetPascal(r.vendor, text, 255);
      r.vendorPtr = r.vendor;
    }
    if (!f->model && Text(current, "model", &text)) {
      f->model = true;
      SetPascal(r.product, text, 255);
      r.productPtr = r.product;
    }
    if (!f->revision && Text(current, "revision", &text)) {
      f->revision = true;
      SetPascal(r.revision, text, 31);
      r.revisionPtr = r.revision;
    }
    if (!f->unit && Number(current, "unit-number", &n)) {
      f->unit = true;
      r.unit = SInt16(n);
    }
    if (Text(current, "BSD Name", &text)) {
      if (!f->bsdName) SetCString(r.bsdName, sizeof r.bsdName, text);
      f->bsdName = true;
      // Replaced at each entry that has a name, so the last one read wins, while bsdName keeps the
      // first.
      SetCString(r.partitionBSDName, sizeof r.partitionBSDName, text);
    }
    if (!upward) break;
    io_object_t next = Parent(current);
    ReleaseIOObject(current);
    current = next;
  }
  ReleaseIOObject(current);
}

SInt32 ReadDiskImage(io_object_t entry) {
  DeviceInfoRecord& r = gRecord;
  Start(entry);
  r.bus = 0;
  r.node = 0;
  ImageFields f;
  ReadImageFields(entry, true, &f);
  // Drivers of real drives match the same class but have no image type at or above them; they are
  // turned away here.
  if (!f.imageType) {
    ClearFields();
    return -1;
  }
  std::string content;
  io_object_t medium = FindAtOrBelow(entry, "Content", nullptr, &content);
  if (medium) ReadImageFields(medium, false, &f);
  auto finish = [&] {
    // Turns bytes into blocks: 1,048,576 bytes at 512 give 2048. The test avoids dividing by a
    // block size of zero.
    if (r.blockSize > 0) r.blockCount /= UInt64(r.blockSize);
  };
  if (!medium || content.empty()) {
    ReleaseIOObject(medium);
    finish();
    AssignIOObject(&r.hfsPartition, kNoEntry);
    return 0;
  }
  if (content == "CD_partition_scheme") {
    r.cdScheme = true;
    io_object_t tracks = FindBelow(medium, "Content Mask", "CD_partition_scheme", nullptr);
    // Accepts any content and overwrites `content`, so the check further down judges the inner
    // map. If nothing is found, `content` still names the CD map and that check answers -1.
    io_object_t inner = tracks ? FindBelow(tracks, "Content", nullptr, &content) : 0;
    ReleaseIOObject(tracks);
    if (inner) {
      SInt64 n;
      std::string name;
      // This is a byte count again, which is why finish runs only after the inner map has been
      // read.
      if (Number(inner, "Size", &n)) r.blockCount = UInt64(n);
      if (Number(inner, "Preferred Block Size", &n)) r.blockSize = SInt32(n);
      if (Text(inner, "BSD Name", &name)) SetCString(r.bsdName, sizeof r.bsdName, name);
      // The CD's entry is dropped and `medium` takes over the reference held by `inner`.
      ReleaseIOObject(medium);
      medium = inner;
    }
  }
  finish();
  if (content != "Apple_partition_scheme") {
    ReleaseIOObject(medium);
    return -1;
  }
  ScanBelow(medium);
  ReleaseIOObject(medium);
  return 0;
}

SInt32 ReadForKind(SInt16 kind, io_object_t entry) {
  switch (kind) {
    case kDeviceKindSCSI:
      return ReadSCSI(entry);
    case kDeviceKindATA:
      return ReadATA(entry);
    case kDeviceKindFireWire:
      return ReadFireWire(entry);
    case kDeviceKindUSB:
      return ReadUSB(entry);
    case kDeviceKindDiskImage:
      return ReadDiskImage(entry);
  }
  return -1;
}

// SCSI, ATA and disk images share one class, so matching cannot tell them apart; Next sorts them
// with DeviceInfoGetKind.
const char* MatchingClass(SInt16 kind) {
  switch (kind) {
    case kDeviceKindUSB:
      return "IOUSBMassStorageClass";
    case kDeviceKindFireWire:
      return "IOFireWireUnit";
    default:
      return "IOBlockStorageDriver";
  }
}

// A nonzero iterator is adopted, a zero one is created for the caller. The record takes a
// reference of its own, so the caller still releases the one it holds.
SInt32 Match(SInt16 kind, io_iterator_t* iterator) {
  if (iterator == nullptr) return -1;
  if (*iterator == 0) {
    mach_port_t port = 0;
    if (IOMasterPort(MACH_PORT_NULL, &port) != kIOReturnSuccess) return -1;
    CFMutableDictionaryRef matching = IOServiceMatching(MatchingClass(kind));
    if (matching == nullptr) return -1;
    // This call uses up the dictionary, so there is nothing to release afterwards.
    if (IOServiceGetMatchingServices(port, matching, iterator) != kIOReturnSuccess) return -1;
  }
  AssignIOObject(&gRecord.kindIterator, *iterator);
  gRecord.kind = kind;
  return 0;
}

// Steps to the next device of `kind` and reads it. Iterator 0 goes on with the record's own; a
// different one clears the record, SCSI controllers included, and takes its place. The iterator
// and entry handed out carry no reference for the caller.
SInt32 Next(SInt16 kind, io_iterator_t iterator, io_iterator_t* partitionIterator, io_object_t* entry) {
  DeviceInfoRecord& r = gRecord;
  if (entry) *entry = 0;
  if (partitionIterator) *partitionIterator = 0;
  if (Valid(iterator) && iterator != r.kindIterator) {
    ClearRecord();
    AssignIOObject(&r.kindIterator, iterator);
  }
  r.kind = kind;
  if (!Valid(r.kindIterator)) return -1;
  for (;;) {
    io_object_t service = IOIteratorNext(r.kindIterator);
    if (service == 0) {
      // The used-up iterator is dropped, so further calls with 0 answer -1 until matching runs
      // again.
      ReleaseIOObject(r.kindIterator);
      r.kindIterator = 0;
      return -1;
    }
    // Image drivers are matched as block storage drivers: others are not images.
    if (kind == kDeviceKindDiskImage && DeviceInfoGetKind(service) != kDeviceKindDiskImage) {
      // DeviceInfoGetKind zeroes the record's kind for an entry that is not current, so it is put
      // back here and below.
      r.kind = kind;
      IOObjectRelease(service);
      continue;
    }
    if ((kind == kDeviceKindATA || kind == kDeviceKindSCSI) && DeviceInfoGetKind(service) != kind) {
      r.kind = kind;
      IOObjectRelease(service);
      continue;
    }
    r.kind = kind;
    SInt32 e = ReadForKind(kind, service);
    r.kind = kind;
    if (e == 0) {
      AssignIOObject(&r.device, service);
      if (partitionIterator) *partitionIterator = r.partitionIterator;
    }
    // Set even when the read failed: an error with an entry is an unreadable device, an error with
    // 0 is the end. DeviceInfoAdvanceTo depends on the difference.
    if (entry) *entry = service;
    IOObjectRelease(service);  // the record holds the device
    return e;
  }
}

}  // namespace

// Ignores 0 and kNoEntry, so callers need not test a handle first.
void RetainIOObject(io_object_t object) {
  if (Valid(object)) IOObjectRetain(object);
}

void ReleaseIOObject(io_object_t object) {
  if (Valid(object)) IOObjectRelease(object);
}

// The holder must contain 0, kNoEntry or a reference it owns, because the old content is released.
// Storing the same object again leaves its count alone.
void AssignIOObject(io_object_t* holder, io_object_t object) {
  if (*holder == object) return;
  RetainIOObject(object);
  ReleaseIOObject(*holder);
  *holder = object;
}

// Takes over the property's reference. The result is empty for null, for a value that is no
// string, and for text that is not ASCII or does not fit with its closing zero.
void CopyCFStringAndRelease(CFTypeRef property, char* out, size_t size) {
  if (size == 0) return;
  out[0] = 0;
  if (property == nullptr) return;
  if (CFGetTypeID(property) == CFStringGetTypeID() &&
      !CFStringGetCString(static_cast<CFStringRef>(property), out, CFIndex(size), kCFStringEncodingASCII))
    out[0] = 0;
  CFRelease(property);
}

// Shrinks the length byte alone: "AB  " goes from 4 to 2. The length is tested first, so a text of
// nothing but spaces stops at 0.
void TrimTrailingSpaces(StringPtr text) {
  while (text[0] > 0 && text[text[0]] == ' ') --text[0];
}

// Depth-first search, an entry before its children. It uses up the caller's reference to `entry`:
// the matching entry's reference passes to `*found` or is dropped, and those of the others are
// dropped. A null `wanted` accepts any value, with an empty text for one that is not a string.
Boolean FindEntryWithProperty(io_object_t entry, const char* key, const char* wanted, io_object_t* found, char* text,
                              size_t textSize) {
  if (!Valid(entry)) return false;
  CFTypeRef v = Property(entry, key);
  if (v != nullptr) {
    bool match;
    if (CFGetTypeID(v) == CFStringGetTypeID()) {
      char scratch[256];
      char* out = text ? text : scratch;
      size_t room = text ? textSize : sizeof scratch;
      CopyCFStringAndRelease(v, out, room);
      match = wanted == nullptr || std::strcmp(out, wanted) == 0;
    } else {
      CFRelease(v);
      match = wanted == nullptr;
      if (text && textSize) text[0] = 0;
    }
    if (match) {
      if (found)
        *found = entry;
      else
        ReleaseIOObject(entry);
      return true;
    }
  }
  io_iterator_t it = 0;
  bool matched = false;
  if (IORegistryEntryGetChildIterator(entry, kIOServicePlane, &it) == kIOReturnSuccess) {
    while (io_object_t child = IOIteratorNext(it)) {
      // The recursion uses up the child's reference, so the loop must not release it.
      if (FindEntryWithProperty(child, key, wanted, found, text, textSize)) {
        matched = true;
        break;
      }
    }
    IOObjectRelease(it);
  }
  // Reached when this entry is not the match itself, even if a descendant is; the hit has its own
  // reference.
  ReleaseIOObject(entry);
  return matched;
}

// Stops with 5 at the first missing property. What was stored before that point stays in the
// record.
SInt32 ReadWholeMediaProperties(io_object_t medium) {
  DeviceInfoRecord& r = gRecord;
  std::string name;
  SInt64 size, blockSize;
  Boolean ejectable, writable;
  if (!Text(medium, "BSD Name", &name)) return 5;
  SetCString(r.bsdName, sizeof r.bsdName, name);
  if (!Number(medium, "Size", &size) || !Number(medium, "Preferred Block Size", &blockSize) || blockSize <= 0)
    return 5;
  r.blockSize = SInt32(blockSize);
  // 1,474,560 bytes at 512 give 2880 blocks; a partial last block is dropped. The test above has
  // ruled out a zero divisor.
  r.blockCount = UInt64(size) / UInt64(blockSize);
  if (!Bool(medium, "Ejectable", &ejectable) || !Bool(medium, "Writable", &writable)) return 5;
  r.ejectable = ejectable;
  r.writable = writable;
  return 0;
}

// Moves to the next partition of interest below wholeMedium, going on behind the last one found.
// When the children run out the answer is still 0 and hfsPartition keeps its value; a caller
// recognizes the end by partitionIterator being 0.
SInt32 ScanHFSPartitions() {
  DeviceInfoRecord& r = gRecord;
  if (!Valid(r.partitionIterator)) {
    if (!Valid(r.wholeMedium) ||
        IORegistryEntryGetChildIterator(r.wholeMedium, kIOServicePlane, &r.partitionIterator) != kIOReturnSuccess)
      return -1;
  }
  while (io_object_t child = IOIteratorNext(r.partitionIterator)) {
    std::string hint;
    Text(child, "Content Hint", &hint);
    if (hint == "Apple_HFS") {
      AssignIOObject(&r.hfsPartition, child);
      r.noAppleMap = false;
      std::string name;
      SInt64 id = 0, blockSize = 0, size = 0;
      Text(child, "BSD Name", &name);
      SetCString(r.partitionBSDName, sizeof r.partitionBSDName, name);
      Number(child, "Partition ID", &id);
      r.partitionID = SInt16(id);
      Number(child, "Preferred Block Size", &blockSize);
      r.partitionBlockSize = SInt32(blockSize);
      Number(child, "Size", &size);
      r.partitionBlockCount = blockSize > 0 ? UInt64(size) / UInt64(blockSize) : 0;
      IOObjectRelease(child);
      return 0;
    }
    // A child with this hint settles that the disk has no Apple map and ends the scan.
    if (hint == "CD_DA") {
      AssignIOObject(&r.hfsPartition, kNoEntry);
      r.noAppleMap = true;
      IOObjectRelease(child);
      return 0;
    }
    if (hint == "Apple_Boot_RAID") {
      SInt64 slice = 0;
      Number(child, "AppleRAID-SliceNumber", &slice);
      // Slice 0 alone leads to the set; another slice ends the scan with -1, so the set is not
      // reported again through its other disks.
      if (slice != 0) {
        IOObjectRelease(child);
        return -1;
      }
      r.appleRAID = true;
      io_object_t set = FindBelow(child, "IOClass", "AppleRAID", nullptr);
      IOObjectRelease(child);
      // A RAID partition without its set has no answer: it ends the scan.
      if (!set) return -1;
      AssignIOObject(&r.hfsPartition, set);
      r.noAppleMap = false;
      // The set's first child supplies the name and size, and its name replaces that of the single
      // disk.
      io_object_t first = FirstChild(set);
      ReleaseIOObject(set);
      std::string name;
      SInt64 blockSize = 0, size = 0;
      Text(first, "BSD Name", &name);
      SetCString(r.bsdName, sizeof r.bsdName, name);
      SetCString(r.partitionBSDName, sizeof r.partitionBSDName, name);
      r.partitionID = 0;
      Number(first, "Preferred Block Size", &blockSize);
      Number(first, "Size", &size);
      r.partitionBlockSize = SInt32(blockSize);
      r.partitionBlockCount = blockSize > 0 ? UInt64(size) / UInt64(blockSize) : 0;
      // A set can be larger than the disk it was reached through, so the count is raised to fit it
      // but not lowered.
      if (r.partitionBlockCount > r.blockCount) r.blockCount = r.partitionBlockCount;
      ReleaseIOObject(first);
      return 0;
    }
    IOObjectRelease(child);
  }
  // With the iterator gone, another call makes a new one and starts at the first child again.
  ReleaseIOObject(r.partitionIterator);
  r.partitionIterator = 0;
  return 0;
}

// Answers the stored kind for the current device. For another entry the record's kind becomes 0
// and the result is not stored, so a caller that relies on that field has to set it again.
SInt16 DeviceInfoGetKind(io_object_t entry) {
  DeviceInfoRecord& r = gRecord;
  if (Valid(entry) && entry == r.device) return r.kind;
  r.kind = 0;
  std::string cls;
  if (!Text(entry, "IOClass", &cls) && !Text(entry, "IOMatchCategory", &cls)) return 0;
  if (cls.find("IOFireWireUnit") != std::string::npos || cls.find("FireWire Unit") != std::string::npos)
    return kDeviceKindFireWire;
  if (cls.find("IOUSBMassStorageClass") != std::string::npos ||
      cls.find("IOUSBMassStorageUFISubclass") != std::string::npos)
    return kDeviceKindUSB;
  if (cls.find("IOBlockStorageDriver") == std::string::npos &&
      cls.find("IODVDBlockStorageDriver") == std::string::npos &&
      cls.find("IOCDBlockStorageDriver") == std::string::npos)
    return 0;
  // The class does not tell the transport, so the nearest ancestor with a telltale property
  // decides. The climb starts at the grandparent.
  io_object_t parent = Parent(entry);
  io_object_t current = Parent(parent);
  ReleaseIOObject(parent);
  SInt16 kind = 0;
  while (Valid(current)) {
    if (Has(current, "ata device type")) {
      kind = kDeviceKindATA;
    } else if (Has(current, "SCSI Lun")) {
      kind = kDeviceKindSCSI;
    } else if (Has(current, "USB Address")) {
      kind = kDeviceKindUSB;
    } else if (Has(current, "image-type")) {
      kind = kDeviceKindDiskImage;
    }
    if (kind) break;
    io_object_t next = Parent(current);
    ReleaseIOObject(current);
    current = next;
  }
  ReleaseIOObject(current);
  return kind;
}

// Reads an entry even if it is already current, and does not clear the record after a failed read;
// DeviceInfoMakeCurrent adds both. Kind 0 asks for detection.
SInt32 DeviceInfoLoad(io_object_t entry, SInt16 kind) {
  DeviceInfoRecord& r = gRecord;
  if (kind == 0) kind = DeviceInfoGetKind(entry);
  if (kind < kDeviceKindSCSI || kind > kDeviceKindDiskImage) return -1;
  if (kind == r.kind && r.kind != 0 && Valid(r.kindIterator)) {
    // An iterator for the same kind is rewound and reused, so later stepping starts from the first
    // device.
    IOIteratorReset(r.kindIterator);
  } else {
    ReleaseIOObject(r.kindIterator);
    r.kindIterator = 0;
    io_iterator_t it = 0;
    io_object_t spare = 0;
    // SCSI takes its own path because MatchSCSIDevices also counts the controllers from which
    // ReadSCSI derives the bus.
    SInt32 e = kind == kDeviceKindSCSI ? MatchSCSIDevices(&it, &spare) : Match(kind, &it);
    if (e != 0) return e;
    ReleaseIOObject(it);  // the record keeps its own reference
  }
  r.loaded = true;
  return ReadForKind(kind, entry);
}

// For the device already current nothing is read and `kind` is ignored. After a failure the record
// is empty, so no later query answers from half a read.
SInt32 DeviceInfoMakeCurrent(io_object_t entry, SInt16 kind) {
  DeviceInfoRecord& r = gRecord;
  if (entry != 0 && entry == r.device) return 0;
  ClearRecord();
  if (!Valid(entry)) return -1;
  SInt32 e = DeviceInfoLoad(entry, kind);
  if (e != 0) {
    ClearRecord();
    return e;
  }
  AssignIOObject(&r.device, entry);
  return 0;
}

// Either output may be null. Failures all become -1 with zeros, whereas DeviceInfoGetBlockGeometry
// passes the reader's code on and needs both pointers.
SInt32 DeviceInfoGetGeometry(io_object_t entry, SInt32* blockSize, UInt64* blockCount, SInt16 kind) {
  SInt32 e = DeviceInfoMakeCurrent(entry, kind);
  if (e != 0) {
    if (blockSize) *blockSize = 0;
    if (blockCount) *blockCount = 0;
    return -1;
  }
  if (blockSize) *blockSize = gRecord.blockSize;
  if (blockCount) *blockCount = gRecord.blockCount;
  return 0;
}

SInt32 DeviceInfoGetBlockGeometry(io_object_t entry, SInt32* blockSize, UInt64* blockCount) {
  SInt32 e = DeviceInfoMakeCurrent(entry, 0);
  *blockSize = e ? 0 : gRecord.blockSize;
  *blockCount = e ? 0 : gRecord.blockCount;
  return e;
}

// The pointers lead into the shared record, so copy any text that must outlast the reading of
// another device. A text the device did not give is null.
SInt32 DeviceInfoGetStrings(io_object_t entry, StringPtr* vendor, StringPtr* product, StringPtr* revision,
                            SInt16 kind) {
  SInt32 e = DeviceInfoMakeCurrent(entry, kind);
  if (vendor) *vendor = e ? nullptr : gRecord.vendorPtr;
  if (product) *product = e ? nullptr : gRecord.productPtr;
  if (revision) *revision = e ? nullptr : gRecord.revisionPtr;
  return e ? -1 : 0;
}

SInt32 DeviceInfoGetProductName(io_object_t entry, SInt16 kind, Str255 product) {
  product[0] = 0;
  SInt32 e = DeviceInfoMakeCurrent(entry, kind);
  if (e != 0) return e;
  std::memcpy(product, gRecord.product, size_t(gRecord.product[0]) + 1);
  return 0;
}

// Lays the record out like the start of a SCSI inquiry answer. Bytes 2 to 7 are not written and
// keep what the caller had there.
SInt32 DeviceInfoGetInquiry(io_object_t entry, UInt8 inquiry[36]) {
  SInt32 e = DeviceInfoMakeCurrent(entry, 0);
  if (e != 0) return e;
  const DeviceInfoRecord& r = gRecord;
  inquiry[0] = 0;
  inquiry[1] = UInt8(0x80 | (r.ejectable ? 1 : 0));
  auto put = [&](size_t at, size_t room, const unsigned char* s) {
    // Fields are padded with spaces and have no terminator: "ABC" in the 8-byte vendor field is
    // followed by five spaces, and longer text is cut.
    std::memset(inquiry + at, ' ', room);
    std::memcpy(inquiry + at, s + 1, std::min<size_t>(s[0], room));
  };
  put(8, 8, r.vendor);
  put(16, 16, r.product);
  put(32, 4, r.revision);
  return 0;
}

SInt32 DeviceInfoGetBusNumber(io_object_t entry, SInt16* bus, SInt16 kind) {
  if (DeviceInfoMakeCurrent(entry, kind) != 0) return -1;
  if (kind == kDeviceKindFireWire) gRecord.bus = 0;
  *bus = gRecord.bus;
  return 0;
}

SInt32 DeviceInfoGetUnitNumber(io_object_t entry, SInt16* unit, SInt16 kind) {
  if (DeviceInfoMakeCurrent(entry, kind) != 0) return -1;
  *unit = gRecord.unit;
  return 0;
}

SInt32 DeviceInfoGetLUN(io_object_t entry, SInt16* lun, SInt16 kind) {
  if (DeviceInfoMakeCurrent(entry, kind) != 0) return -1;
  if (lun) *lun = gRecord.unit;
  return 0;
}

// FireWire is the one kind whose reader stores a node number; the others answer 0.
SInt32 DeviceInfoGetNodeNumber(io_object_t entry, UInt32* node, SInt16 kind) {
  if (DeviceInfoMakeCurrent(entry, kind) != 0) return -1;
  *node = gRecord.node;
  return 0;
}

SInt32 DeviceInfoGetBSDName(io_object_t entry, char* name, SInt16 kind) {
  name[0] = 0;
  if (DeviceInfoMakeCurrent(entry, kind) != 0) return -1;
  // Copies the whole fixed-size array, so `name` must have room for kDeviceBSDNameSize bytes
  // however short the name is.
  std::memcpy(name, gRecord.bsdName, kDeviceBSDNameSize);
  return 0;
}

// Scans on until the wanted ID comes up: with HFS partitions 3 and 5 and 5 wanted, loading stops
// at 3 and one more scan reaches 5. Without a map, or when the partitions run out, the whole
// disk's name is given.
SInt32 DeviceInfoGetPartitionBSDName(io_object_t entry, SInt16 partitionID, char* name) {
  DeviceInfoRecord& r = gRecord;
  name[0] = 0;
  bool wasCurrent = entry != 0 && entry == r.device;
  if (!wasCurrent) {
    if (SInt32 e = DeviceInfoMakeCurrent(entry, 0)) return e;
  } else if (r.partitionID != partitionID && Valid(r.partitionIterator)) {
    // The wanted partition may lie before the current one, so the scan starts over.
    IOIteratorReset(r.partitionIterator);
  }
  while (r.partitionID != partitionID) {
    if (!Valid(r.wholeMedium)) {
      SetCString(r.partitionBSDName, sizeof r.partitionBSDName, r.bsdName);
      break;
    }
    if (ScanHFSPartitions() != 0) {
      // A failed scan answers 0 with an empty name and forgets the device.
      ClearRecord();
      return 0;
    }
    if (!Valid(r.partitionIterator)) {
      // The partitions ran out: the whole disk answers.
      SetCString(r.partitionBSDName, sizeof r.partitionBSDName, r.bsdName);
      break;
    }
  }
  // ID 0 equals the record's value when no partition was found, so the loop above did not run and
  // the name may still be empty.
  if (partitionID == 0 && r.partitionID == 0 && r.partitionBSDName[0] == 0)
    SetCString(r.partitionBSDName, sizeof r.partitionBSDName, r.bsdName);
  std::memcpy(name, r.partitionBSDName, kDeviceBSDNameSize);
  return 0;
}

SInt32 DeviceInfoGetATAFlags(io_object_t entry, Boolean* ejectable, Boolean* atapi, Boolean* cdScheme,
                             Boolean* noAppleMap) {
  if (DeviceInfoMakeCurrent(entry, kDeviceKindATA) != 0) return -1;
  if (ejectable) *ejectable = gRecord.ejectable;
  if (atapi) *atapi = gRecord.atapi;
  if (cdScheme) *cdScheme = gRecord.cdScheme;
  if (noAppleMap) *noAppleMap = gRecord.noAppleMap;
  return 0;
}

SInt32 DeviceInfoGetSCSIFlags(io_object_t entry, Boolean* ejectable, Boolean* cdScheme, Boolean* noAppleMap) {
  if (DeviceInfoMakeCurrent(entry, kDeviceKindSCSI) != 0) return -1;
  if (ejectable) *ejectable = gRecord.ejectable;
  if (cdScheme) *cdScheme = gRecord.cdScheme;
  if (noAppleMap) *noAppleMap = gRecord.noAppleMap;
  return 0;
}

Boolean DeviceInfoIsEjectable(io_object_t entry) {
  return DeviceInfoMakeCurrent(entry, 0) == 0 && gRecord.ejectable;
}

// A device that cannot be read counts as read-only, while DeviceInfoIsEjectable answers false for
// it.
Boolean DeviceInfoIsReadOnly(io_object_t entry) {
  return DeviceInfoMakeCurrent(entry, 0) != 0 || !gRecord.writable;
}

Boolean DeviceInfoIsAppleRAID(io_object_t entry) {
  return DeviceInfoMakeCurrent(entry, 0) == 0 && gRecord.appleRAID;
}

Boolean DeviceInfoIsPresent(io_object_t entry, SInt16 kind) {
  if (kind == 0) kind = DeviceInfoGetKind(entry);
  io_object_t device = gRecord.device;
  if (!Valid(device)) return false;
  io_name_t cls;
  bool hasClass = IOObjectGetClass(device, cls) == kIOReturnSuccess && cls[0] != 0;
  // For these two kinds the driver also needs a child entry to count as present; for the others a
  // class name is enough.
  if (kind == kDeviceKindSCSI || kind == kDeviceKindATA) {
    io_object_t child = FirstChild(device);
    bool hasChild = Valid(child);
    ReleaseIOObject(child);
    return hasClass && hasChild;
  }
  if (kind >= kDeviceKindFireWire && kind <= kDeviceKindDiskImage) return hasClass;
  return false;
}

// Walks the whole service plane and keeps the first two distinct controllers. A third ends the
// walk with -1, though the count of 2 is still handed out.
SInt32 DeviceInfoCountSCSIControllers(UInt16* count) {
  DeviceInfoRecord& r = gRecord;
  r.controllerCount = 0;
  ReleaseIOObject(r.controllers[0]);
  ReleaseIOObject(r.controllers[1]);
  r.controllers[0] = r.controllers[1] = 0;
  io_iterator_t it = 0;
  if (IORegistryCreateIterator(kIOMasterPortDefault, kIOServicePlane, kIORegistryIterateRecursively, &it) !=
      kIOReturnSuccess)
    return -1;
  SInt32 result = 0;
  while (io_object_t e = IOIteratorNext(it)) {
    if (IOObjectConformsTo(e, "IOSCSIParallelController")) {
      if (r.controllerCount == 0) {
        AssignIOObject(&r.controllers[0], e);
        r.controllerCount = 1;
      } else if (e != r.controllers[0] && e != r.controllers[1]) {
        if (r.controllerCount >= 2) {
          result = -1;
          IOObjectRelease(e);
          break;
        }
        AssignIOObject(&r.controllers[1], e);
        r.controllerCount = 2;
      }
    }
    IOObjectRelease(e);
  }
  IOObjectRelease(it);
  if (count) *count = r.controllerCount;
  return result;
}

void DeviceInfoForget() { ClearRecord(); }

// Searches below the entry, depth first, without testing the entry itself. The major number is
// compared as 16 bits, so 65550 equals 14; the minor as 32.
Boolean DeviceHasBSDNumber(io_object_t entry, SInt32 major, SInt32 minor) {
  io_iterator_t it = 0;
  if (!Valid(entry) || IORegistryEntryGetChildIterator(entry, kIOServicePlane, &it) != kIOReturnSuccess) return false;
  bool hit = false;
  while (!hit) {
    io_object_t child = IOIteratorNext(it);
    if (child == 0) break;
    SInt64 maj = 0, min = 0;
    if (Number(child, "BSD Major", &maj) && Number(child, "BSD Minor", &min) && SInt16(maj) == SInt16(major) &&
        SInt32(min) == minor)
      hit = true;
    else
      hit = DeviceHasBSDNumber(child, major, minor);
    IOObjectRelease(child);
  }
  IOObjectRelease(it);
  return hit;
}

SInt32 MatchATADevices(io_iterator_t* iterator, io_object_t* spare) {
  if (spare) *spare = 0;
  return Match(kDeviceKindATA, iterator);
}

SInt32 MatchSCSIDevices(io_iterator_t* iterator, io_object_t* spare) {
  if (spare) *spare = 0;
  SInt32 e = Match(kDeviceKindSCSI, iterator);
  if (e == 0) {
    UInt16 count = 0;
    // The result is ignored, so matching succeeds even when there are more than two controllers.
    DeviceInfoCountSCSIControllers(&count);
  }
  return e;
}

SInt32 MatchDiskImageDevices(io_iterator_t* iterator) { return Match(kDeviceKindDiskImage, iterator); }
SInt32 MatchUSBDevices(io_iterator_t* iterator) { return Match(kDeviceKindUSB, iterator); }
SInt32 MatchFireWireDevices(io_iterator_t* iterator) { return Match(kDeviceKindFireWire, iterator); }

SInt32 NextATADevice(io_iterator_t iterator, io_iterator_t* partitionIterator, io_object_t* entry) {
  return Next(kDeviceKindATA, iterator, partitionIterator, entry);
}
SInt32 NextSCSIDevice(io_iterator_t iterator, io_iterator_t* partitionIterator, io_object_t* entry) {
  return Next(kDeviceKindSCSI, iterator, partitionIterator, entry);
}
SInt32 NextDiskImageDevice(io_iterator_t iterator, io_iterator_t* partitionIterator, io_object_t* entry) {
  return Next(kDeviceKindDiskImage, iterator, partitionIterator, entry);
}
SInt32 NextUSBDevice(io_iterator_t iterator, io_iterator_t* partitionIterator, io_object_t* entry) {
  return Next(kDeviceKindUSB, iterator, partitionIterator, entry);
}
SInt32 NextFireWireDevice(io_iterator_t iterator, io_iterator_t* partitionIterator, io_object_t* entry) {
  return Next(kDeviceKindFireWire, iterator, partitionIterator, entry);
}

// Steps through the record's kind until its HFS partition is `entry`, testing the device already
// there first. Each device offers just the partition at which its read stopped.
SInt32 DeviceInfoAdvanceTo(io_object_t entry) {
  DeviceInfoRecord& r = gRecord;
  if (r.kind == 0) return 5;
  SInt16 kind = r.kind;
  for (int guard = 0; guard < 4096; ++guard) {
    if (r.hfsPartition == entry) return 0;
    io_object_t next = 0;
    SInt32 e = Next(kind, 0, nullptr, &next);
    // An error with an entry is a device that could not be read, and the search goes on past it.
    if (e != 0 && next == 0) return e;
  }
  return -1;
}

// Borrowed from the record, so retain it to keep it. It may be 0 or the kNoEntry marker, neither
// of which is an object.
io_object_t DeviceInfoHFSPartition() { return gRecord.hfsPartition; }
