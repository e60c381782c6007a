// Helpers of the tool's tests: an installed suite under a private platform
// root, captured standard streams, a recording log sink, and the driven
// clock.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "snapshot/SnapshotLog.h"
#include "tests/fixtures/TestSupport.h"

namespace toolltest {

const std::string kSnapwarden = std::string(HALVIK_BINARY_DIR) + "/snapshot/Snapwarden";
const std::string kInstallScript = std::string(HALVIK_SOURCE_DIR) + "/scripts/install-suite.sh";

// Installs the suite under the root; false (with a failure) when it could not.
bool InstallSuite(const std::string& root);

// Collects what is written to a descriptor (1 or 2) while it lives.
class Capture {
 public:
  explicit Capture(int fd);
  ~Capture();
  // Ends the capture early and gives the text.
  std::string Text();

 private:
  int fFd, fSaved, fRead;
  bool fDone;
  std::string fText;
};

class RecordingSink : public SnapshotLogSink {
 public:
  void Open(const char* ident, int, int) override {
    ++opens;
    this->ident = ident;
  }
  void Send(int, const char* line) override { lines.push_back(line); }
  void Close() override { ++closes; }
  int opens = 0, closes = 0;
  std::string ident;
  std::vector<std::string> lines;
};

// Runs the tool in this process with an argument vector.
int RunTool(const std::vector<std::string>& args);

// The suite's clock driven from the real date, so that sleeps take no time.
class DrivenClock {
 public:
  DrivenClock();
  ~DrivenClock();
  // Unix seconds as the tool sees them.
  long Now() const;
};

}  // namespace toolltest
