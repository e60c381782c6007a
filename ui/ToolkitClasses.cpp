#include "ui/ToolkitClasses.h"
#include "ui/FieldClasses.h"

void RegisterToolkitClasses() {
  RegisterToolkitWindowClasses();
  RegisterFieldClasses();
}
