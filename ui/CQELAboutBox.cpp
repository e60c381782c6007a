/*
 * Runs a modal dialog that shows one of three text pages, with a product name and version ahead of
 * the first. The constructor settles the product name; FinishCreateSelf then puts it into the
 * title, finds the panes, listens to the buttons and shows the first page. After that a button's
 * message carries its page number to ShowPage, which reloads the text and updates the buttons. The
 * version text is kept for the whole process, so later boxes reuse it.
 */
#include "ui/CQELAboutBox.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "appframework/QelPreferences.h"
#include "platform/resources/TextResources.h"
#include "platform/system/CFBundle.h"
#include "platform/ui/core/LControl.h"
#include "platform/ui/core/URegistrar.h"
#include "ui/CTextEditView.h"

namespace {

constexpr CommandT kAboutCommand = 1;
constexpr size_t kVersionMax = 31;
constexpr size_t kBundleVersionMax = 15;

std::string PString(ConstStringPtr s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

// Copies at most `max` bytes of `text` into the Pascal string `out`.
void SetPString(const std::string& text, StringPtr out, size_t max) {
  // The length must fit the one byte in front of the text, so `max` may not exceed 255, and `out`
  // needs room for `max` + 1 bytes.
  size_t n = std::min(text.size(), max);
  out[0] = static_cast<UInt8>(n);
  std::memcpy(out + 1, text.data(), n);
}

std::string IndString(SInt16 list, SInt16 item) {
  Str255 s;
  GetIndString(s, list, item);
  return PString(s);
}

// An unset optional means not worked out yet; an empty string is a valid remembered answer and is
// not computed again.
std::optional<std::string>& VersionText() {
  static std::optional<std::string> text;
  return text;
}

std::string ComputeVersionText() {
  const MainBundleInfo* info = GetMainBundleInfo();
  if (info == nullptr) return {};
  std::string text;
  // With a packed version the version string stands alone. Without one, a short version "2.1" and
  // a version "45" give "2.1 (45)".
  if (info->packedVersion != 0) {
    if (info->version) text = info->version;
  } else {
    if (info->shortVersion) text = info->shortVersion;
    if (info->version) text += " (" + std::string(info->version).substr(0, kBundleVersionMax) + ")";
  }
  return text.substr(0, kVersionMax);
}

}  // namespace

void GetAboutProductName(UInt8 programIndex, Str63 name, Boolean* complete) {
  *complete = false;
  std::string text;
  if (programIndex == 6) {
    text = IndString(kSuiteAboutStringsID, kAboutCompleteNameItem);
    *complete = true;
  } else {
    Str255 file;
    GetProgramFileName(programIndex, file);
    // These programs get the prefix string in front of their file name; the others show the file
    // name as it is.
    if (programIndex == 3 || programIndex == 4 || programIndex == 13)
      text = IndString(kSuiteAboutStringsID, kAboutFileNamePrefixItem);
    text += PString(file);
  }
  SetPString(text, name, 63);
}

void GetSuiteVersionText(Str63 text) {
  if (!VersionText()) VersionText() = ComputeVersionText();
  SetPString(*VersionText(), text, kVersionMax);
}

void ForgetSuiteVersionText() { VersionText().reset(); }

void CQELAboutBox::RegisterClasses() {
  URegistrar::RegisterClass<CQELAboutBox>(kCQELAboutBoxClassID);
  URegistrar::RegisterClass<CTextEditView>(kCTextEditViewClassID);
}

CQELAboutBox::CQELAboutBox(LStream* stream) : ZDialogBox(stream) {
  // Without preferences the name stays empty: "^0" then vanishes from the title and the about page
  // starts with the version.
  if (QelPreferences* prefs = GetSuitePreferences()) {
    Boolean complete = false;
    GetAboutProductName(prefs->GetProgramIndex(), fProductName, &complete);
    fCompleteName = complete ? 1 : 0;
  }
}

void CQELAboutBox::FinishCreateSelf() {
  ZDialogBox::FinishCreateSelf();

  Str255 title;
  GetDescriptor(title);
  std::string text = PString(title);
  const std::string name = PString(fProductName);
  // The search goes on behind the inserted name, so a name that itself holds "^0" cannot loop
  // forever. In "About ^0" the mark is at 6; after inserting "Disk" the search resumes at 10.
  for (size_t at = text.find("^0"); at != std::string::npos; at = text.find("^0", at + name.size()))
    text.replace(at, 2, name);
  SetPString(text, title, 255);
  SetDescriptor(title);

  fBorder = FindPaneByID(FourCC("Bord"));
  // A pane that is absent or of another class gives null here, which the later uses test for.
  fAbout = dynamic_cast<LControl*>(FindPaneByID(FourCC("Abou")));
  fCredits = dynamic_cast<LControl*>(FindPaneByID(FourCC("Cred")));
  fInformation = dynamic_cast<LControl*>(FindPaneByID(FourCC("Info")));
  fText = dynamic_cast<CTextEditView*>(FindPaneByID(FourCC("Text")));
  for (LControl* button : {fAbout, fCredits, fInformation})
    if (button) button->AddListener(this);
  if (fText) SetLatentSub(fText);
  // Comes last because ShowPage needs the text view and buttons found above.
  ShowPage(kSuiteAboutBoxID);
}

void CQELAboutBox::ShowPage(ResIDT page) {
  if (fText) {
    fText->LoadText(page);
    if (page == kSuiteAboutBoxID) {
      std::string lines;
      if (fProductName[0] != 0) {
        lines = PString(fProductName);
        if (!fCompleteName) lines += IndString(kSuiteAboutStringsID, kAboutProductSuffixItem);
        lines += '\r';
      }
      Str63 version;
      GetSuiteVersionText(version);
      if (version[0] != 0) lines += IndString(kSuiteAboutStringsID, kAboutVersionPrefixItem) + PString(version) + '\r';
      // The page text must be loaded first, since loading replaces everything. Empty `lines` are
      // harmless: InsertAtStart ignores a length of 0.
      fText->InsertAtStart(lines.data(), static_cast<SInt32>(lines.size()));
    }
  }
  const struct {
    LControl* button;
    ResIDT page;
  } buttons[] = {{fAbout, msg_AboutPage}, {fCredits, msg_CreditsPage}, {fInformation, msg_InformationPage}};
  for (const auto& b : buttons) {
    if (!b.button) continue;
    if (b.page == page)
      b.button->Disable();
    else
      b.button->Enable();
  }
}

void CQELAboutBox::ListenToMessage(MessageT message, void* ioParam) {
  switch (message) {
    case msg_AboutPage:
    case msg_CreditsPage:
    case msg_InformationPage:
      // The message values equal the page IDs, so the cast is the whole mapping; the two sets must
      // stay in step.
      ShowPage(static_cast<ResIDT>(message));
      break;
    default:
      ZDialogBox::ListenToMessage(message, ioParam);
  }
}

void CQELAboutBox::FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                                     StringPtr outName) {
  // Answered here without asking the base class, so nothing further up can enable the command
  // while this box handles it.
  if (command == kAboutCommand) {
    outEnabled = false;
    return;
  }
  ZDialogBox::FindCommandStatus(command, outEnabled, outUsesMark, outMark, outName);
}
