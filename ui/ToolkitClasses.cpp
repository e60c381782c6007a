#include "ui/ToolkitClasses.h"
#include "ui/FieldClasses.h"
#include "ui/ListBoxClasses.h"
#include "ui/TextClasses.h"
#include "ui/ZMLTEPane.h"
#include "ui/ZPathPane.h"

void RegisterToolkitClasses() {
  RegisterToolkitWindowClasses();
  RegisterFieldClasses();
  RegisterMLTEClasses();
  RegisterTextClasses();
  RegisterListBoxClasses();
  RegisterPathPaneClasses();
}
