#include "ui/ZFileEditField.h"

ZFileEditField::ZFileEditField() { SetKeyFilter(&FileNameFilter); }

ZFileEditField::ZFileEditField(LStream* stream) : ZEditField(stream) { SetKeyFilter(&FileNameFilter); }

EKeyStatus ZFileEditField::FileNameFilter(LEditField*, UInt16, UInt8*, UInt16) { return keyStatus_Input; }
