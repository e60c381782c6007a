// Registers the widget toolkit's layout classes with the registrar. Each
// area of the toolkit has its own Register...Classes and one call here.
#pragma once

void RegisterToolkitClasses();

// The window base, the divider line and the clip frame attachment.
void RegisterToolkitWindowClasses();

// The divider line ('Dvdr'): only the programs that lay it out register it.
void RegisterZ3DDividerLineClass();
