// Who is logged in at the console.
//
// The console is seat0's active session as logind records it under the
// platform root (run/systemd/seats/seat0: ACTIVE, ACTIVE_UID;
// run/systemd/sessions/<id>: USER, UID, CLASS, TTY, LEADER). Without a seat
// file, the last user process on a console line (console, ttyN) of
// var/run/utmp under the platform root stands for it. A greeter session is a
// console with nobody logged in yet; no active session is no console user.
//
// Everything read here may be damaged, cut, huge or vanish while it is read:
// such a file counts as no console user, and the next change reads it again.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ConsoleSession {
  enum class Kind { kNone, kGreeter, kUser };
  Kind kind = Kind::kNone;
  std::string user;
  uid_t uid = uid_t(-1);
  gid_t gid = gid_t(-1);
  std::string tty;  // as logind names it ("tty2", "pts/1"); empty when unknown
  pid_t leader = 0;

  bool operator==(const ConsoleSession&) const = default;
};

// The KEY=VALUE lines of a logind state file; lines without '=' and
// comments are skipped, the last of a repeated key wins.
std::map<std::string, std::string> ParseLogindFile(std::string_view text);

// The console from the seat file's text; `readSession` answers a session
// file's text by its ID (nothing when it cannot be read). User and group IDs
// not in the files stay -1.
ConsoleSession ConsoleSessionFromLogind(std::string_view seatText,
                                        const std::function<std::optional<std::string>(const std::string&)>& readSession);

// The console from utmp records (the file's bytes; a cut last record is
// ignored): the last user process on a console line. Only the name and the
// line are filled in.
ConsoleSession ConsoleSessionFromUtmp(std::string_view bytes);

// The console now, read under the platform root, with the user's IDs looked
// up where the files do not give them.
ConsoleSession ReadConsoleSession();

// The folders whose changes can change the answer (host paths under the
// platform root), nearest first; a watch also needs their parents to see
// them appear.
std::vector<std::string> ConsoleSessionFolders();
