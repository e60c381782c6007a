// How a block search decides that a block holds a match: bytes anywhere
// (exact or through the fold table), bytes at one offset, or the record
// header of a snapshot file. A match never spans two blocks.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "platform/toolbox/ToolboxTypes.h"

// Blocks laid end to end in memory, as a cache buffer holds them, and the
// order a walk visits them in.
struct QXBlockRun {
  const UInt8* bytes;
  UInt32 blockLength;
  UInt32 count;
  bool backwards;     // the last block first, down to the first
  UInt32 firstStart;  // where the search of the first visited block begins
  UInt32 laterStart;  // and of every other one
};

class QXSearchStrategy {
 public:
  explicit QXSearchStrategy(bool exact) : fExact(exact) {}
  virtual ~QXSearchStrategy() = default;
  QXSearchStrategy(const QXSearchStrategy&) = delete;
  QXSearchStrategy& operator=(const QXSearchStrategy&) = delete;

  // Keeps a copy of the pattern. False for an empty pattern, or one longer
  // than `maxLength` (the block size; 0: no limit): nothing is searched.
  virtual bool Prepare(const void* pattern, UInt32 length, UInt32 maxLength = 0);
  virtual UInt32 GetPatternLength() { return UInt32(fPattern.size()); }
  // The first match at or after `start` in the buffer; its offset in *outHit.
  virtual bool Find(const UInt8* buffer, UInt32 length, UInt32 start, UInt32* outHit) = 0;
  // What Find answers for each block of the run in visiting order, up to
  // the first that holds a match: its index in the run (0 = lowest in
  // memory) in *outIndex, the match's offset in it in *outHit.
  virtual bool FindInRun(const QXBlockRun& run, UInt32* outIndex, UInt32* outHit);

  bool IsExact() const { return fExact; }

 protected:
  UInt8 Key(UInt8 byte) const;

  std::vector<UInt8> fPattern;
  bool fExact;
};

// Bytes anywhere in the block. Two bytes of the pattern (the rarest-looking
// ones) are looked for 16 positions at a time, and only where both sit
// is the whole pattern compared; through the fold table each of the two
// stands for the one or two byte values that fold to it.
class QXBoyerMooreSearchStrategy : public QXSearchStrategy {
 public:
  using QXSearchStrategy::QXSearchStrategy;
  bool Prepare(const void* pattern, UInt32 length, UInt32 maxLength = 0) override;
  bool Find(const UInt8* buffer, UInt32 length, UInt32 start, UInt32* outHit) override;
  bool FindInRun(const QXBlockRun& run, UInt32* outIndex, UInt32* outHit) override;

  static constexpr size_t kNone = size_t(-1);
  // The first match at or after `start` in the bytes, blocks or not; kNone
  // when there is none.
  size_t Scan(const UInt8* bytes, size_t length, size_t start) const;

 private:
  bool Matches(const UInt8* at) const;
  size_t ScanOneByOne(const UInt8* bytes, size_t last, size_t pos) const;

  std::vector<UInt8> fKeys;  // the pattern through the key function
  UInt32 fAnchor[2] = {0, 0};
  // The byte values each anchor stands for (twice the same when one).
  UInt8 fAnchorBytes[2][2] = {};
};

class QXOffsetSearchStrategy : public QXSearchStrategy {
 public:
  QXOffsetSearchStrategy(bool exact, UInt32 offset) : QXSearchStrategy(exact), fOffset(offset) {}
  bool Find(const UInt8* buffer, UInt32 length, UInt32 start, UInt32* outHit) override;

 private:
  UInt32 fOffset;
};

// First word a known signature, second word a version from the entry's
// lowest up to 4095 above it. The pattern plays no part.
class QXKWBlockSearchStrategy : public QXSearchStrategy {
 public:
  QXKWBlockSearchStrategy();
  ~QXKWBlockSearchStrategy() override;
  bool Find(const UInt8* buffer, UInt32 length, UInt32 start, UInt32* outHit) override;

  struct Entry {
    OSType signature;
    SInt16 lowestVersion;
  };
  // The table the strategies share while any exists ('KWsr' 4200 when the
  // resource chain has one, else the built-in list).
  static const std::vector<Entry>& GetTable();
};
