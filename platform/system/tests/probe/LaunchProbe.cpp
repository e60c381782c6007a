// A test program of the suite, launched by the Process Manager's tests.
//
//   LaunchProbe                    reports what it was started with: its
//                                  argument vector, its launch parameters,
//                                  its launcher; then, when PROBE_WAIT_FILE
//                                  names a file, waits for it to appear
//   LaunchProbe launch PATH [continue]
//                                  takes its terminal and launches PATH,
//                                  quitting at once without "continue", else
//                                  after PROBE_A_WAIT_FILE appears
//   LaunchProbe bundle NAME TYPE   reports its main bundle's information and
//                                  the resource NAME.TYPE read back by FSRef
//
// Reports go to the file PROBE_REPORT names (appended), else to stdout.
#include <limits.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/files/Files.h"
#include "platform/system/CFBundle.h"
#include "platform/system/ProcessManager.h"

namespace {

// Shared by all reports; main may point it at the report file, and must do so before the first
// Say.
FILE* gOut = stdout;

// Declared apart from its definition because GCC takes the format attribute only on a declaration;
// 1 and 2 are the positions of the format and its first argument.
void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogLine(const std::string& line);
void Say(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(gOut, format, args);
  va_end(args);
  std::fputc('\n', gOut);
  // Flushed line by line, so that a test can read a report while the probe still waits.
  std::fflush(gOut);
}

void LogLine(const std::string& line) { Say("log: %s", line.c_str()); }

// Goes from the high byte down, whatever the machine's byte order: 0x4150504c shifted by 24, 16, 8
// and 0 gives 41 50 50 4c, "APPL".
std::string Code(UInt32 code) {
  std::string s(4, ' ');
  for (int i = 0; i < 4; ++i) s[size_t(i)] = char(code >> (24 - 8 * i));
  return s;
}

std::string PathOf(const FSRef& ref) {
  UInt8 path[PATH_MAX + 1];
  if (FSRefMakePath(&ref, path, sizeof path) != noErr) return "<none>";
  return reinterpret_cast<char*>(path);
}

std::string InfoString(CFBundleRef bundle, const char* key) {
  CFStringRef k = CFStringCreateWithUTF8(key);
  CFTypeRef v = CFBundleGetValueForInfoDictionaryKey(bundle, k);
  CFRelease(k);
  std::string out = "<none>";
  if (CFGetTypeID(v) == CFStringGetTypeID()) CFStringCopyUTF8(static_cast<CFStringRef>(v), &out);
  return out;
}

int Report(int argc, char** argv) {
  std::string args;
  for (int i = 0; i < argc; ++i) args += std::string(" [") + argv[i] + "]";
  Say("argv:%s", args.c_str());
  Say("registered: %d", RegisterMainBundleProcess());
  ProcessSerialNumber self = {0, kCurrentProcess};
  ProcessInfoRec info;
  // Keeps the pointer fields null instead of stack garbage that the call might write through.
  std::memset(&info, 0, sizeof info);
  info.processInfoLength = sizeof info;
  GetProcessInformation(&self, &info);
  Say("launcher: %u", unsigned(info.processLauncher.lowLongOfPSN));
  LaunchParameters parameters;
  if (TakeLaunchParameters(&parameters)) {
    std::string hex;
    char byte[3];
    for (UInt8 b : parameters.messageBuffer) {
      std::snprintf(byte, sizeof byte, "%02x", b);
      hex += byte;
    }
    Say("parameters: what=%u message=%08x refcon=%u length=%zu bytes=%s", parameters.what,
        unsigned(parameters.message), unsigned(parameters.eventRefCon), parameters.messageBuffer.size(),
        hex.c_str());
  } else {
    Say("parameters: none");
  }
  // Comes before the next report, which the terminal test waits for as the sign that B's output
  // has reached the pane.
  Say("terminal: %d", ClaimTerminal());
  Say("B has the terminal");
  if (const char* wait = std::getenv("PROBE_WAIT_FILE")) {
    // At most 1200 waits of 50 ms, 60 s in all; "B done" follows a timeout as well.
    for (int i = 0; i < 1200 && access(wait, F_OK) != 0; ++i) usleep(50000);
    Say("B done");
  }
  ExitToShell();
}

int Launch(const char* path, bool keepGoing) {
  Say("registered: %d", RegisterMainBundleProcess());
  Say("terminal: %d", ClaimTerminal());
  FSRef ref;
  FSSpec spec;
  OSErr err = OSErr(FSPathMakeRef(reinterpret_cast<const UInt8*>(path), &ref, nullptr));
  // Asks for no catalog fields, only for the FSSpec that launchAppSpec needs.
  if (err == noErr) err = FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, &spec, nullptr);
  if (err != noErr) {
    Say("A: no such program: %d", err);
    // The one return in this function: main passes the 1 on as exit status.
    return 1;
  }
  LaunchParamBlockRec pb;
  // Fields not set below stay zero, so B is given no launch parameters.
  std::memset(&pb, 0, sizeof pb);
  pb.launchBlockID = extendedBlock;
  pb.launchEPBLength = extendedBlockLen;
  pb.launchControlFlags = LaunchFlags(launchNoFileFlags | (keepGoing ? launchContinue : 0));
  pb.launchAppSpec = &spec;
  Say("A launching");
  err = LaunchApplication(&pb);
  Say("A: launched %d", err);  // only with launchContinue (or a failure)
  if (const char* wait = std::getenv("PROBE_A_WAIT_FILE"))
    for (int i = 0; i < 1200 && access(wait, F_OK) != 0; ++i) usleep(50000);
  Say("A quits");
  ExitToShell();
}

