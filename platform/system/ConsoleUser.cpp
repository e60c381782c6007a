/*
 * Works out the console session from small system files and completes it from the user database.
 * ReadConsoleSession reads the seat file and passes its text to ConsoleSessionFromLogind, which
 * asks for the session file through a callback; utmp is consulted only when the seat file cannot
 * be read. The parsers take text or bytes, not paths, so they run without the real files.
 */
#include "platform/system/ConsoleUser.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <cstring>

#include "platform/toolbox/PlatformRoot.h"

namespace {

constexpr size_t kMaxStateFile = 64 * 1024;
constexpr size_t kMaxUtmpFile = 4 * 1024 * 1024;

const char* const kSeatPath = "/run/systemd/seats/seat0";
const char* const kSessionFolder = "/run/systemd/sessions";
const char* const kUtmpPath = "/var/run/utmp";

// A regular file's first `limit` bytes; nothing for anything else. Links are
// not followed: a state file is never one.
std::optional<std::string> ReadStateFile(const std::string& path, size_t limit) {
  // O_NONBLOCK keeps the open from waiting if the path is a FIFO; the check on the opened
  // descriptor then turns it away.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::string text;
  char buffer[8192];
  while (text.size() < limit) {
    const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, limit - text.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, size_t(n));
  }
  ::close(fd);
  return text;
}

// logind's session IDs are short words; anything else could name a path.
bool IsSessionID(const std::string& id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
  return true;
}

// A decimal ID that fits uid_t and is not -1; nothing otherwise.
std::optional<uid_t> ParseID(const std::string& text) {
  // Ten digits cannot overflow the sum below. 4294967294 is the largest ID accepted; 4294967295 is
  // uid_t(-1), which stands for unknown.
  if (text.empty() || text.size() > 10) return std::nullopt;
  unsigned long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + unsigned(c - '0');
  }
  if (v >= 0xFFFFFFFFull) return std::nullopt;
  return uid_t(v);
}

// "tty2" passes; "tty" is too short, and "ttyS0" and "pts/1" are refused.
bool IsConsoleLine(std::string_view line) {
  if (line == "console") return true;
  if (line.size() < 4 || line.substr(0, 3) != "tty") return false;
  for (char c : line.substr(3))
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

std::map<std::string, std::string> ParseLogindFile(std::string_view text) {
  std::map<std::string, std::string> values;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (line.empty() || line[0] == '#') continue;
    // Only the first '=' splits the line: "A=b=c" gives the key "A" and the value "b=c". A line
    // that starts with '=' has no key and is skipped.
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos || equals == 0) continue;
    values[std::string(line.substr(0, equals))] = std::string(line.substr(equals + 1));
  }
  return values;
}

ConsoleSession ConsoleSessionFromLogind(std::string_view seatText,
                                        const std::function<std::optional<std::string>(const std::string&)>& readSession) {
  ConsoleSession console;
  const auto seat = ParseLogindFile(seatText);
  const auto active = seat.find("ACTIVE");
  if (active == seat.end() || !IsSessionID(active->second)) return console;
  const std::optional<std::string> sessionText = readSession(active->second);
  if (!sessionText) return console;
  const auto session = ParseLogindFile(*sessionText);
  const auto get = [&](const char* key) {
    const auto it = session.find(key);
    return it == session.end() ? std::string() : it->second;
  };
  const std::string user = get("USER");
  if (user.empty()) return console;
  const std::string kind = get("CLASS");
  console.user = user;
  // Any class other than "greeter", even a missing one, counts as a user.
  console.kind = kind == "greeter" ? ConsoleSession::Kind::kGreeter : ConsoleSession::Kind::kUser;
  if (const auto uid = ParseID(get("UID"))) console.uid = *uid;
  console.tty = get("TTY");
  // ParseID accepts values above pid_t's range, which would turn negative in the cast, so they are
  // left out and leader stays 0.
  if (const auto leader = ParseID(get("LEADER")); leader && *leader > 0 && *leader <= 0x7FFFFFFF)
    console.leader = pid_t(*leader);
  // The user of a seat whose file and session disagree is nobody we know.
  if (const auto seatUID = seat.find("ACTIVE_UID"); seatUID != seat.end()) {
    const auto uid = ParseID(seatUID->second);
    // ACTIVE_UID=1000 against UID=1001 gives an empty session, as does an ACTIVE_UID that does not
    // parse. When the session gave no usable UID, the seat's is taken.
    if (!uid || (console.uid != uid_t(-1) && *uid != console.uid)) return ConsoleSession{};
    console.uid = *uid;
  }
  return console;
}

ConsoleSession ConsoleSessionFromUtmp(std::string_view bytes) {
  ConsoleSession console;
  // Only whole records are read: with records of 384 bytes, 1000 bytes give two and the last 232
  // are ignored.
  for (size_t at = 0; at + sizeof(struct utmp) <= bytes.size(); at += sizeof(struct utmp)) {
    struct utmp record;
    // Copied out because the bytes need not be aligned for the struct.
    std::memcpy(&record, bytes.data() + at, sizeof record);
    if (record.ut_type != USER_PROCESS) continue;
    // A utmp field that is completely filled has no terminating null, so its length is bounded by
    // its size.
    const std::string_view line(record.ut_line, strnlen(record.ut_line, sizeof record.ut_line));
    const std::string_view user(record.ut_user, strnlen(record.ut_user, sizeof record.ut_user));
    if (!IsConsoleLine(line) || user.empty()) continue;
    // Starting afresh lets a later match replace an earlier one completely, so the last one wins.
    console = ConsoleSession{};
    console.kind = ConsoleSession::Kind::kUser;
    console.user = std::string(user);
    console.tty = std::string(line);
    console.leader = record.ut_pid > 0 ? record.ut_pid : 0;
  }
  return console;
}

ConsoleSession ReadConsoleSession() {
  ConsoleSession console;
  // A readable seat file settles the matter even when it names no active session; utmp is not
  // tried then.
  if (const auto seat = ReadStateFile(PlatformPath(kSeatPath), kMaxStateFile)) {
    console = ConsoleSessionFromLogind(*seat, [](const std::string& id) {
      return ReadStateFile(PlatformPath(std::string(kSessionFolder) + "/" + id), kMaxStateFile);
    });
  } else if (const auto utmp = ReadStateFile(PlatformPath(kUtmpPath), kMaxUtmpFile)) {
    console = ConsoleSessionFromUtmp(*utmp);
  }
  if (console.kind != ConsoleSession::Kind::kUser) return console;
  // The IDs the files leave out come from the user database.
  std::vector<char> buffer(16384);
  struct passwd entry{};
  struct passwd* found = nullptr;
  if (console.uid == uid_t(-1)) {
    // getpwnam_r returns 0 with a null result for an unknown name, so both are checked. If the
    // lookup fails, the IDs stay -1.
    if (::getpwnam_r(console.user.c_str(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
      console.uid = found->pw_uid;
      console.gid = found->pw_gid;
    }
  } else if (::getpwuid_r(console.uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    console.gid = found->pw_gid;
  }
  return console;
}

// The last folder, /var/run, is where the utmp fallback is read.
std::vector<std::string> ConsoleSessionFolders() {
  return {PlatformPath("/run/systemd/seats"), PlatformPath(kSessionFolder), PlatformPath("/run/systemd"),
          PlatformPath("/run"), PlatformPath("/var/run")};
}
