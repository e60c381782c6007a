// The sender's argument grammar: arguments separated by NUL bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/halvik-ae/SendGrammar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) args.emplace_back();
    else args.back().push_back(char(data[i]));
  }
  SendRequest request;
  std::string error;
  if (!ParseSendArguments(args, &request, &error)) return 0;
  for (const auto& [key, value] : request.parameters) {
    if (value.kind == SendValue::kAlias) continue;  // the file system is not the grammar
    AEDesc d;
    if (BuildSendValue(value, &d) == noErr) {
      DescribeDesc(&d);
      AEDisposeDesc(&d);
    }
  }
  return 0;
}
