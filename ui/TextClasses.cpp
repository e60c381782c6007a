#include "ui/TextClasses.h"

#include "platform/ui/core/URegistrar.h"
#include "ui/ZCaptions.h"
#include "ui/ZIntegerStaticText.h"
#include "ui/ZStaticText.h"
#include "ui/ZStaticTextAdjustingView.h"
#include "ui/ZStaticTextResizer.h"

void RegisterTextClasses() {
  ZStaticText::RegisterClasses();
  URegistrar::RegisterClass(FourCC("Istt"),
                            [](LStream* stream) { return SReanimated::Of(new ZIntegerStaticText(stream)); });
  URegistrar::RegisterClass<ZResizingCaption>(FourCC("RsCp"));
  URegistrar::RegisterClass<ZStaticTextAdjustingView>(FourCC("TxAV"));
}

void RegisterAllTextClasses() {
  RegisterTextClasses();
  ZStaticTextResizer::RegisterClass();
}
