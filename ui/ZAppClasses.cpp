/*
 * Fills the registrar from two tables that pair each ID with a function building the object from a
 * layout stream. The same tables yield the ID lists handed to callers, so the lists cannot drift
 * from what is registered. RegisterAppClasses puts in the Appearance client and the standard
 * controls, then the library table, then the suite table. RegisterProgramClasses is a separate
 * later step for classes that only certain programs lay out.
 */
#include "ui/ZAppClasses.h"

#include "platform/ui/canvas/Appearance.h"
#include "platform/ui/core/LButtons.h"
#include "platform/ui/core/LDecorations.h"
#include "platform/ui/core/LEditField.h"
#include "platform/ui/core/LRadioGroup.h"
#include "platform/ui/core/LScrollerView.h"
#include "platform/ui/core/LStandardAttachments.h"
#include "platform/ui/core/LTextEditView.h"
#include "platform/ui/core/LView.h"
#include "platform/ui/core/UControlRegistry.h"
#include "ui/Z3DDividerLine.h"
#include "ui/ToolkitClasses.h"
#include "ui/ZAMStaticTextImp.h"
#include "ui/ZButtonKeyAttachment.h"
#include "ui/ZCaptions.h"
#include "ui/ZClipFrameAttachment.h"
#include "ui/ZControlModifier.h"
#include "ui/ZDescriptorModifier.h"
#include "ui/ZDialogBox.h"
#include "ui/ZDialogPage.h"
#include "ui/ZDialogPageAlias.h"
#include "ui/ZEditField.h"
#include "ui/ZExpandPanel.h"
#include "ui/ZExpandableWindow.h"
#include "ui/ZFocusBorder.h"
#include "ui/ZHelpButton.h"
#include "ui/ZHexIntegerField.h"
#include "ui/ZIconRefBevelButton.h"
#include "ui/ZIntegerField.h"
#include "ui/ZIntegerStaticText.h"
#include "ui/ZMLTEPane.h"
#include "ui/ZNamedDTButton.h"
#include "ui/ZNewIconRefPane.h"
#include "ui/ZOSTypeField.h"
#include "ui/ZPagedDialog.h"
#include "ui/ZPathPane.h"
#include "ui/ZSortDirectionButton.h"
#include "ui/ZStaticText.h"
#include "ui/ZStaticTextAdjustingView.h"
#include "ui/ZStaticTextResizer.h"
#include "ui/ZViewSeparator.h"
#include "ui/ZWindow.h"
#include "ui/ZWindowMenu.h"

