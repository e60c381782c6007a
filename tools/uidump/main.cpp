// uidump: prints what the platform's user interface layer reads and draws,
// for people and for tests.
//   uidump SUBCOMMAND ARGS...
// Each subcommand lives in a source file of its own and registers itself
// (UidumpCommand.h).
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "tools/uidump/UidumpCommand.h"

namespace {

// Sorted by name, for the usage text.
std::map<std::string, const UidumpCommand*>& Commands() {
  static std::map<std::string, const UidumpCommand*> commands;
  return commands;
}

int Usage() {
  std::fprintf(stderr, "usage:\n");
  for (const auto& [name, command] : Commands()) std::fprintf(stderr, "  uidump %s\n", command->usage);
  return 2;
}

}  // namespace

UidumpCommand::UidumpCommand(const char* name_, const char* usage_, Run run_) : name(name_), usage(usage_), run(run_) {
  Commands()[name] = this;
}

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  auto it = Commands().find(argv[1]);
  if (it == Commands().end()) return Usage();
  return it->second->run(argc - 1, argv + 1);
}
