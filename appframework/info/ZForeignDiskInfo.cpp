/*
 * Builds on ZFolderInfo, which keeps the spec that LoadItem passes down. MeasureContents leaves
 * its four totals as the caller set them.
 */
#include "appframework/info/ZForeignDiskInfo.h"

ZForeignDiskInfo::ZForeignDiskInfo(LStream* stream) : ZFolderInfo(stream) {}
ZForeignDiskInfo::~ZForeignDiskInfo() = default;
void ZForeignDiskInfo::FinishCreateSelf() { ZFolderInfo::FinishCreateSelf(); }
void ZForeignDiskInfo::LoadItem(const FSSpec& spec) { ZFolderInfo::LoadItem(spec); }
void ZForeignDiskInfo::MeasureContents(const FSSpec&, UInt64&, UInt64&, UInt64&, UInt64&) {}
void ZForeignDiskInfo::SetWhereFromText() {}
