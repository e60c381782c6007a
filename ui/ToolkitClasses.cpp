#include "ui/ToolkitClasses.h"
#include "ui/FieldClasses.h"
#include "ui/ModifierClasses.h"
#include "ui/ZMLTEPane.h"

void RegisterToolkitClasses() {
  RegisterToolkitWindowClasses();
  RegisterFieldClasses();
  RegisterMLTEClasses();
  RegisterModifierClasses();
}
