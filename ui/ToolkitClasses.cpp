#include "ui/ToolkitClasses.h"
#include "ui/FieldClasses.h"
#include "ui/ZMLTEPane.h"
#include "ui/ZViewSeparator.h"

void RegisterToolkitClasses() {
  RegisterToolkitWindowClasses();
  RegisterFieldClasses();
  RegisterMLTEClasses();
  RegisterSeparatorClasses();
}
