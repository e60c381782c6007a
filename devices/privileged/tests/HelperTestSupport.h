// Installing a helper tool (the real one or the scripted stand-in) under a
// test's platform root, where the client looks for it.
#pragma once

#include <string>

namespace helpertest {

std::string RealHelperBinary();
std::string FakeHelperBinary();
// Copies a program to the tool's path under the platform root (mode 0755).
void InstallTool(const std::string& platformRoot, const std::string& program);
std::string ToolPath(const std::string& platformRoot);

}  // namespace helpertest
