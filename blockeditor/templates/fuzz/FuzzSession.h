// A headless session for the template fuzz targets: the toolkit's and the
// template classes, resources compiled from the given sources (files under
// the source tree, and inline text), alerts that show nothing, and one top
// commander.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "appframework/AlertsAndErrors.h"
#include "blockeditor/templates/QXTemplateView.h"
#include "blockeditor/templates/SmartFieldText.h"
#include "platform/resources/MemoryForkStore.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/rez/RezCompiler.h"
#include "platform/ui/core/LCommander.h"
#include "platform/ui/core/URegistrar.h"
#include "ui/TextClasses.h"
#include "ui/ToolkitClasses.h"

namespace fuzzsession {

inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

struct Session {
  // `folders` and `files` are relative to the source tree; `inline` is rez text.
  Session(const std::vector<std::string>& folders, const std::vector<std::string>& files, const std::string& text) {
    RegisterCoreClasses();
    RegisterToolkitClasses();
    RegisterAllTextClasses();
    RegisterTemplateViewClasses();
    SetSmartFieldAlertSink([](SInt16, SInt16, ConstStr255Param) {});
    SetAlertsSuppressed(true);
    RezCompiler rez;
    const std::filesystem::path source(HALVIK_SOURCE_DIR);
    for (const std::string& folder : folders)
      for (const auto& entry : std::filesystem::directory_iterator(source / folder))
        if (entry.path().extension() == ".r") rez.AddSource(entry.path().string(), ReadText(entry.path()));
    for (const std::string& file : files) rez.AddSource(file, ReadText(source / file));
    if (!text.empty()) rez.AddSource("inline.r", text);
    auto fork = std::make_shared<std::vector<uint8_t>>();
    if (rez.BuildFork(fork.get()) != noErr) std::abort();
    const SInt16 file = OpenResFileWithStore(std::make_unique<MemoryForkStore>(fork, false), fsRdPerm);
    if (file <= 0) std::abort();
    UseResFile(file);
    commander = new LCommander;
  }
  LCommander* commander = nullptr;
};

}  // namespace fuzzsession
