// The block editor's resources as the program gets them: its own sources
// and the shared ones, as rez text for a test session.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/fixtures/TestSupport.h"

namespace editortest {

inline std::string ProgramResourceText() {
  std::vector<std::string> files;
  for (const char* folder : {"/resources/blockeditor", "/resources/shared"})
    for (const auto& entry : std::filesystem::directory_iterator(std::string(HALVIK_SOURCE_DIR) + folder))
      if (entry.path().extension() == ".r") files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  std::string text;
  for (const std::string& file : files) {
    const std::vector<uint8_t> bytes = testsupport::ReadFile(file);
    text.append(bytes.begin(), bytes.end());
    text += "\n";
  }
  return text;
}

}  // namespace editortest
