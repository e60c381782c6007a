// A scripted stand-in for the helper tool, for the client's failure paths.
// FAKE_HELPER_MODE picks the behaviour; FAKE_HELPER_LOG (a file) gets one
// line per start and per request received.
//
//   short-startup       a 2-byte start-up status, then exit
//   short-startup-once  that on the first start only (FAKE_HELPER_LOG counts)
//   no-fd               every request answered 0, with no descriptor
//   four-byte           every request answered with a 4-byte status 0
//   die-after-one       the first request answered, then exit
//   vanish              exit on the first request without answering
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/toolbox/BigEndian.h"

namespace {

void Log(const std::string& line) {
  const char* path = std::getenv("FAKE_HELPER_LOG");
  if (path == nullptr) return;
  std::ofstream out(path, std::ios::app);
  out << line << '\n';
}

int Starts() {
  const char* path = std::getenv("FAKE_HELPER_LOG");
  if (path == nullptr) return 0;
  std::ifstream in(path);
  std::string line;
  int n = 0;
  while (std::getline(in, line))
    if (line.compare(0, 5, "start") == 0) ++n;
  return n;
}

}  // namespace

int main() {
  const int sock = 3;
  std::string mode = std::getenv("FAKE_HELPER_MODE") ? std::getenv("FAKE_HELPER_MODE") : "";
  int earlier = Starts();
  Log("start " + std::to_string(getpid()));
  uint8_t startup[8];
  if (recv(sock, startup, sizeof startup, 0) != 8) return 1;
  uint8_t status[4] = {0, 0, 0, 0};
  if (mode == "short-startup" || (mode == "short-startup-once" && earlier == 0)) {
    send(sock, status, 2, MSG_NOSIGNAL);
    return 0;
  }
  send(sock, status, 4, MSG_NOSIGNAL);
  for (int requests = 0;; ++requests) {
    uint8_t message[2048];
    ssize_t n = recv(sock, message, sizeof message, 0);
    if (n <= 0) return 0;
    Log("request " + std::to_string(GetBE32(message)));
    if (mode == "vanish") return 0;
    uint8_t reply[8] = {0, 0, 0, 0, 0, 0, 0, 7};
    send(sock, reply, mode == "four-byte" ? 4 : 8, MSG_NOSIGNAL);
    if (mode == "die-after-one") return 0;
  }
}
