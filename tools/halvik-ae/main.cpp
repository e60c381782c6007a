// halvik-ae: sends an Apple event to a running program of the suite and
// prints the reply's 'errn', 'errs' and direct object. The grammar is in
// SendGrammar.h.
//
// Exit status: 0 when the reply has no 'errn' or 0 there (or no reply was
// asked for and the event was taken), 1 when the send failed or 'errn' is
// another number, 64 on bad usage (nothing is sent).
#include <cstdio>
#include <string>
#include <vector>

#include "platform/events/AESocketTransport.h"
#include "platform/system/ProgramFrontDoor.h"
#include "platform/toolbox/PlatformRoot.h"
#include "tools/halvik-ae/SendGrammar.h"

namespace {

constexpr int kUsage = kExitUsage;

const ProgramFrontDoor kDoor{
    "halvik-ae",
    "usage: halvik-ae [--no-reply] [--timeout TICKS|none] TARGET CLASS ID [KEY=VALUE]...\n"
    "  TARGET  sign:CODE or pid:N\n"
    "  VALUE   \"text\" | 12 | shor:12 | magn:12 | true | false | enum:CODE | type:CODE |\n"
    "          alias:PATH | [VALUE, ...] | obj:CODE \"name\" | CODE N | CODE id N | prop CODE [of ...]\n"};

void Usage(const std::string& why) { (void)kDoor.UsageError(why); }

}  // namespace

int main(int argc, char** argv) {
  if (int answered = kDoor.AnswerHelpOrVersion(argc, argv); answered >= 0) return answered;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (std::string problem = PlatformRootProblem(); !problem.empty()) {
    Usage(problem);
    return kUsage;
  }
  SendRequest request;
  std::string error;
  if (!ParseSendArguments(args, &request, &error)) {
    Usage(error);
    return kUsage;
  }
  AppleEvent event;
  OSErr err = BuildSendEvent(request, &event);
  if (err != noErr) {
    Usage("the event cannot be made (error " + std::to_string(err) + "; an alias's path must name something)");
    return kUsage;
  }
  AEUseSocketTransport();
  AppleEvent reply;
  AEInitializeDesc(&reply);
  err = AESend(&event, &reply, request.wantReply ? kAEWaitReply : kAENoReply, kAENormalPriority, request.timeout,
               nullptr, nullptr);
  AEDisposeDesc(&event);
  if (err != noErr) {
    std::string problem = AELastSendProblem();
    std::fprintf(stderr, "halvik-ae: the event was not delivered: %s (error %d)\n",
                 problem.empty() ? "failed" : problem.c_str(), err);
    return 1;
  }
  int status = 0;
  if (reply.descriptorType != typeNull) {
    SInt32 errn = 0;
    AEDesc d;
    if (AEGetParamPtr(&reply, keyErrorNumber, typeSInt32, nullptr, &errn, 4, nullptr) == noErr) {
      std::printf("errn: %d\n", int(errn));
      if (errn != 0) status = 1;
    }
    if (AEGetParamDesc(&reply, keyErrorString, typeWildCard, &d) == noErr) {
      std::printf("errs: %s\n", DescribeDesc(&d).c_str());
      AEDisposeDesc(&d);
    }
    if (AEGetParamDesc(&reply, keyDirectObject, typeWildCard, &d) == noErr) {
      std::printf("----: %s\n", DescribeDesc(&d).c_str());
      AEDisposeDesc(&d);
    }
  }
  AEDisposeDesc(&reply);
  return status;
}
