#pragma once

// Registers the paged dialog's class ID with the class library.
void RegisterPagedDialogClasses();
