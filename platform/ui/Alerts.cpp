#include "platform/ui/Alerts.h"

#include <cstdio>
#include <map>

namespace {
std::string gParams[4];
std::map<SInt16, std::string> gTexts;
std::vector<ShownAlert> gShown;
bool gEcho = true;

std::string FromPascal(ConstStr255Param s) {
  return s ? std::string(reinterpret_cast<const char*>(s + 1), s[0]) : std::string();
}

// Puts the parameters in place of ^0 ... ^3, in one pass, so that a
// parameter holding "^1" stays as it is.
std::string Substitute(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '^' && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3') {
      out += gParams[text[i + 1] - '0'];
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

const char* KindName(AlertKind kind) {
  switch (kind) {
    case AlertKind::kStop: return "stop";
    case AlertKind::kNote: return "note";
    case AlertKind::kCaution: return "caution";
    default: return "alert";
  }
}
}  // namespace

void ParamText(ConstStr255Param param0, ConstStr255Param param1, ConstStr255Param param2,
               ConstStr255Param param3) {
  gParams[0] = FromPascal(param0);
  gParams[1] = FromPascal(param1);
  gParams[2] = FromPascal(param2);
  gParams[3] = FromPascal(param3);
}

DialogItemIndex StopAlert(SInt16 alertID, ModalFilterUPP) { return ShowAlert(alertID, AlertKind::kStop); }

DialogItemIndex ShowAlert(SInt16 alertID, AlertKind kind) {
  ShownAlert shown;
  shown.alertID = alertID;
  shown.kind = kind;
  auto it = gTexts.find(alertID);
  if (it != gTexts.end()) {
    shown.text = Substitute(it->second);
  } else {
    // No text known: at least show the parameters.
    for (const auto& p : gParams) {
      if (p.empty()) continue;
      if (!shown.text.empty()) shown.text += " ";
      shown.text += p;
    }
  }
  if (gEcho) {
    std::fprintf(stderr, "[%s alert %d] ", KindName(kind), int(alertID));
    std::fwrite(shown.text.data(), 1, shown.text.size(), stderr);
    std::fputc('\n', stderr);
  }
  gShown.push_back(std::move(shown));
  return 1;
}

void SetAlertText(SInt16 alertID, const std::string& text) { gTexts[alertID] = text; }

const std::vector<ShownAlert>& ShownAlerts() { return gShown; }

void ClearShownAlerts() { gShown.clear(); }

void SetAlertsEchoToStandardError(bool echo) { gEcho = echo; }
