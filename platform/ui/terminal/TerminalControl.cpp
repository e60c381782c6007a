/*
 * Switches a terminal into raw mode and back, for a session object and for signal handlers alike.
 * Enter fills the process-wide gState with signals blocked, then takes the terminal through the
 * function SIGCONT also uses; Leave gives it back through the one the quit, stop and crash
 * handlers use. Handlers report by setting bits in gFlags and writing a byte to a pipe, which the
 * program's loop polls before calling TakeSignals. While a program is stopped, gHeld stays 1 and
 * gTaken is 0, which is how SIGCONT knows to take the screen again.
 */
#include "platform/ui/terminal/TerminalControl.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "platform/posix/PosixSeam.h"
#include "platform/toolbox/PlatformRoot.h"

namespace terminal {
namespace {

// State the signal handlers read: plain data set before they are installed.
struct HandlerState {
  struct termios saved;
  struct termios raw;
  int inFd = -1;
  int outFd = -1;
  int wakeRead = -1;
  int wakeWrite = -1;
  char leave[256];
  size_t leaveLength = 0;
  char enter[256];
  size_t enterLength = 0;
  // Standard error's route while the screen is taken: the log, standard
  // error as it was, and where in the log this taking's lines begin.
  int logFd = -1;
  int savedErrFd = -1;
  off_t repeatFrom = 0;
};
HandlerState gState;
volatile sig_atomic_t gTaken = 0;      // raw mode is on
volatile sig_atomic_t gHeld = 0;       // a session holds the terminal
volatile sig_atomic_t gQuitSeen = 0;   // a quit signal came once already
std::atomic<unsigned> gFlags{0};
bool gInstalled = false;

// Direct system calls here: a signal handler may not take the seam's locks.
void WriteAll(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    ssize_t n = ::write(fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    length -= static_cast<size_t>(n);
  }
}

// Standard error back where it was, and what went to the log meanwhile
// written there once the screen is gone.
void RepeatLog() {
  if (gState.logFd < 0 || gState.savedErrFd < 0) return;
  ::dup2(gState.savedErrFd, STDERR_FILENO);
  // Standard error must already point away from the log here: otherwise the loop below would
  // append to the file it is reading and keep finding more.
  if (::lseek(gState.logFd, gState.repeatFrom, SEEK_SET) < 0) return;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(gState.logFd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    WriteAll(STDERR_FILENO, buffer, static_cast<size_t>(n));
  }
}

void RouteToLog() {
  if (gState.logFd < 0 || gState.savedErrFd < 0) return;
  // Only lines added from here on are repeated later: with 300 bytes in the log now and 50 written
  // meanwhile, RepeatLog reads from offset 300.
  const off_t end = ::lseek(gState.logFd, 0, SEEK_END);
  gState.repeatFrom = end < 0 ? 0 : end;
  ::dup2(gState.logFd, STDERR_FILENO);
}

void RestoreFromHandler() {
  if (!gTaken) return;
  // Cleared first, so that a later call, such as Leave after a quit signal, finds nothing to undo.
  // The leave bytes and the saved modes come before the log, so its lines land on the normal
  // screen with output processing as it was.
  gTaken = 0;
  const int saved = errno;
  WriteAll(gState.outFd, gState.leave, gState.leaveLength);
  ::tcsetattr(gState.inFd, TCSAFLUSH, &gState.saved);
  RepeatLog();
  errno = saved;
}

void TakeFromHandler() {
  if (gTaken || !gHeld) return;
  const int saved = errno;
  ::tcsetattr(gState.inFd, TCSAFLUSH, &gState.raw);
  WriteAll(gState.outFd, gState.enter, gState.enterLength);
  RouteToLog();
  gTaken = 1;
  errno = saved;
}

void Wake(unsigned flag) {
  // The flag is set before the byte is written, so a loop woken by the byte finds it. A failed
  // write to a full pipe does no harm, since the bytes already there wake the loop.
  gFlags.fetch_or(flag);
  if (gState.wakeWrite >= 0) {
    const int saved = errno;
    char byte = 1;
    (void)!::write(gState.wakeWrite, &byte, 1);
    errno = saved;
  }
}

void OnQuit(int sig) {
  RestoreFromHandler();
  // The count is shared by the three signals, so SIGTERM after SIGINT also ends the program.
  if (gQuitSeen) {  // the second one ends the program at once
    ::signal(sig, SIG_DFL);
    ::raise(sig);
    return;
  }
  gQuitSeen = 1;
  Wake(kSignalQuit | (sig == SIGHUP ? kSignalHangUp : 0u));
}

void OnStop(int) {
  RestoreFromHandler();
  ::signal(SIGTSTP, SIG_DFL);
  ::raise(SIGTSTP);  // stops here until SIGCONT
}

void OnContinue(int) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  // OnStop left SIGTSTP at its default action so that the process really stops; without its
  // handler back, the next stop would leave the terminal raw.
  sa.sa_handler = OnStop;
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGTSTP, &sa, nullptr);
  if (gHeld) {
    TakeFromHandler();
    Wake(kSignalResumed | kSignalResize);
  }
}

