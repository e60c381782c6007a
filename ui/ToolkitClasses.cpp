#include "ui/ToolkitClasses.h"
#include "ui/FieldClasses.h"

#include "ui/TextClasses.h"

void RegisterToolkitClasses() {
  RegisterToolkitWindowClasses();
  RegisterFieldClasses();
  RegisterTextClasses();
}
