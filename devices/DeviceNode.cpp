/*
 * Opens a node directly or through the helper, owns its one descriptor and moves byte ranges over
 * it. Open and OpenPath close what was held, then TryPath records the new descriptor and has
 * LearnTransferUnit find the block size that ReadAt and WriteAt later obey. Both transfers end in
 * MoveWhole, where pread and pwrite are called and from which writes are reported to WroteBehind.
 * Close puts every field back to its starting value, so one object can be opened again and again.
 */
#include "devices/DeviceNode.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "devices/privileged/HelperClient.h"
#include "platform/posix/BlockRange.h"
#include "platform/posix/PosixSeam.h"

// The default member values are set before this body runs, so the Close inside the assignment
// finds -1 and closes nothing.
DeviceNode::DeviceNode(DeviceNode&& other) noexcept { *this = std::move(other); }

DeviceNode& DeviceNode::operator=(DeviceNode&& other) noexcept {
  if (this == &other) return *this;
  Close();
  fDescriptor = other.fDescriptor;
  fFlags = other.fFlags;
  fRawPath = other.fRawPath;
  fUnit = other.fUnit;
  fPath = std::move(other.fPath);
  // Cleared before the source's Close, which would otherwise close the descriptor that now belongs
  // here.
  other.fDescriptor = -1;
  other.Close();
  return *this;
}

std::string DeviceNode::BlockPath(const char* bsdName) { return std::string("/dev/") + bsdName; }
std::string DeviceNode::RawPath(const char* bsdName) { return std::string("/dev/r") + bsdName; }

SInt32 DeviceNode::TryPath(const std::string& path, int flags, Helper helper) {
  int fd = -1;
  SInt32 status;
  if (helper == Helper::kUnlessRoot && geteuid() != 0) {
    status = HelperOpenFile(path.c_str(), flags, &fd);
  } else {
    fd = seam::open(path.c_str(), flags);
    status = fd >= 0 ? 0 : errno;
    // The node may be one this user may not open: the helper opens it and
    // passes the descriptor.
    if (status == darwin::kEACCES && helper == Helper::kWhenRefused) status = HelperOpenFile(path.c_str(), flags, &fd);
  }
  if (status != 0) return status;
  // Fields are set only on success, so a failed first path leaves Open nothing to undo before it
  // tries the second.
  fDescriptor = fd;
  fFlags = flags;
  fPath = path;
  LearnTransferUnit();
  return 0;
}

void DeviceNode::LearnTransferUnit() {
  fUnit = 1;
  struct stat st;
  // Block nodes and plain files keep unit 1, as does a node whose fstat fails; a character device
  // reporting 4096 gets unit 4096.
  if (seam::fstat(fDescriptor, &st) == 0 && S_ISCHR(st.st_mode) && st.st_blksize > 1) fUnit = UInt32(st.st_blksize);
}

SInt32 DeviceNode::Open(const char* bsdName, int flags, Order order, Helper helper) {
  Close();
  // Without a name the paths would be "/dev/r" and "/dev/": no device.
  if (bsdName == nullptr || bsdName[0] == 0) return darwin::kENXIO;
  const bool rawFirst = order == Order::kRawFirst;
  const std::string first = rawFirst ? RawPath(bsdName) : BlockPath(bsdName);
  const std::string second = rawFirst ? BlockPath(bsdName) : RawPath(bsdName);
  if (TryPath(first, flags, helper) == 0) {
    fRawPath = rawFirst;
    return 0;
  }
  // The first path's status is dropped: if the raw node fails with ENOENT and the block node with
  // EBUSY, the caller sees EBUSY.
  SInt32 status = TryPath(second, flags, helper);
  if (status == 0) fRawPath = !rawFirst;
  return status;
}

SInt32 DeviceNode::OpenPath(const std::string& path, int flags, Helper helper) {
  Close();
  return TryPath(path, flags, helper);
}

SInt32 DeviceNode::Duplicate(const DeviceNode& source) {
  Close();
  if (!source.IsOpen()) return 0;
  int fd = seam::dup(source.fDescriptor);
  if (fd < 0) return errno;
  fDescriptor = fd;
  fFlags = source.fFlags;
  fRawPath = source.fRawPath;
  fUnit = source.fUnit;
  fPath = source.fPath;
  return 0;
}

void DeviceNode::Close() {
  if (fDescriptor != -1) seam::close(fDescriptor);
  fDescriptor = -1;
  fFlags = 0;
  fRawPath = false;
  fUnit = 1;
  fPath.clear();
  fRunStart = fRunEnd = fSentStart = fSentEnd = 0;
}

// With 1 MiB writes from 0, the 16th starts the stretch 0 to 16 MiB; the 32nd starts 16 to 32 MiB
// and then waits for the first.
void DeviceNode::WroteBehind(UInt64 offset, UInt64 count) {
  // A write elsewhere starts a new run; what the old one left is the
  // flush's.
  if (offset != fRunEnd || fRunEnd == fRunStart) fRunStart = offset;
  fRunEnd = offset + count;
  if (fRunEnd - fRunStart < kWriteBehindBytes) return;
  // Advice only: a node that cannot take it is written all the same.
  (void)seam::writeback(fDescriptor, off_t(fRunStart), off_t(fRunEnd - fRunStart), false);
  // The new stretch is started before the older one is waited for, so the medium has work during
  // the wait.
  if (fSentEnd > fSentStart)
    (void)seam::writeback(fDescriptor, off_t(fSentStart), off_t(fSentEnd - fSentStart), true);
  fSentStart = fRunStart;
  fSentEnd = fRunEnd;
  fRunStart = fRunEnd;
}

