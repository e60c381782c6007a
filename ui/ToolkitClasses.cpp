/*
 * Calls the registration function of each toolkit area in one fixed sequence, keeping no state and
 * looking at no result; a new area needs its own function and one more call here.
 */
#include "ui/ToolkitClasses.h"
#include "ui/AboutClasses.h"
#include "ui/DialogClasses.h"
#include "ui/FieldClasses.h"
#include "ui/ListBoxClasses.h"
#include "ui/ModifierClasses.h"
#include "ui/PagedDialogClasses.h"
#include "ui/TextClasses.h"
#include "ui/ZMLTEPane.h"
#include "ui/ZPathPane.h"
#include "ui/ZViewSeparator.h"

void RegisterToolkitClasses() {
  RegisterToolkitWindowClasses();
  RegisterDialogClasses();
  RegisterFieldClasses();
  RegisterMLTEClasses();
  RegisterTextClasses();
  RegisterListBoxClasses();
  RegisterSeparatorClasses();
  RegisterModifierClasses();
  RegisterPathPaneClasses();
  RegisterAboutClasses();
  RegisterPagedDialogClasses();
}
