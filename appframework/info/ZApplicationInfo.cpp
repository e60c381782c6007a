/*
 * Runs the application window on ZFileInfo: creation, loading, saving and disabling go straight to
 * the base, while its own SetKindFromType does nothing with the type.
 */
#include "appframework/info/ZApplicationInfo.h"

ZApplicationInfo::ZApplicationInfo(LStream* stream) : ZFileInfo(stream) {}
ZApplicationInfo::~ZApplicationInfo() = default;
void ZApplicationInfo::FinishCreateSelf() { ZFileInfo::FinishCreateSelf(); }
void ZApplicationInfo::LoadItem(const FSSpec& spec) { ZFileInfo::LoadItem(spec); }
Boolean ZApplicationInfo::SaveChanges() { return ZFileInfo::SaveChanges(); }
void ZApplicationInfo::DisableEditing() { ZFileInfo::DisableEditing(); }
void ZApplicationInfo::SetKindFromType(OSType) {}