int DeviceNode::Release() {
  int fd = fDescriptor;
  // With -1 in place, Close resets the other fields without closing the descriptor being handed
  // out.
  fDescriptor = -1;
  Close();
  return fd;
}

int DeviceNode::Synchronize() { return seam::fdatasync(fDescriptor); }

void DeviceNode::WillRead(UInt64 offset, UInt64 count) {
  // An empty range would stand for the whole node.
  const UInt64 kLimit = UInt64(INT64_MAX);
  // The offset is tested first so that the subtraction cannot wrap, and no sum is formed that
  // could overflow.
  if (fDescriptor == -1 || count == 0 || offset > kLimit || count > kLimit - offset) return;
  (void)seam::posix_fadvise(fDescriptor, off_t(offset), off_t(count), POSIX_FADV_WILLNEED);
}

ssize_t DeviceNode::MoveWhole(UInt64 offset, void* buffer, size_t count, bool write) {
  UInt8* bytes = static_cast<UInt8*>(buffer);
  size_t done = 0;
  while (done < count) {
    ssize_t n = write ? seam::pwrite(fDescriptor, bytes + done, count - done, off_t(offset + done))
                      : seam::pread(fDescriptor, bytes + done, count - done, off_t(offset + done));
    if (n < 0) {
      if (errno == darwin::kEINTR) continue;
      return done ? ssize_t(done) : -1;
    }
    if (n == 0) break;
    // With unit 4096, a call that moves 5000 of 8192 bytes ends the loop, since 5000 leaves a
    // remainder of 904; with unit 1 the loop goes on.
    done += size_t(n);
    // A raw node would refuse a next call that starts inside a block.
    if (done % fUnit != 0) break;
  }
  if (write && done > 0) WroteBehind(offset, done);
  return ssize_t(done);
}

ssize_t DeviceNode::ReadAt(UInt64 offset, void* buffer, size_t count) {
  if (fDescriptor == -1) {
    errno = darwin::kEBADF;
    return -1;
  }
  std::vector<UInt8> scratch;
  BlockRangeRead r = ReadBlockRange(offset, buffer, count, fUnit, scratch, [&](UInt64 at, void* into, size_t bytes) {
    return MoveWhole(at, into, bytes, false);
  });
  // An error after some bytes have moved is not reported here; the caller sees only a short count.
  if (r.error != 0 && r.moved == 0) {
    errno = r.error;
    return -1;
  }
  return ssize_t(r.moved);
}

ssize_t DeviceNode::WriteAt(UInt64 offset, const void* buffer, size_t count) {
  if (fDescriptor == -1) {
    errno = darwin::kEBADF;
    return -1;
  }
  const UInt64 unit = fUnit;
  // MoveWhole takes one pointer type for both directions; when writing it only reads from the
  // buffer.
  void* bytes = const_cast<void*>(buffer);
  if (count == 0 || (offset % unit == 0 && count % unit == 0)) return MoveWhole(offset, bytes, count, true);

  const UInt8* in = static_cast<const UInt8*>(buffer);
  const UInt64 end = offset + count;
  const UInt64 head = offset % unit, tail = end % unit;
  // With unit 512, offset 1000 and count 2000, end is 3000, head 488, tail 440, and the edge
  // blocks start at 512 and 2560. Using end - 1 keeps an end on a boundary in the block before it.
  const UInt64 firstBlock = offset - head, lastBlock = (end - 1) - (end - 1) % unit;
  // A range inside one block counts as a head even when it starts on the boundary, so that block
  // is patched once and never treated as a tail too.
  const bool headPartial = head != 0 || (firstBlock == lastBlock);
  const bool tailPartial = tail != 0 && lastBlock != firstBlock;

  // Both edge blocks are read before anything is written, so that a block
  // that cannot be read leaves the whole write undone.
  std::vector<UInt8> scratch(size_t(unit) * 2);
  UInt8* headBlock = scratch.data();
  UInt8* tailBlock = scratch.data() + unit;
  if (headPartial) {
    ssize_t got = MoveWhole(firstBlock, headBlock, size_t(unit), false);
    if (got < 0) return -1;
    if (UInt64(got) != unit) return 0;
  }
  if (tailPartial) {
    ssize_t got = MoveWhole(lastBlock, tailBlock, size_t(unit), false);
    if (got < 0) return -1;
    if (UInt64(got) != unit) return 0;
  }

  size_t done = 0;
  if (headPartial) {
    const size_t take = size_t(std::min<UInt64>(count, unit - head));
    std::memcpy(headBlock + head, in, take);
    ssize_t put = MoveWhole(firstBlock, headBlock, size_t(unit), true);
    if (put < 0) return -1;
    if (UInt64(put) != unit) return 0;
    // Counts the caller's bytes, not the block's: 24 in the example above, though 512 were
    // written.
    done = take;
    if (done == count) return ssize_t(done);
  }
  const size_t whole = size_t((count - done) / unit * unit);
  if (whole != 0) {
    ssize_t put = MoveWhole(offset + done, const_cast<UInt8*>(in) + done, whole, true);
    if (put < 0) return done ? ssize_t(done) : -1;
    done += size_t(put);
    // Stopping here keeps the count a gapless prefix; writing the tail as well would leave a hole
    // before it.
    if (size_t(put) < whole) return ssize_t(done);
  }
  if (tailPartial) {
    // What remains is exactly the tail: 2000 - 24 - 1536 = 440 bytes, laid over the start of the
    // block read earlier.
    std::memcpy(tailBlock, in + done, count - done);
    ssize_t put = MoveWhole(lastBlock, tailBlock, size_t(unit), true);
    if (put < 0) return done ? ssize_t(done) : -1;
    if (UInt64(put) == unit) done = count;
  }
  return ssize_t(done);
}
