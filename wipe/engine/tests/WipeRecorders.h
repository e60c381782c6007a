// What the wipe engine's tests record: a store that keeps every write with
// its bytes, and a progress window that keeps what the wipes show and
// cancels on cue.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "volumes/hfs/tests/TestStores.h"
#include "wipe/engine/WipeProgress.h"

namespace wipetest {

// A memory store that keeps each write's offset and bytes, and whether a
// flush came between it and the write before.
class RecordingStore : public teststores::TestIO {
 public:
  struct Write {
    UInt64 at;
    std::vector<UInt8> bytes;
    bool flushedBefore;
  };
  using teststores::TestIO::TestIO;
  // `length` bytes of a pattern that no wipe writes.
  static RecordingStore* Filled(size_t length, uint8_t seed) {
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; i++) bytes[i] = uint8_t(seed + i * 13 + (i >> 8));
    return new RecordingStore(bytes);
  }
  OSErr WriteAt(const void* b, UInt64 p, UInt32 n, UInt32* moved) override {
    const UInt8* bytes = static_cast<const UInt8*>(b);
    writes.push_back({p, std::vector<UInt8>(bytes, bytes + n), flushed});
    flushed = false;
    return teststores::TestIO::WriteAt(b, p, n, moved);
  }
  OSErr Flush() override {
    flushed = true;
    return teststores::TestIO::Flush();
  }
  std::vector<Write> writes;
  bool flushed = true;
};

// The progress window as a recorder: maxima, bars, item counts and texts.
// Its check cancels (-128) once the count reaches `cancelAt` (0: never) or
// once its object (when it has one) was cancelled.
class RecordingWindow : public WipeProgress {
 public:
  RecordingWindow() = default;
  // Cancels once the program's object says it was cancelled.
  template <class Object>
  explicit RecordingWindow(Object* object)
      : fCancelled([object] { return object != nullptr && object->IsCancelled(); }) {}
  OSErr Check() override {
    checks++;
    if (onCheck) onCheck(*this);
    if (cancelAt && GetCount() >= cancelAt) return userCanceledErr;
    if (fCancelled && fCancelled()) return userCanceledErr;
    return noErr;
  }
  UInt32 GetItemCount() override { return itemCount; }
  OSErr SetItemCount(UInt32 count) override {
    itemCount = count;
    itemCounts.push_back(count);
    return Check();
  }
  OSErr SetItemText(ConstStr255Param text) override {
    texts.push_back(std::string(reinterpret_cast<const char*>(text + 1), text[0]));
    return Check();
  }
  OSErr SetItemText(const HFSUniStr255& text) override {
    std::string ascii;
    for (UInt16 i = 0; i < text.length; i++) ascii += text.unicode[i] < 0x80 ? char(text.unicode[i]) : '?';
    texts.push_back(ascii);
    return Check();
  }
  void ShowBar(UInt32 value, UInt32 maximum) override {
    barValue = value;
    barMaximum = maximum;
  }
  void Record() { maxima.push_back(GetMaximum()); }

  UInt64 cancelAt = 0;
  std::function<void(RecordingWindow&)> onCheck;
  int checks = 0;
  UInt32 itemCount = 0;
  std::vector<UInt32> itemCounts;
  std::vector<std::string> texts;
  std::vector<UInt64> maxima;
  UInt32 barValue = 0, barMaximum = 0;

 private:
  std::function<bool()> fCancelled;
};

}  // namespace wipetest
