// uidump's subcommands. Each source file of the tool registers its own
// subcommands with one static registration, so that adding one is adding a
// file (the CMakeLists takes every *.cpp of the folder):
//
//   static const UidumpCommand kCanvasDemo("canvas-demo", "canvas-demo", RunCanvasDemo);
#pragma once

struct UidumpCommand {
  using Run = int (*)(int argc, char** argv);  // argv[0] is the subcommand's name

  UidumpCommand(const char* name, const char* usage, Run run);

  const char* name;
  const char* usage;
  Run run;
};
