#include "ui/ToolkitClasses.h"
#include "ui/FieldClasses.h"
#include "ui/ListBoxClasses.h"

void RegisterToolkitClasses() {
  RegisterToolkitWindowClasses();
  RegisterFieldClasses();
  RegisterListBoxClasses();
}
