// What the wipe engine's tests share: a store that records every write
// with its bytes, a progress window that records what the wipes show and
// cancels on cue, the program's resources and a preferences file under a
// private platform root, and a count of the alerts shown.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "appframework/AlertsAndErrors.h"
#include "platform/resources/ResourceFileSpecs.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/rez/RezCompiler.h"
#include "platform/ui/core/Dialogs.h"
#include "tests/fixtures/TestSupport.h"
#include "volumes/hfs/tests/TestStores.h"
#include "wipe/engine/WipeErrors.h"
#include "wipe/engine/WipeProgress.h"
#include "wipe/model/YBAppState.h"
#include "wipe/model/YBObject.h"
#include "wipe/model/YBPrefs.h"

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
// once the object's cancelled flag is set.
class RecordingWindow : public WipeProgress {
 public:
  explicit RecordingWindow(YBObject* object = nullptr) : fObject(object) {}
  OSErr Check() override {
    checks++;
    if (onCheck) onCheck(*this);
    if (cancelAt && GetCount() >= cancelAt) return userCanceledErr;
    if (fObject && fObject->IsCancelled()) return userCanceledErr;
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
  YBObject* fObject;
};

inline std::vector<UInt8> Bytes(const std::string& s) { return std::vector<UInt8>(s.begin(), s.end()); }
inline std::vector<UInt8> PString(const std::string& s) {
  std::vector<UInt8> p(1, UInt8(s.size()));
  p.insert(p.end(), s.begin(), s.end());
  return p;
}

// A resource file compiled from source in a private folder, opened on the
// chain (and made the program's own file when asked) until the object goes.
class CompiledResources {
 public:
  CompiledResources(const std::string& source, bool programFile) {
    RezCompiler rez;
    rez.AddSource("resources.r", source);
    std::vector<uint8_t> fork;
    EXPECT_EQ(noErr, rez.BuildFork(&fork));
    testsupport::WriteFile(fDir / "resources.rsrc", fork);
    fSaved = CurResFile();
    fSavedProgram = LMGetCurApRefNum();
    fRef = OpenResFileAtPath((fDir / "resources.rsrc").c_str(), kResFileDataFork, fsRdPerm);
    EXPECT_GT(fRef, 0);
    if (programFile) LMSetCurApRefNum(fRef);
  }
  ~CompiledResources() {
    if (fRef > 0) CloseResFile(fRef);
    LMSetCurApRefNum(fSavedProgram);
    UseResFile(fSaved);
  }
  SInt16 ref() const { return fRef; }

 private:
  testsupport::TempDir fDir{"wipe-resources"};
  SInt16 fRef = 0, fSaved = 0, fSavedProgram = 0;
};

// The program's resource file (resources/wipe), optionally with further
// resources of the test's own (such as a 'Ptrn' 1) in it.
inline std::string WipeResourceSource(const std::string& extra = "") {
  std::string source;
  for (const char* file : {"WipeNames.r", "WipeErrors.r"}) {
    std::vector<uint8_t> bytes = testsupport::ReadFile(std::string(HALVIK_SOURCE_DIR) + "/resources/wipe/" + file);
    source.append(bytes.begin(), bytes.end());
    source += "\n";
  }
  return source + extra;
}

// Counts the alerts shown (answered at once, headless) and keeps their texts.
class AlertCounter {
 public:
  AlertCounter() {
    AddErrorTextProvider(GetWipeErrorText);
    SetModalDialogShownHook([this](DialogRef d) { texts.push_back(DialogText(d)); });
  }
  ~AlertCounter() {
    SetModalDialogShownHook(nullptr);
    RemoveErrorTextProvider(GetWipeErrorText);
  }
  std::vector<std::string> texts;
};

}  // namespace wipetest
