#include "ui/ToolkitClasses.h"

void RegisterToolkitClasses() {
  RegisterToolkitWindowClasses();
}
