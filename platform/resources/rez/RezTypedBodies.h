// The body compilers of the typed resources (syntax in README.md). Each
// reads the fields up to the body's closing brace, checks that every value
// fits its field, and writes the bytes through the resource's writer in
// platform/resources, so that rez and the readers share one layout.
#pragma once

#include "platform/resources/rez/RezTypes.h"

void CompileWindowTemplate(RezReader& body, RezBody& out);
void CompileMenuBar(RezReader& body, RezBody& out);
void CompileMenu(RezReader& body, RezBody& out);
void CompileMenuCommands(RezReader& body, RezBody& out);
void CompileAlertTemplate(RezReader& body, RezBody& out);
void CompileDialogItemList(RezReader& body, RezBody& out);
void CompileListenerIDList(RezReader& body, RezBody& out);
void CompileTextTraits(RezReader& body, RezBody& out);
void CompileText(RezReader& body, RezBody& out);
void CompileStyleRuns(RezReader& body, RezBody& out);
void CompileCursor(RezReader& body, RezBody& out);
void CompileAnimatedCursor(RezReader& body, RezBody& out);
void CompileMonoIcon(RezReader& body, RezBody& out);
void CompileIndexedIcon(RezReader& body, RezBody& out);
void CompileColorIcon(RezReader& body, RezBody& out);
void CompileIconFamily(RezReader& body, RezBody& out);
void CompilePicture(RezReader& body, RezBody& out);
void CompilePPob(RezReader& body, RezBody& out);
void CompileAppleEventTable(RezReader& body, RezBody& out);
