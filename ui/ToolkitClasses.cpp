#include "ui/ToolkitClasses.h"
#include "ui/DialogClasses.h"
#include "ui/FieldClasses.h"
#include "ui/TextClasses.h"
#include "ui/ZMLTEPane.h"

void RegisterToolkitClasses() {
  RegisterToolkitWindowClasses();
  RegisterDialogClasses();
  RegisterFieldClasses();
  RegisterTextClasses();
  RegisterMLTEClasses();
}
