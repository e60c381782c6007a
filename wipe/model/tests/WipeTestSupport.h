// What the tests of the wipes through the program's objects share: the
// engine's recorders (a store that keeps every write, a progress window),
// the program's resources and a preferences file under a private platform
// root, and a count of the alerts shown.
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
#include "wipe/engine/WipeErrors.h"
#include "wipe/engine/tests/WipeRecorders.h"
#include "wipe/model/YBAppState.h"
#include "wipe/model/YBObject.h"
#include "wipe/model/YBPrefs.h"

namespace wipetest {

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
