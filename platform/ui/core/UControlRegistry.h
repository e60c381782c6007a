// One call registers the class library's standard controls with the
// registrar, another their implementations (the Appearance look).
//
//   classes: 'sctl' 'popm' 'push' 'bbut' 'chbx' 'rdbt' 'dtri' 'sepl' 'popb'
//            'stxt' 'pbar' 'sbar' 'sclv' 'rgpv' 'radg' 'butn' 'cicn' 'tbut'
//            'dlog' 'tabs'
//   implementations: 'ipbt' 'icbx' 'irdb' 'ibbt' 'ipop' 'isba' 'isep' 'idst'
//            'istx' 'ipgb' 'itab'
// The decorations ('gbox', 'icnp', 'pict', 'fbrd') register with
// RegisterDecorationClasses (LDecorations.h).
// The implementation table stays open: a program registers its own IDs
// the same way (URegistrar::RegisterImp).
#pragma once

#include "platform/ui/core/URegistrar.h"

class LControlImp;

struct UControlRegistry {
  static void RegisterClasses();
  static void RegisterAMClasses();
  // An implementation class made with no stream data of its own.
  template <class T>
  static void RegisterImp(ClassIDT id) {
    URegistrar::RegisterImp(id, [](LStream* stream) -> void* { return static_cast<LControlImp*>(new T(stream)); });
  }
};