namespace {

// Each row sets exactly one of the two functions, so testing the creator alone is enough to choose
// the registrar's table.
struct ClassEntry {
  ClassIDT id;
  ClassCreatorFunc creator;  // null: an implementation (imp) instead
  ImpCreatorFunc imp;
};

// Each instantiation is a plain function whose address fits in a table row. T needs a constructor
// that takes an LStream pointer.
template <class T>
SReanimated Make(LStream* stream) {
  return SReanimated::Of(new T(stream));
}

// The cast to LControlImp has to come before the conversion to void*. Code that gets the void*
// back can only cast it to the type it was made from, and a base part need not sit at the same
// address as the whole T.
template <class T>
void* MakeImp(LStream* stream) {
  return static_cast<LControlImp*>(new T(stream));
}

// Built on the first call and kept until the program ends, so references to it stay valid and no
// other file's static initialisation can find it unbuilt.
const std::vector<ClassEntry>& LibraryEntries() {
  static const std::vector<ClassEntry> entries = {
      {FourCC("butn"), &Make<LButton>, nullptr},
      {FourCC("edit"), &Make<LEditField>, nullptr},
      {FourCC("icnp"), &Make<LIconPane>, nullptr},
      {FourCC("offv"), &Make<LOffscreenView>, nullptr},
      {FourCC("pane"), &Make<LPane>, nullptr},
      {FourCC("pict"), &Make<LPicture>, nullptr},
      {FourCC("plac"), &Make<LPlaceHolder>, nullptr},
      {FourCC("prnt"), &Make<LPrintout>, nullptr},
      {FourCC("sclv"), &Make<LScrollerView>, nullptr},
      {FourCC("txtv"), &Make<LTextEditView>, nullptr},
      {FourCC("view"), &Make<LView>, nullptr},
      {FourCC("mpvw"), &Make<LMultiPanelView>, nullptr},
      {FourCC("rgpv"), &Make<LRadioGroupView>, nullptr},
      {FourCC("tabg"), &Make<LTabGroup>, nullptr},
      {FourCC("radg"), &Make<LRadioGroup>, nullptr},
      {FourCC("wtha"), &Make<LWindowThemeAttachment>, nullptr},
      {FourCC("ksca"), &Make<LKeyScrollAttachment>, nullptr},
      {FourCC("cers"), &Make<LColorEraseAttachment>, nullptr},
      {FourCC("cena"), &Make<LCmdEnablerAttachment>, nullptr},
  };
  return entries;
}

// Does the same as Make would for this class, as do the three functions that follow.
SReanimated MakeIntegerStaticText(LStream* stream) { return SReanimated::Of(new ZIntegerStaticText(stream)); }
SReanimated MakeStaticText(LStream* stream) { return SReanimated::Of(new ZStaticText(stream)); }
SReanimated MakeHelpButton(LStream* stream) { return SReanimated::Of(new ZHelpButton(stream)); }
SReanimated MakeSortButton(LStream* stream) { return SReanimated::Of(new ZSortDirectionButton(stream)); }

// A row added here reaches every program that calls RegisterAppClasses and also shows up in
// AppSuiteClassIDs. IDs written as literals must agree with those used where the class is
// registered elsewhere, such as 'HlpB' in RegisterTextClasses.
const std::vector<ClassEntry>& SuiteEntries() {
  static const std::vector<ClassEntry> entries = {
      {kZWindowClassID, &Make<ZWindow>, nullptr},
      {kZExpandableWindowClassID, &Make<ZExpandableWindow>, nullptr},
      {kZExpandPanelClassID, &Make<ZExpandPanel>, nullptr},
      {kZDialogBoxClassID, &Make<ZDialogBox>, nullptr},
      {FourCC("PgDl"), &Make<ZPagedDialog>, nullptr},
      {FourCC("DlPg"), &Make<ZDialogPage>, nullptr},
      {FourCC("DPgA"), &Make<ZDialogPageAlias>, nullptr},
      {FourCC("Zstx"), &MakeStaticText, nullptr},
      {kZAMStaticTextImpID, nullptr, &MakeImp<ZAMStaticTextImp>},
      {FourCC("Istt"), &MakeIntegerStaticText, nullptr},
      {FourCC("RsCp"), &Make<ZResizingCaption>, nullptr},
      {FourCC("TxAV"), &Make<ZStaticTextAdjustingView>, nullptr},
      {ZEditField::class_ID, &Make<ZEditField>, nullptr},
      {ZIntegerField::class_ID, &Make<ZIntegerField>, nullptr},
      {ZHexIntegerField::class_ID, &Make<ZHexIntegerField>, nullptr},
      {ZOSTypeField::class_ID, &Make<ZOSTypeField>, nullptr},
      {kZMLTEPaneClassID, &Make<ZMLTEPane>, nullptr},
      {ZPathPane::class_ID, &Make<ZPathPane>, nullptr},
      {kZNewIconRefPaneClassID, &Make<ZNewIconRefPane>, nullptr},
      {FourCC("HlpB"), &MakeHelpButton, nullptr},
      {FourCC("SrtD"), &MakeSortButton, nullptr},
      {kZIconRefBevelButtonClassID, &Make<ZIconRefBevelButton>, nullptr},
      {FourCC("Zfbd"), &Make<ZFocusBorder>, nullptr},
      {kZHViewSeparatorClassID, &Make<ZHViewSeparator>, nullptr},
      {kZVViewSeparatorClassID, &Make<ZVViewSeparator>, nullptr},
      {kZWindowMenuAttachmentClassID, &Make<ZWindowMenuAttachment>, nullptr},
      {kZClipFrameAttachmentClassID, &Make<ZClipFrameAttachment>, nullptr},
      {kZDescriptorModifierClassID, &Make<ZDescriptorModifier>, nullptr},
      {kZControlModifierClassID, &Make<ZControlModifier>, nullptr},
      {ZButtonKeyAttachment::class_ID, &Make<ZButtonKeyAttachment>, nullptr},
  };
  return entries;
}

// Copies the IDs in row order, implementation rows included, so the result is as long as the
// table.
std::vector<ClassIDT> IDsOf(const std::vector<ClassEntry>& entries) {
  std::vector<ClassIDT> ids;
  for (const ClassEntry& e : entries) ids.push_back(e.id);
  return ids;
}

void RegisterEntries(const std::vector<ClassEntry>& entries) {
  for (const ClassEntry& e : entries) {
    if (e.creator != nullptr) {
      URegistrar::RegisterClass(e.id, e.creator);
    } else {
      URegistrar::RegisterImp(e.id, e.imp);
    }
  }
}

}  // namespace

// Depends on the table alone and can therefore be asked for before anything is registered.
const std::vector<ClassIDT>& AppLibraryClassIDs() {
  static const std::vector<ClassIDT> ids = IDsOf(LibraryEntries());
  return ids;
}

// Code that looks up each of these IDs as a class must treat the implementation's ID apart.
const std::vector<ClassIDT>& AppSuiteClassIDs() {
  static const std::vector<ClassIDT> ids = IDsOf(SuiteEntries());
  return ids;
}

// Since a later registration replaces an earlier one, the order decides who wins if an ID occurs
// twice: the suite's classes come last and would stand.
void RegisterAppClasses() {
  RegisterAppearanceClient();
  UControlRegistry::RegisterClasses();
  UControlRegistry::RegisterAMClasses();
  RegisterEntries(LibraryEntries());
  RegisterEntries(SuiteEntries());
}

// There is no default case, so a new SuiteProgram value registers nothing extra until it gets a
// case of its own, and compilers that check enum switches can point it out.
void RegisterProgramClasses(SuiteProgram program) {
  switch (program) {
    case SuiteProgram::kBlockEditor:
      RegisterZ3DDividerLineClass();
      break;
    case SuiteProgram::kRecovery:
      ZNamedDTButton::RegisterClasses();
      break;
    case SuiteProgram::kWipe:
      ZNamedDTButton::RegisterClasses();
      ZStaticTextResizer::RegisterClass();
      break;
  }
}
