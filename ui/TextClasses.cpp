/*
 * Hands the registrar a creator for each text, caption, frame and icon-button ID, so that an
 * object can be built from a layout stream. The wider registration runs the common one first and
 * then adds the classes that only some programs use.
 */
#include "ui/TextClasses.h"

#include "platform/ui/core/URegistrar.h"
#include "ui/ZCaptions.h"
#include "ui/ZFocusBorder.h"
#include "ui/ZHelpButton.h"
#include "ui/ZIntegerStaticText.h"
#include "ui/ZNamedDTButton.h"
#include "ui/ZSortDirectionButton.h"
#include "ui/ZStaticText.h"
#include "ui/ZStaticTextAdjustingView.h"
#include "ui/ZStaticTextResizer.h"

void RegisterTextClasses() {
  ZStaticText::RegisterClasses();
  // The lambda does the wrapping itself; the template form used for other IDs needs only the type.
  URegistrar::RegisterClass(FourCC("Istt"),
                            [](LStream* stream) { return SReanimated::Of(new ZIntegerStaticText(stream)); });
  URegistrar::RegisterClass<ZResizingCaption>(FourCC("RsCp"));
  URegistrar::RegisterClass<ZStaticTextAdjustingView>(FourCC("TxAV"));
  URegistrar::RegisterClass(FourCC("HlpB"), [](LStream* stream) { return SReanimated::Of(new ZHelpButton(stream)); });
  URegistrar::RegisterClass(FourCC("SrtD"),
                            [](LStream* stream) { return SReanimated::Of(new ZSortDirectionButton(stream)); });
  URegistrar::RegisterClass<ZFocusBorder>(FourCC("Zfbd"));
}

void RegisterAllTextClasses() {
  RegisterTextClasses();
  ZStaticTextResizer::RegisterClass();
  ZNamedDTButton::RegisterClasses();
}
