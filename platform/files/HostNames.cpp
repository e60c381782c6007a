#include "platform/files/HostNames.h"

#include "platform/text/UTFConversion.h"

namespace {
constexpr size_t kMaxNameUnits = 255;

void SwapSeparators(std::u16string* s) {
  for (char16_t& c : *s) {
    if (c == u':')
      c = u'/';
    else if (c == u'/')
      c = u':';
  }
}
}  // namespace

bool HostNameToCatalogName(std::string_view hostName, std::u16string* catalogName) {
  if (hostName.empty() || hostName == "." || hostName == "..") return false;
  std::u16string name;
  if (!DecodeUTF8ToUTF16(hostName, &name)) return false;
  if (name.size() > kMaxNameUnits) return false;
  SwapSeparators(&name);
  *catalogName = std::move(name);
  return true;
}

bool CatalogNameToHostName(std::u16string_view catalogName, std::string* hostName) {
  if (catalogName.empty() || catalogName.size() > kMaxNameUnits) return false;
  std::u16string name(catalogName);
  for (char16_t c : name) {
    if (c == 0 || c == u':') return false;
  }
  SwapSeparators(&name);
  std::string out;
  if (!EncodeUTF16ToUTF8(name, &out)) return false;
  if (out == "." || out == "..") return false;
  *hostName = std::move(out);
  return true;
}