void OnResize(int) { Wake(kSignalResize); }

void OnCrash(int sig) {
  RestoreFromHandler();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void Install(int sig, void (*handler)(int), int flags) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;
  sa.sa_flags = flags;
  // Blocks other signals while a handler runs, so that two handlers do not interleave their
  // changes to the terminal.
  sigfillset(&sa.sa_mask);
  ::sigaction(sig, &sa, nullptr);
}

void InstallQuitHandlers() {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) Install(sig, OnQuit, SA_RESTART);
}

void InstallHandlers() {
  if (gInstalled) return;
  gInstalled = true;
  InstallQuitHandlers();
  Install(SIGTSTP, OnStop, SA_RESTART);
  Install(SIGCONT, OnContinue, SA_RESTART);
  Install(SIGWINCH, OnResize, SA_RESTART);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) Install(sig, OnCrash, SA_RESETHAND | SA_NODEFER);
  ::signal(SIGPIPE, SIG_IGN);  // a closed terminal shows as EPIPE, not a death
}

bool gLogChosen = false;
std::string gLogPath;

// Whether standard error writes to the terminal the screen is drawn on.
bool StandardErrorIsScreen(int outFd) {
  struct stat err, out;
  if (::isatty(STDERR_FILENO) != 1 || ::fstat(STDERR_FILENO, &err) != 0 || ::fstat(outFd, &out) != 0) return false;
  // Compares device numbers, so separate descriptors opened on one terminal device still match.
  return err.st_rdev == out.st_rdev;
}

// The log opened for appending and reading back; a file grown past a
// megabyte starts afresh. Folders missing on the way are made.
int OpenLog(const std::string& path) {
  if (path.empty()) return -1;
  // For /a/b/c.log this makes /a, then /a/b. Failures are ignored, as a folder that exists fails
  // too; the open below decides.
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    (void)seam::mkdir(path.substr(0, slash).c_str(), 0755);
  const int fd = seam::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  struct stat st;
  if (seam::fstat(fd, &st) == 0 && st.st_size > (1 << 20)) (void)seam::ftruncate(fd, 0);
  return fd;
}

void CloseRoute() {
  for (int* fd : {&gState.logFd, &gState.savedErrFd})
    if (*fd >= 0) {
      seam::close(*fd);
      *fd = -1;
    }
}

// The handlers' wake-up, made once before they may write to it.
void MakeWakePipe() {
  if (gState.wakeRead >= 0) return;
  int fds[2];
  if (::pipe(fds) != 0) return;
  for (int fd : fds) {
    // Non-blocking at both ends: a handler must not hang on a full pipe, and TakeSignals reads
    // until the pipe is empty.
    seam::fcntl(fd, F_SETFL, seam::fcntl(fd, F_GETFL) | O_NONBLOCK);
    seam::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  gState.wakeRead = fds[0];
  gState.wakeWrite = fds[1];
}

void Copy(const std::string& from, char* to, size_t* length) {
  *length = from.size() < 256 ? from.size() : 255;
  std::memcpy(to, from.data(), *length);
}

}  // namespace

TerminalSize SaneSize(int columns, int rows) {
  TerminalSize size;
  if (columns <= 0 || rows <= 0) return size;
  // A size of 5000 x 50 becomes 4095 x 50; 4095 columns of 8 pixels are 32760, just inside SInt16.
  size.columns = columns > kMaxColumns ? kMaxColumns : columns;
  size.rows = rows > kMaxRows ? kMaxRows : rows;
  return size;
}

