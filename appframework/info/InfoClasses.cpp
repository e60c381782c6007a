/*
 * Registers ZFileEditField under its class ID, through the toolkit's registrar.
 */
#include "appframework/info/InfoClasses.h"

#include "platform/ui/core/URegistrar.h"
#include "ui/ZFileEditField.h"

// One line a class.
void RegisterInfoWindowClasses() {
  URegistrar::RegisterClass<ZFileEditField>(ZFileEditField::class_ID);
}
