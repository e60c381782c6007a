/*
 * Ties four edit field classes to the class IDs they define, so that the class library can create
 * them from layouts.
 */
#include "ui/FieldClasses.h"

#include "platform/ui/core/URegistrar.h"
#include "ui/ZHexIntegerField.h"
#include "ui/ZOSTypeField.h"

void RegisterFieldClasses() {
  URegistrar::RegisterClass<ZEditField>(ZEditField::class_ID);
  URegistrar::RegisterClass<ZIntegerField>(ZIntegerField::class_ID);
  URegistrar::RegisterClass<ZHexIntegerField>(ZHexIntegerField::class_ID);
  URegistrar::RegisterClass<ZOSTypeField>(ZOSTypeField::class_ID);
}