TerminalSize QuerySize(int fd) {
  struct winsize ws;
  std::memset(&ws, 0, sizeof ws);
  if (::ioctl(fd, TIOCGWINSZ, &ws) != 0) return TerminalSize{};
  return SaneSize(ws.ws_col, ws.ws_row);
}

bool IsTerminal(int inFd, int outFd) { return ::isatty(inFd) == 1 && ::isatty(outFd) == 1; }

const std::string& EnterSequence() {
  static const std::string kEnter = EnterSequenceFor(TerminalCapabilities());
  return kEnter;
}

const std::string& LeaveSequence() {
  static const std::string kLeave = LeaveSequenceFor(TerminalCapabilities());
  return kLeave;
}

std::string ProgramLogPath(const std::string& programName) {
  return RealUserFolder("/Library/Logs/" + programName + ".log");
}

void TerminalSession::SetStandardErrorLog(const std::string& path) {
  // Tells a chosen empty path, for which OpenLog answers -1 and nothing is routed, from no choice
  // at all, where Enter uses the program's own log.
  gLogChosen = true;
  gLogPath = path;
}

TerminalSession::~TerminalSession() { Leave(); }

bool TerminalSession::Enter(int inFd, int outFd, const TerminalCapabilities& caps) {
  if (fActive || gHeld || !IsTerminal(inFd, outFd)) return false;
  struct termios saved;
  if (::tcgetattr(inFd, &saved) != 0) return false;
  struct termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON | IXOFF | INLCR | IGNCR);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  // With ISIG off, Ctrl-C and Ctrl-Z arrive as bytes instead of raising signals, so Suspend has to
  // raise SIGTSTP itself.
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  // With both at 0 a read returns at once, with 0 when no input waits. The front end takes 0 as a
  // lost terminal, so it must read only after poll reports the descriptor.
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;

  MakeWakePipe();
  // Standard error's route, made before the handlers may use it.
  int logFd = -1, savedErrFd = -1;
  if (StandardErrorIsScreen(outFd)) {
    logFd = OpenLog(gLogChosen ? gLogPath : ProgramLogPath(program_invocation_short_name));
    // The copy is numbered 3 or higher, clear of the standard descriptors. Log and copy are kept
    // together or not at all, because routing needs both.
    savedErrFd = logFd >= 0 ? seam::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3) : -1;
    if (savedErrFd < 0 && logFd >= 0) {
      seam::close(logFd);
      logFd = -1;
    }
  }
  // Block the handlers while their state changes.
  sigset_t all, old;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &old);
  CloseRoute();
  gState.logFd = logFd;
  gState.savedErrFd = savedErrFd;
  gState.saved = saved;
  gState.raw = raw;
  gState.inFd = inFd;
  gState.outFd = outFd;
  Copy(LeaveSequenceFor(caps), gState.leave, &gState.leaveLength);
  Copy(EnterSequenceFor(caps), gState.enter, &gState.enterLength);
  gQuitSeen = 0;
  InstallHandlers();
  // Must precede TakeFromHandler, which does nothing while no session holds the terminal.
  gHeld = 1;
  TakeFromHandler();
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
  fActive = true;
  return true;
}

void TerminalSession::Leave() {
  if (!fActive) return;
  sigset_t all, old;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &old);
  RestoreFromHandler();
  gHeld = 0;
  // Comes after the restore, which still needs both descriptors to bring standard error back and
  // repeat the log.
  CloseRoute();
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
  fActive = false;
}

void TerminalSession::Suspend() {
  if (gHeld) ::raise(SIGTSTP);
}

int TerminalSession::WakeDescriptor() const { return gState.wakeRead; }

int TerminalSession::WatchQuitSignals() {
  if (gHeld) return gState.wakeRead;
  sigset_t all, old;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &old);
  MakeWakePipe();
  // Without a pipe the signals keep the action they had, since a handler could not wake the loop.
  if (gState.wakeRead >= 0) {
    gQuitSeen = 0;
    InstallQuitHandlers();
  }
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
  return gState.wakeRead;
}

unsigned TerminalSession::TakeSignals() {
  if (gState.wakeRead >= 0) {
    char buffer[64];
    // The pipe is emptied before the flags are taken. A signal in between costs at most one spare
    // wake-up; in the other order its byte could be swallowed and its flag left unseen while the
    // loop sleeps.
    while (seam::read(gState.wakeRead, buffer, sizeof buffer) > 0) {
    }
  }
  return gFlags.exchange(0);
}

}  // namespace terminal
