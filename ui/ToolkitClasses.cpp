#include "ui/ToolkitClasses.h"

#include "ui/TextClasses.h"

void RegisterToolkitClasses() {
  RegisterToolkitWindowClasses();
  RegisterTextClasses();
}
