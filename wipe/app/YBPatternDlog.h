// The pattern editor (2012): the user pattern the third secure pass writes,
// edited as text (512 printing characters) or as hexadecimal digits (1280
// characters, "0102 03" grouping). It opens in the mode it was left in.
#pragma once

#include <string>
#include <vector>

#include "platform/resources/PPobClasses.h"
#include "platform/toolbox/ToolboxTypes.h"
#include "platform/ui/core/UModelTypes.h"
#include "wipe/app/YBWindows.h"

constexpr ResIDT kYBPatternDialogID = 129;
constexpr ClassIDT kYBPatternDialogClassID = FourCC("YBpd");
enum : PaneIDT { kYBPatternFieldPane = 3, kYBPatternTextPane = 4, kYBPatternHexPane = 5 };
constexpr size_t kYBPatternMaxBytes = 512;
constexpr SInt16 kYBPatternHexChars = 1280;

// The editor's window. Its layout data ends with the two command-key
// characters of the text and the hexadecimal radio buttons; its saved
// state is the window's rectangle, then whether hexadecimal mode was on.
class YBPatternDlog : public YBDialogBox {
 public:
  explicit YBPatternDlog(LStream* stream);
  UInt8 GetTextKey() const { return fTextKey; }
  UInt8 GetHexKey() const { return fHexKey; }
  void SetHexMode(bool hex) { fHex = hex; }

 protected:
  void CaptureWindowState(UInt8* outBlock, UInt32& outSize) override;

 private:
  UInt8 fTextKey = 0;
  UInt8 fHexKey = 0;
  bool fHex = false;
};

// Two uppercase digits a byte, a space after every second byte.
std::string PatternToHex(const std::vector<UInt8>& bytes);
// Runs between spaces: an odd run's first digit alone is a byte, then two
// digits a byte; anything that is no digit counts as 0. At most 512 bytes.
std::vector<UInt8> HexToPattern(const std::string& hex);

// Not while another dialog is up: the editor never opens over a modal one.
bool CanShowPatternDialog();
// Runs the editor; OK stores the pattern and records the change of 'pPat'.
void ShowPatternDialog();
void RegisterPatternDialogClasses();
