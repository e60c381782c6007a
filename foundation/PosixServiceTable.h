// A fixed table of POSIX file services behind one call interface, for code
// that reaches files through a replaceable set of functions. Values cross
// it in Darwin's numbering (open flags, errno, the stat record of
// DarwinFiles.h); the table translates them for Linux.
//
// Results are those of the system calls (-1 with errno), or true/false for
// the bool entries. Sizes and positions are 64-bit. Strings and records the
// table allocates are freed with free() (or the table's own free entries).
#pragma once

#include <sys/types.h>

#include <cstddef>

#include "platform/posix/DarwinFiles.h"
#include "platform/toolbox/ToolboxTypes.h"

struct PosixServiceTable {
  // 1: a copy of the string.
  bool (*duplicateString)(const char* string, char** copy);
  // 2: room for one stat record.
  bool (*allocateStat)(darwin::Stat** record);
  // 3: open with Darwin's flags; EINVAL for flags Linux has no counterpart for.
  int (*open)(const char* path, int32_t darwinFlags);
  // 4: the resource fork: "path/..namedfork/rsrc", or the AppleDouble file
  // "._leaf" beside the file where there are no named forks.
  int (*openResourceFork)(const char* path, int32_t darwinFlags);
  // 5: close; a failure is also reported on standard error as "UserClose".
  int (*close)(int fd);
  // 6, 7
  ssize_t (*read)(int fd, void* buffer, size_t count);
  ssize_t (*write)(int fd, const void* buffer, size_t count);
  // 8: the new position.
  SInt64 (*seek)(int fd, SInt64 offset, int whence);
  // 9: the length; the position stays where it was.
  SInt64 (*length)(int fd);
  // 10
  int (*truncate)(int fd, UInt64 length);
  // 11: the text after the last '/'. With `allocate` a new string in
  // *copy; otherwise into the caller's *copy of bufferSize bytes, false when
  // it does not fit.
  bool (*leafName)(const char* path, char** copy, bool allocate, size_t bufferSize);
  // 12, 13
  bool (*statDescriptor)(int fd, darwin::Stat* record);
  bool (*statLink)(const char* path, darwin::Stat* record);
  // 14: unlinks the name; the file's data stays for its other names.
  bool (*deleteFile)(const char* path);
  // 15: the mode (also in *mode), -1 when the item cannot be read.
  SInt32 (*mode)(const char* path, UInt16* mode);
  // 16
  int (*setMode)(const char* path, mode_t mode);
  // 17: creates the file, failing when the name exists.
  int (*createExclusively)(const char* path, mode_t mode);
  // 18, 19: an advisory write lock on a range, and its release.
  bool (*lockRange)(int fd, SInt64 start, SInt64 length);
  bool (*unlockRange)(int fd, SInt64 start, SInt64 length);
  // 20: a new empty file of a unique name in the temporary folder ($TMPDIR,
  // else /var/tmp/, which must be readable, writable and searchable by all),
  // created exclusively and closed; its path in *path.
  bool (*temporaryName)(char** path);
  // 21: the same, left open: the descriptor, or -1.
  int (*temporaryFile)(char** path);
  // 22-26: fields of a path or a stat record (0, or -1 for the serial
  // number, without one).
  UInt16 (*fileType)(const char* path);
  UInt16 (*fileTypeOfStat)(const darwin::Stat* record);
  SInt64 (*statusChangeTime)(const darwin::Stat* record);
  SInt64 (*modificationTime)(const darwin::Stat* record);
  UInt64 (*serialNumber)(const darwin::Stat* record);
  // 27-30
  void* (*allocate)(size_t size);
  void (*free)(void* block);
  void* (*allocate2)(size_t size);
  void (*free2)(void* block);
};

extern const PosixServiceTable gPosixServiceTable;
extern const PosixServiceTable* gPosixServices;

// The template of the temporary names.
constexpr const char* kTemporaryNameTemplate = "Vek.Unix.XXXXXXXXXX";
