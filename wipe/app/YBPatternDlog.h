// The pattern editor (2012): the user pattern the third secure pass writes,
// edited as text (512 printing characters) or as hexadecimal digits (1280
// characters, "0102 03" grouping). It opens in the mode it was left in.
#pragma once

#include <string>
#include <vector>

#include "platform/resources/PPobClasses.h"
#include "platform/toolbox/ToolboxTypes.h"
#include "platform/ui/core/UModelTypes.h"

constexpr ResIDT kYBPatternDialogID = 129;
enum : PaneIDT { kYBPatternFieldPane = 3, kYBPatternTextPane = 4, kYBPatternHexPane = 5 };
constexpr size_t kYBPatternMaxBytes = 512;
constexpr SInt16 kYBPatternHexChars = 1280;

// Two uppercase digits a byte, a space after every second byte.
std::string PatternToHex(const std::vector<UInt8>& bytes);
// Runs between spaces: an odd run's first digit alone is a byte, then two
// digits a byte; anything that is no digit counts as 0. At most 512 bytes.
std::vector<UInt8> HexToPattern(const std::string& hex);

// Not while another dialog is up: the editor never opens over a modal one.
bool CanShowPatternDialog();
// Runs the editor; OK stores the pattern and records the change of 'pPat'.
void ShowPatternDialog();
