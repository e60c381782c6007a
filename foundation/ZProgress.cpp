#include "foundation/ZProgress.h"

ZProgress::~ZProgress() = default;

OSErr ZProgress::Check() { return noErr; }

OSErr ZProgress::Advance(UInt32 delta) { return SetValue(GetValue() + delta); }

OSErr ZProgress::Extension1(UInt32) { return noErr; }
OSErr ZProgress::Extension2(UInt32) { return noErr; }
OSErr ZProgress::Extension3(UInt32) { return noErr; }
OSErr ZProgress::Extension4(UInt32) { return noErr; }
