// The class registrar: a table from a layout's four-character class ID to
// the creator that builds an object of that class from its stream data.
// Registering an ID again replaces its creator. Appearance implementation
// IDs ('ibbt', ...) have a table of their own.
//
//   URegistrar::RegisterClass<LView>(FourCC("view"));
//   URegistrar::RegisterClass(FourCC("Mine"), &MyCreator);
//
// A creator answers what it built through SReanimated, so that the object
// reader can place and own it; RegisterClass<T> fills it in from T's bases.
#pragma once

#include <type_traits>
#include <vector>

#include "platform/ui/core/LAttachment.h"
#include "platform/ui/core/LCommander.h"
#include "platform/ui/core/LView.h"
#include "platform/ui/core/UModelTypes.h"

class LStream;

struct SReanimated {
  void* object = nullptr;
  LDeletionWatched* watched = nullptr;  // every object the reader builds is one
  void (*destroy)(void*) = nullptr;     // deletes `object` as its own class
  LPane* pane = nullptr;
  LView* view = nullptr;
  LCommander* commander = nullptr;
  LAttachable* attachable = nullptr;
  LAttachment* attachment = nullptr;
  LBroadcaster* broadcaster = nullptr;
  LListener* listener = nullptr;

  template <class T>
  static SReanimated Of(T* object) {
    static_assert(std::is_base_of_v<LDeletionWatched, T>, "objects built from layouts can be watched");
    SReanimated r;
    r.object = object;
    r.watched = object;
    r.destroy = [](void* p) { delete static_cast<T*>(p); };
    if constexpr (std::is_base_of_v<LPane, T>) r.pane = object;
    if constexpr (std::is_base_of_v<LView, T>) r.view = object;
    if constexpr (std::is_base_of_v<LCommander, T>) r.commander = object;
    if constexpr (std::is_base_of_v<LAttachable, T>) r.attachable = object;
    if constexpr (std::is_base_of_v<LAttachment, T>) r.attachment = object;
    if constexpr (std::is_base_of_v<LBroadcaster, T>) r.broadcaster = object;
    if constexpr (std::is_base_of_v<LListener, T>) r.listener = object;
    return r;
  }
};

typedef SReanimated (*ClassCreatorFunc)(LStream* stream);
typedef void* (*ImpCreatorFunc)(LStream* stream);

class URegistrar {
 public:
  static void RegisterClass(ClassIDT id, ClassCreatorFunc creator);
  template <class T>
  static void RegisterClass(ClassIDT id) {
    RegisterClass(id, [](LStream* stream) { return SReanimated::Of(new T(stream)); });
  }
  static void UnregisterClass(ClassIDT id);
  static ClassCreatorFunc FindClassCreator(ClassIDT id);
  // Registered IDs in the order first registered.
  static std::vector<ClassIDT> RegisteredClasses();
  // Empties both tables (a fresh registrar for each test).
  static void DisposeClassTable();

  static void RegisterImp(ClassIDT id, ImpCreatorFunc creator);
  static ImpCreatorFunc FindImpCreator(ClassIDT id);
};

// Registers the object model's own classes: 'pane', 'view', 'offv', 'plac',
// 'prnt', 'mpvw', 'tabg', the window 'wind', and the attachments 'wtha',
// 'ksca', 'cers', 'cena', 'brda', 'cmat'.
void RegisterModelClasses();

// Registers every class of the class library that layouts can name: the
// object model's, the windows', the text panes', the controls with their
// implementations, the decorations and the tables. Tools that build any
// layout (uidump) and tests that want all of them call this one.
void RegisterCoreClasses();
