#include "ui/ToolkitClasses.h"
#include "ui/ZMLTEPane.h"

void RegisterToolkitClasses() {
  RegisterToolkitWindowClasses();
  RegisterMLTEClasses();
}
