// What the toolkit's fuzz targets share: a resource file compiled from text
// for the layouts to find, the test whether the reader's result belongs to
// something that deletes it, and the two ways an input is built - into a
// view with a port, or as a top-level object under a commander - with the
// cleanup after each input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/resources/MemoryForkStore.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/rez/RezCompiler.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/core/LCommander.h"
#include "platform/ui/core/LView.h"
#include "platform/ui/core/UReanimator.h"

namespace toolkitfuzz {

// Compiles `source` and puts it on top of the resource chain.
inline void UseResources(const char* source) {
  RezCompiler rez;
  rez.AddSource("fuzz.r", source);
  auto fork = std::make_shared<std::vector<uint8_t>>();
  if (rez.BuildFork(fork.get()) != noErr) return;
  const SInt16 file = OpenResFileWithStore(std::make_unique<MemoryForkStore>(fork, false), fsRdPerm);
  if (file > 0) UseResFile(file);
}

// A built object that its super view, super commander or host deletes.
inline bool Owned(const SReanimated& r) {
  return (r.pane && r.pane->GetSuperView()) || (r.commander && r.commander->GetSuperCommander()) ||
         (r.attachment && r.attachment->GetOwnerHost() && r.attachment->IsOwnedByHost());
}

inline void CollectPanes(LPane* pane, std::vector<LPane*>& out) {
  out.push_back(pane);
  if (auto* view = dynamic_cast<LView*>(pane))
    for (LPane* sub : view->GetSubPanes()) CollectPanes(sub, out);
}

// Builds the input into a 320 x 200 view on `port`; `exercise(top)` runs
// when the input built something the view keeps.
template <class Exercise>
void BuildInView(GrafPtr port, const uint8_t* data, size_t size, Exercise exercise) {
  SPaneInfo info;
  info.paneID = 1;
  info.width = 320;
  info.height = 200;
  auto* top = new LView(info, SViewInfo{{320, 200}, {0, 0}, {1, 1}, false});
  top->SetMacPort(port);
  auto* commander = new LCommander;
  try {
    const SReanimated built = UReanimator::ReadObjects(data, size, top, commander);
    if (built.object && !Owned(built))
      built.destroy(built.object);
    else if (size > 0)
      exercise(top);
  } catch (const ToolboxException&) {
  }
  LCommander::SwitchTarget(nullptr);
  delete top;
  delete commander;
}

// Builds the input as a top-level object under a commander; `take(built)`
// answers whether it dealt with the result (a window it closed, say).
template <class Take>
void BuildUnderCommander(const uint8_t* data, size_t size, Take take) {
  auto* commander = new LCommander;
  try {
    const SReanimated built = UReanimator::ReadObjects(data, size, nullptr, commander);
    if (!take(built) && built.object && !Owned(built)) built.destroy(built.object);
  } catch (const ToolboxException&) {
  }
  LCommander::SwitchTarget(nullptr);
  delete commander;
}

}  // namespace toolkitfuzz
