// The layout classes of the separators and expandable windows.
#include "platform/ui/core/URegistrar.h"
#include "ui/ZViewSeparator.h"

void RegisterSeparatorClasses() {
  URegistrar::RegisterClass<ZHViewSeparator>(kZHViewSeparatorClassID);
  URegistrar::RegisterClass<ZVViewSeparator>(kZVViewSeparatorClassID);
}
