#include "devices/privileged/tests/HelperTestSupport.h"

#include <sys/stat.h>

#include "platform/helper/HelperWire.h"
#include "tests/fixtures/TestSupport.h"

namespace helpertest {

std::string RealHelperBinary() { return std::string(HALVIK_BINARY_DIR) + "/platform/helper/VekHelper"; }
std::string FakeHelperBinary() { return std::string(HALVIK_BINARY_DIR) + "/devices/privileged/FakeVekHelper"; }

std::string ToolPath(const std::string& platformRoot) { return platformRoot + kHelperToolPath; }

void InstallTool(const std::string& platformRoot, const std::string& program) {
  std::string path = ToolPath(platformRoot);
  testsupport::MakeDirs(path.substr(0, path.find_last_of('/')));
  testsupport::WriteFile(path, testsupport::ReadFile(program));
  ::chmod(path.c_str(), 0755);
}

}  // namespace helpertest
