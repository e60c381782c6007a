// The suite's about box ('QEBx', layout 1150): a modal dialog with three
// page buttons ('Abou', 'Cred', 'Info', value messages 1150-1152) that swap
// 'TEXT'/'styl' 1150-1152 into its text view 'Text' (a CTextEditView)
// inside the border pane 'Bord'. Every "^0" of the window title becomes the
// product name of the running program; the about page starts with that
// name and the program's version. OK (900) ends it. Stream data: ZDialogBox's.
#pragma once

#include "ui/ZDialogBox.h"

class CTextEditView;
class LControl;

constexpr ClassIDT kCQELAboutBoxClassID = FourCC("QEBx");
constexpr ResIDT kSuiteAboutBoxID = 1150;
constexpr SInt16 kSuiteAboutStringsID = 1151;
enum : SInt16 {
  kAboutVersionPrefixItem = 1,
  kAboutFileNamePrefixItem = 2,  // before the file name of programs 3, 4 and 13
  kAboutProductSuffixItem = 3,
  kAboutCompleteNameItem = 4,  // the whole name of program 6
};
enum : MessageT {
  msg_AboutPage = 1150,
  msg_CreditsPage = 1151,
  msg_InformationPage = 1152,
};

class CQELAboutBox : public ZDialogBox {
 public:
  // Registers 'QEBx' and 'CTeV'.
  static void RegisterClasses();

  explicit CQELAboutBox(LStream* stream);

  void FinishCreateSelf() override;
  void ListenToMessage(MessageT message, void* ioParam) override;
  void FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                         StringPtr outName) override;

  // Loads page 1150, 1151 or 1152 and enables the other two buttons.
  void ShowPage(ResIDT page);

  ConstStringPtr GetProductName() const { return fProductName; }
  Boolean IsCompleteName() const { return fCompleteName != 0; }
  CTextEditView* GetTextView() const { return fText; }

 private:
  LPane* fBorder = nullptr;
  LControl* fAbout = nullptr;
  LControl* fCredits = nullptr;
  LControl* fInformation = nullptr;
  CTextEditView* fText = nullptr;
  Str63 fProductName{};
  UInt8 fCompleteName = 0;
};

// The product name of program `programIndex` as the about box shows it,
// from string lists 1151 and 8022; `complete` says it takes no suffix.
void GetAboutProductName(UInt8 programIndex, Str63 name, Boolean* complete);
// The version text of the main bundle (at most 31 characters), worked out
// once per process; empty without a bundle.
void GetSuiteVersionText(Str63 text);
// Forgets the version text, for a test that changes the bundle.
void ForgetSuiteVersionText();
