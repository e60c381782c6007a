/*
 * Checks how the console session is worked out from two sources: logind's seat and session text,
 * and raw utmp records. Both parsers get their input as strings, so the tests need no running
 * login service; for logind a callback stands in for reading session files. Each table row gives
 * one input with the expected kind, user and, for logind, user ID.
 */
#include <utmp.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "platform/system/ConsoleUser.h"

namespace {

// The callback returns nullopt for an ID missing from the map, which plays the part of a session
// file that is gone.
ConsoleSession FromLogind(const std::string& seat, const std::map<std::string, std::string>& sessions) {
  return ConsoleSessionFromLogind(seat, [&](const std::string& id) -> std::optional<std::string> {
    const auto it = sessions.find(id);
    if (it == sessions.end()) return std::nullopt;
    return it->second;
  });
}

using Kind = ConsoleSession::Kind;

TEST(ConsoleUser, LogindSeatsAndSessions) {
  const std::string alice = "# comment\nUSER=alice\nUID=1001\nCLASS=user\nTTY=tty2\nLEADER=4242\n";
  // The seat names the session, and the two must agree: ACTIVE_UID=0 against UID=1001 gives no
  // session. A bad UID in the session alone is milder: 12x leaves the user bob with an ID of
  // uid_t(-1). The last line counts even without its newline, as in the cut file.
  struct {
    const char* what;
    std::string seat;
    std::map<std::string, std::string> sessions;
    Kind kind;
    std::string user;
    uid_t uid;
  } cases[] = {
      {"a user", "ACTIVE=c2\nACTIVE_UID=1001\n", {{"c2", alice}}, Kind::kUser, "alice", 1001},
      {"a greeter", "ACTIVE=c1\n", {{"c1", "USER=gdm\nUID=120\nCLASS=greeter\n"}}, Kind::kGreeter, "gdm", 120},
      {"no active session", "ACTIVE_UID=1001\n", {{"c2", alice}}, Kind::kNone, "", uid_t(-1)},
      {"session file gone", "ACTIVE=c9\n", {{"c2", alice}}, Kind::kNone, "", uid_t(-1)},
      {"session ID naming a path", "ACTIVE=../../etc/passwd\n", {{"../../etc/passwd", alice}}, Kind::kNone, "",
       uid_t(-1)},
      {"seat and session disagree", "ACTIVE=c2\nACTIVE_UID=0\n", {{"c2", alice}}, Kind::kNone, "", uid_t(-1)},
      {"damaged ID", "ACTIVE=c2\n", {{"c2", "USER=bob\nUID=12x\n"}}, Kind::kUser, "bob", uid_t(-1)},
      {"ID of -1", "ACTIVE=c2\nACTIVE_UID=4294967295\n", {{"c2", alice}}, Kind::kNone, "", uid_t(-1)},
      {"no user", "ACTIVE=c2\n", {{"c2", "UID=5\nCLASS=user\n"}}, Kind::kNone, "", uid_t(-1)},
      {"cut file", "ACTIVE=c", {{"c", "USER=carol"}}, Kind::kUser, "carol", uid_t(-1)},
      {"empty", "", {}, Kind::kNone, "", uid_t(-1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ConsoleSession console = FromLogind(c.seat, c.sessions);
    EXPECT_EQ(console.kind, c.kind);
    EXPECT_EQ(console.user, c.user);
    EXPECT_EQ(console.uid, c.uid);
  }
  const ConsoleSession a = FromLogind("ACTIVE=c2\n", {{"c2", alice}});
  EXPECT_EQ(a.tty, "tty2");
  EXPECT_EQ(a.leader, 4242);
}

std::string Record(short type, const char* line, const char* user, pid_t pid) {
  struct utmp record{};
  record.ut_type = type;
  record.ut_pid = pid;
  // strncpy leaves no NUL when the text fills the field, which is how utmp stores such names, so a
  // reader must stop at the field's size.
  std::strncpy(record.ut_line, line, sizeof record.ut_line);
  std::strncpy(record.ut_user, user, sizeof record.ut_user);
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

TEST(ConsoleUser, UtmpTakesTheLastUserOnAConsoleLine) {
  const std::string full(sizeof(utmp::ut_user), 'z');  // a name filling its field, no NUL
  // Records count in file order, so erin replaces dave. The cut record keeps its first 200 bytes,
  // which hold type, line and name, yet it is dropped because it isn't whole.
  struct {
    const char* what;
    std::string bytes;
    Kind kind;
    std::string user;
  } cases[] = {
      {"console user", Record(USER_PROCESS, "tty1", "dave", 7), Kind::kUser, "dave"},
      {"later wins", Record(USER_PROCESS, "tty1", "dave", 7) + Record(USER_PROCESS, "console", "erin", 8),
       Kind::kUser, "erin"},
      {"pseudo-terminals are not the console", Record(USER_PROCESS, "pts/0", "dave", 7), Kind::kNone, ""},
      {"not a user process", Record(LOGIN_PROCESS, "tty1", "LOGIN", 7), Kind::kNone, ""},
      {"a cut record is ignored", Record(USER_PROCESS, "tty1", "dave", 7).substr(0, 200), Kind::kNone, ""},
      {"a name filling its field", Record(USER_PROCESS, "tty3", full.c_str(), 7), Kind::kUser, full},
      {"ttyS is no console line", Record(USER_PROCESS, "ttyS0", "dave", 7), Kind::kNone, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ConsoleSession console = ConsoleSessionFromUtmp(c.bytes);
    EXPECT_EQ(console.kind, c.kind);
    EXPECT_EQ(console.user, c.user);
  }
}

}  // namespace