int Bundle(const char* name, const char* type) {
  CFBundleRef main = CFBundleGetMainBundle();
  UInt32 packageType = 0, creator = 0;
  CFBundleGetPackageInfo(main, &packageType, &creator);
  Say("type: %s signature: %s", Code(packageType).c_str(), Code(creator).c_str());
  Say("name: %s", InfoString(main, "CFBundleName").c_str());
  Say("version: %s short: %s packed: %08x", InfoString(main, "CFBundleVersion").c_str(),
      InfoString(main, "CFBundleShortVersionString").c_str(), unsigned(CFBundleGetVersionNumber(main)));
  CFURLRef folder = CFBundleCopyBundleURL(main);
  Say("folder: %s", CFURLPOSIXPath(folder).c_str());
  CFRelease(folder);
  CFStringRef n = CFStringCreateWithUTF8(name);
  CFStringRef t = CFStringCreateWithUTF8(type);
  CFURLRef url = CFBundleCopyResourceURL(main, n, t, nullptr);
  FSRef ref;
  // The path read below comes from the FSRef, not from the URL, so the text printed shows that the
  // reference leads to the right file.
  if (url && CFURLGetFSRef(url, &ref)) {
    std::string path = PathOf(ref);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    Say("resource: %s = %s", path.c_str(), text.str().c_str());
  } else {
    Say("resource: none");
  }
  CFRelease(url);
  CFRelease(n);
  CFRelease(t);

  // The program's file, through the registry.
  Say("registered: %d", RegisterMainBundleProcess());
  ProcessSerialNumber self = {0, kCurrentProcess};
  FSSpec spec;
  ProcessInfoRec info;
  std::memset(&info, 0, sizeof info);
  // The length tells the call that the record includes processAppSpec, to be filled through the
  // pointer set next.
  info.processInfoLength = kProcessInfoLengthWithAppSpec;
  info.processAppSpec = &spec;
  // spec holds nothing until the first call succeeds, so the order of the two tests matters.
  if (GetProcessInformation(&self, &info) == noErr && FSpMakeFSRef(&spec, &ref) == noErr)
    Say("app spec: %s (%s/%s)", PathOf(ref).c_str(), Code(info.processType).c_str(),
        Code(info.processSignature).c_str());
  if (GetProcessBundleLocation(&self, &ref) == noErr) Say("bundle location: %s", PathOf(ref).c_str());
  ExitToShell();
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* report = std::getenv("PROBE_REPORT")) {
    // Append mode lets A and B add to one file; if it cannot be opened, reports stay on stdout.
    if (FILE* f = std::fopen(report, "a")) gOut = f;
  }
  // Installed once gOut is settled, since log lines go out through Say.
  SetProcessLogSink(LogLine);
  if (argc >= 3 && std::strcmp(argv[1], "launch") == 0)
    return Launch(argv[2], argc >= 4 && std::strcmp(argv[3], "continue") == 0);
  // Needs exactly two operands; any other count falls through to Report, which prints the
  // arguments as they came.
  if (argc == 4 && std::strcmp(argv[1], "bundle") == 0) return Bundle(argv[2], argv[3]);
  return Report(argc, argv);
}
