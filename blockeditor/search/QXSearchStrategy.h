// How a block search decides that a block holds a match: bytes anywhere
// (Boyer-Moore, exact or through the fold table), bytes at one offset, or
// the record header of a snapshot file. A match never spans two blocks.
#pragma once

#include <array>
#include <vector>

#include "platform/toolbox/ToolboxTypes.h"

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

  bool IsExact() const { return fExact; }

 protected:
  UInt8 Key(UInt8 byte) const;

  std::vector<UInt8> fPattern;
  bool fExact;
};

class QXBoyerMooreSearchStrategy : public QXSearchStrategy {
 public:
  using QXSearchStrategy::QXSearchStrategy;
  bool Prepare(const void* pattern, UInt32 length, UInt32 maxLength = 0) override;
  bool Find(const UInt8* buffer, UInt32 length, UInt32 start, UInt32* outHit) override;

 private:
  template <bool kExact>
  bool Scan(const UInt8* buffer, UInt32 length, UInt32 start, UInt32* outHit);

  std::array<SInt32, 256> fSkip = {};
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
