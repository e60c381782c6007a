// Small helpers the file, folder and volume-root windows share.
#pragma once

#include "platform/files/FilesTypes.h"
#include "platform/toolbox/ToolboxTypes.h"

class LPane;

namespace fileinfo {

// The save alerts: string 17 (rename failed) and 18 (save failed) of list
// 25248, one button, caution icon.
void AlertRenameFailed();
void AlertSaveFailed();

// Catalog dates in the older calls' local seconds (0 stays 0).
UInt32 LocalSeconds(const UTCDateTime& date);

// Whether a pane is a checked check box (false when missing).
Boolean IsChecked(const LPane* pane);

// Item `index` of the windows' string list.
void GetInfoString(Str255 text, SInt16 index);

// Renames the item that `spec` names when `name` differs from `kept` in any
// unit (a change of case is a change the user wants saved): noErr and
// nothing done when they match; else the rename's error, or noErr with
// `spec` and `kept` renewed.
OSErr RenameItem(FSSpec& spec, HFSUniStr255& kept, const HFSUniStr255& name, TextEncoding hint);

}  // namespace fileinfo
