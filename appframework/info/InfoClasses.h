// Registers the class IDs of the information windows and their fields.
// Every program that shows these windows calls it once at start-up, after
// the toolkit's own registrations.
#pragma once

void RegisterInfoWindowClasses();
