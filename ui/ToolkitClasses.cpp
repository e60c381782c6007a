#include "ui/ToolkitClasses.h"
#include "ui/FieldClasses.h"
#include "ui/ListBoxClasses.h"

#include "ui/TextClasses.h"

void RegisterToolkitClasses() {
  RegisterToolkitWindowClasses();
  RegisterFieldClasses();
  RegisterTextClasses();
  RegisterListBoxClasses();
}
