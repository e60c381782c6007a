// Registers the class IDs of the information windows and their fields, and
// the class library's captions their layouts are labelled with.
// Every program that shows these windows calls it once at start-up, after
// the toolkit's own registrations.
#pragma once

void RegisterInfoWindowClasses();
