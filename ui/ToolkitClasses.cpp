#include "ui/ToolkitClasses.h"
#include "ui/FieldClasses.h"
#include "ui/ZMLTEPane.h"
#include "ui/ZPathPane.h"

void RegisterToolkitClasses() {
  RegisterToolkitWindowClasses();
  RegisterFieldClasses();
  RegisterMLTEClasses();
  RegisterPathPaneClasses();
}
