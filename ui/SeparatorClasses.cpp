// The layout classes of the separators, expandable windows and Window menu.
#include "platform/ui/core/URegistrar.h"
#include "ui/ZExpandableWindow.h"
#include "ui/ZViewSeparator.h"
#include "ui/ZWindowMenu.h"

void RegisterSeparatorClasses() {
  URegistrar::RegisterClass<ZHViewSeparator>(kZHViewSeparatorClassID);
  URegistrar::RegisterClass<ZVViewSeparator>(kZVViewSeparatorClassID);
  RegisterWindowMenuClasses();
  RegisterExpandClasses();
}
