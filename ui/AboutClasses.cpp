/*
 * Makes the about box's classes known by forwarding to CQELAboutBox.
 */
#include "ui/AboutClasses.h"

#include "ui/CQELAboutBox.h"

void RegisterAboutClasses() { CQELAboutBox::RegisterClasses(); }
