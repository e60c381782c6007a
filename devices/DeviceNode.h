// One open device node of the disk namespace (or a file of the private file
// system): the device layer's one way to open a node and move its bytes.
//
// Opening: the raw node "/dev/r" + BSD name first, then the block node
// "/dev/" + BSD name; an open refused with EACCES is asked of the privileged
// helper (request 17). A caller that needs another order or helper rule
// says so by the parameters.
//
// Writes behind: of a long run of writes, one after the other, at most
// two stretches of kWriteBehindBytes wait in the system's cache; each full
// stretch is started on its way to the medium and the one before it waited
// for. A writer of a whole disk thus moves at the medium's pace, and the
// flush that ends its pass is short. (Nothing is made durable: only a
// Synchronize does that.)
//
// Transfers: a raw node (a character device) moves whole device blocks at
// block boundaries only. ReadAt and WriteAt take any byte range: the whole
// blocks inside it move in one call straight between the node and the
// caller's memory, and a partial edge block goes through a scratch block
// (read, and for a write patched and written back).
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/toolbox/ToolboxTypes.h"

class DeviceNode {
 public:
  enum class Order : UInt8 {
    kRawFirst,    // "/dev/r" + name, then "/dev/" + name
    kBlockFirst,  // "/dev/" + name, then "/dev/r" + name
  };
  enum class Helper : UInt8 {
    kWhenRefused,  // opened directly; one refused with EACCES through the helper
    kUnlessRoot,   // opened directly by root, through the helper for anyone else
  };

  DeviceNode() = default;
  ~DeviceNode() { Close(); }
  DeviceNode(DeviceNode&& other) noexcept;
  DeviceNode& operator=(DeviceNode&& other) noexcept;
  DeviceNode(const DeviceNode&) = delete;
  DeviceNode& operator=(const DeviceNode&) = delete;

  // Opens a node of the BSD name with host open flags (closing any node
  // held before). 0, or the status of the last attempt: a Darwin errno, or
  // a negative local failure of the helper client.
  SInt32 Open(const char* bsdName, int flags, Order order = Order::kRawFirst,
              Helper helper = Helper::kWhenRefused);
  // Opens one path: a node, or a file of the private file system.
  SInt32 OpenPath(const std::string& path, int flags, Helper helper = Helper::kWhenRefused);
  // A duplicate of another node's descriptor, with its transfer rule.
  // 0 or a Darwin errno; nothing is held when the source holds nothing.
  SInt32 Duplicate(const DeviceNode& source);
  void Close();
  // Hands the descriptor to the caller, who closes it; the node holds nothing.
  int Release();

  bool IsOpen() const { return fDescriptor != -1; }
  int GetDescriptor() const { return fDescriptor; }
  int GetFlags() const { return fFlags; }
  const std::string& GetPath() const { return fPath; }
  // Whether the raw node's path was the one opened.
  bool IsRawPath() const { return fRawPath; }
  // The bytes a transfer moves in whole multiples of, at multiples of:
  // the device block size of a raw node, 1 for anything else.
  UInt32 GetTransferUnit() const { return fUnit; }

  // `count` bytes at byte `offset`. The bytes moved: all of them, fewer at
  // the node's end (or when an error cut a transfer short), or -1 with
  // errno when an error came before any byte.
  ssize_t ReadAt(UInt64 offset, void* buffer, size_t count);
  // As ReadAt. The edge blocks of a partial write are read first: when one
  // of them cannot be read whole nothing is written and the answer is 0 (at
  // the node's end) or -1 with errno.
  ssize_t WriteAt(UInt64 offset, const void* buffer, size_t count);
  // The node's data on its medium; 0 or -1 with errno.
  int Synchronize();
  // Has the system start reading `count` bytes at `offset` in (a hint: a
  // range it cannot take is let pass).
  void WillRead(UInt64 offset, UInt64 count);

  static constexpr UInt64 kWriteBehindBytes = 16 << 20;

  // "/dev/" or "/dev/r" followed by a BSD name.
  static std::string BlockPath(const char* bsdName);
  static std::string RawPath(const char* bsdName);

 private:
  SInt32 TryPath(const std::string& path, int flags, Helper helper);
  void LearnTransferUnit();
  // Whole units at a unit boundary, in as few calls as the node takes.
  ssize_t MoveWhole(UInt64 offset, void* buffer, size_t count, bool write);
  // After `count` bytes were written at `offset`.
  void WroteBehind(UInt64 offset, UInt64 count);

  int fDescriptor = -1;
  int fFlags = 0;
  bool fRawPath = false;
  UInt32 fUnit = 1;
  std::string fPath;
  // The run being written since the last stretch was started, and the
  // stretch on its way to the medium.
  UInt64 fRunStart = 0, fRunEnd = 0;
  UInt64 fSentStart = 0, fSentEnd = 0;
};
