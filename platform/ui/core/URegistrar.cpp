/*
 * Keeps the ID-to-creator tables behind URegistrar and fills them with the library's classes. Put,
 * Get and Table are templates on the creator's function type, and that type alone selects the
 * table. Lookups scan from the front, and an unknown ID answers null. Registration has to come
 * before any layout that names the ID is read.
 */
#include "platform/ui/core/URegistrar.h"

#include <algorithm>
#include <utility>

#include "platform/ui/core/LCMAttachment.h"
#include "platform/ui/core/LDecorations.h"
#include "platform/ui/core/LMLTEPane.h"
#include "platform/ui/core/LStandardAttachments.h"
#include "platform/ui/core/LTableView.h"
#include "platform/ui/core/LTextEditView.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/UControlRegistry.h"

namespace {
// One vector exists for each F. ClassCreatorFunc and ImpCreatorFunc are different types, so a
// class and an implementation can share an ID without clashing.
template <typename F>
std::vector<std::pair<ClassIDT, F>>& Table() {
  // Never destroyed: registrations may be looked up while statics go.
  static auto* table = new std::vector<std::pair<ClassIDT, F>>;
  return *table;
}

// Replaces an existing entry in place, so each ID appears once and keeps its original position.
template <typename F>
void Put(ClassIDT id, F f) {
  auto& t = Table<F>();
  for (auto& entry : t)
    if (entry.first == id) {
      entry.second = f;
      return;
    }
  t.emplace_back(id, f);
}

template <typename F>
F Get(ClassIDT id) {
  for (auto& entry : Table<F>())
    if (entry.first == id) return entry.second;
  return nullptr;
}
}  // namespace

void URegistrar::RegisterClass(ClassIDT id, ClassCreatorFunc creator) {
  // A null creator removes the entry and is never stored, so a null answer from FindClassCreator
  // always means the ID is not registered.
  if (!creator) {
    UnregisterClass(id);
    return;
  }
  Put(id, creator);
}

void URegistrar::UnregisterClass(ClassIDT id) {
  std::erase_if(Table<ClassCreatorFunc>(), [id](const auto& e) { return e.first == id; });
}

ClassCreatorFunc URegistrar::FindClassCreator(ClassIDT id) { return Get<ClassCreatorFunc>(id); }

std::vector<ClassIDT> URegistrar::RegisteredClasses() {
  std::vector<ClassIDT> ids;
  for (auto& e : Table<ClassCreatorFunc>()) ids.push_back(e.first);
  return ids;
}

// Only the entries go; the vectors remain, so classes can be registered again straight away.
void URegistrar::DisposeClassTable() {
  Table<ClassCreatorFunc>().clear();
  Table<ImpCreatorFunc>().clear();
}

// As with classes, a null creator removes the ID from the implementation table.
void URegistrar::RegisterImp(ClassIDT id, ImpCreatorFunc creator) {
  if (creator)
    Put(id, creator);
  else
    std::erase_if(Table<ImpCreatorFunc>(), [id](const auto& e) { return e.first == id; });
}

ImpCreatorFunc URegistrar::FindImpCreator(ClassIDT id) { return Get<ImpCreatorFunc>(id); }

void RegisterModelClasses() {
  URegistrar::RegisterClass<LOffscreenView>(FourCC("offv"));
  URegistrar::RegisterClass<LPane>(FourCC("pane"));
  URegistrar::RegisterClass<LPlaceHolder>(FourCC("plac"));
  URegistrar::RegisterClass<LPrintout>(FourCC("prnt"));
  URegistrar::RegisterClass<LView>(FourCC("view"));
  URegistrar::RegisterClass<LMultiPanelView>(FourCC("mpvw"));
  URegistrar::RegisterClass<LTabGroup>(FourCC("tabg"));
  URegistrar::RegisterClass<LWindowThemeAttachment>(FourCC("wtha"));
  URegistrar::RegisterClass<LKeyScrollAttachment>(FourCC("ksca"));
  URegistrar::RegisterClass<LColorEraseAttachment>(FourCC("cers"));
  URegistrar::RegisterClass<LCmdEnablerAttachment>(FourCC("cena"));
  URegistrar::RegisterClass<LBorderAttachment>(FourCC("brda"));
  URegistrar::RegisterClass<LCMAttachment>(FourCC("cmat"));
  RegisterWindowClasses();
}

// Nothing here checks for IDs already present: a creator that a program registered earlier under
// one of these IDs is replaced, so a program's own overrides belong after this call.
void RegisterCoreClasses() {
  RegisterModelClasses();
  RegisterTextPaneClasses();
  UControlRegistry::RegisterClasses();
  UControlRegistry::RegisterAMClasses();
  RegisterDecorationClasses();
  RegisterTableClasses();
  URegistrar::RegisterClass<LMLTEPane>(FourCC("mlte"));
}
