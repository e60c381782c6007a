/*
 * Ties four classes to the class ID constants from their own headers; this must happen before the
 * class library reads a layout that uses them.
 */
#include "ui/ModifierClasses.h"

#include "platform/ui/core/URegistrar.h"
#include "ui/ZControlModifier.h"
#include "ui/ZDescriptorModifier.h"
#include "ui/ZIconRefBevelButton.h"
#include "ui/ZNewIconRefPane.h"

void RegisterModifierClasses() {
  URegistrar::RegisterClass<ZDescriptorModifier>(kZDescriptorModifierClassID);
  URegistrar::RegisterClass<ZControlModifier>(kZControlModifierClassID);
  URegistrar::RegisterClass<ZNewIconRefPane>(kZNewIconRefPaneClassID);
  URegistrar::RegisterClass<ZIconRefBevelButton>(kZIconRefBevelButtonClassID);
}
