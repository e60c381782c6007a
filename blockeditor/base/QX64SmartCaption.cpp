/*
 * Builds the caption from its stream as a static text, starting in decimal.
 */
#include "blockeditor/base/QX64SmartCaption.h"

QX64SmartCaption::QX64SmartCaption(LStream* stream) : ZStaticText(stream) {}
