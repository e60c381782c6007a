/*
 * Splits a path into folder and name, keeps the pane enabled only while it has one, and draws it
 * shortened to the frame. The ref and spec setters convert their argument and end in SetPath, so
 * the checks and the split are made in one place. DrawSelf prepares the port's font and then asks
 * DisplayText for the text that fits. Changes reach the screen through SetEnabledAndRefresh or
 * Refresh.
 */
#include "ui/ZPathPane.h"

#include <cstring>

#include "platform/resources/ResourceManager.h"
#include "platform/resources/TextResources.h"
#include "platform/text/CFString.h"
#include "platform/ui/canvas/Appearance.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/canvas/Text.h"
#include "platform/ui/core/LStream.h"

namespace {

// The frame's room for text: 3 pixels each side.
constexpr SInt16 kTextInset = 6;

// The caller releases the result. The bytes go through ValidUTF8 first, so a damaged name still
// gives a string to draw.
CFMutableStringRef MutableFromUTF8(const std::string& utf8) {
  CFMutableStringRef text = CFStringCreateMutable(nullptr, 0);
  if (CFStringRef s = CFStringCreateWithUTF8(ValidUTF8(utf8))) {
    CFStringAppend(text, s);
    CFRelease(s);
  }
  return text;
}

void AppendUTF8(CFMutableStringRef text, const std::string& utf8) {
  if (CFStringRef s = CFStringCreateWithUTF8(ValidUTF8(utf8))) {
    CFStringAppend(text, s);
    CFRelease(s);
  }
}

}  // namespace

// The lead byte gives the length, the smallest value allowed for that length and the first bits;
// the continuation bytes add six bits each. After a bad sequence only one byte is skipped, so C3
// 41 becomes a replacement character followed by "A".
std::string ValidUTF8(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  const size_t n = bytes.size();
  for (size_t i = 0; i < n;) {
    const UInt8 c = UInt8(bytes[i]);
    size_t len = 0;
    UInt32 min = 0, cp = 0;
    if (c < 0x80) {
      out += char(c);
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2, min = 0x80, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3, min = 0x800, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4, min = 0x10000, cp = c & 0x07;
    }
    // A sequence cut off by the end of the input fails here, before its missing bytes are read.
    bool ok = len != 0 && i + len <= n;
    for (size_t k = 1; ok && k < len; ++k) {
      const UInt8 b = UInt8(bytes[i + k]);
      ok = (b & 0xC0) == 0x80;
      cp = cp << 6 | (b & 0x3F);
    }
    // The minimum rejects overlong forms: C0 80 decodes to 0, below 0x80, and each of its two
    // bytes is replaced. Surrogates and values above 0x10FFFF are rejected too.
    ok = ok && cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    if (ok) {
      out.append(bytes, i, len);
      i += len;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

// Enabling or disabling an active pane refreshes it already (EnableSelf,
// DisableSelf); anything else is refreshed here, once.
void ZPathPane::SetEnabledAndRefresh(bool enabled) {
  // Worked out before the switch, because IsEnabled may answer differently afterwards.
  const bool refreshes = bool(IsEnabled()) != enabled && IsActive();
  enabled ? Enable() : Disable();
  if (!refreshes || bool(IsEnabled()) != enabled) Refresh();
}

ZPathPane::ZPathPane() { LPane::Disable(); }

ZPathPane::ZPathPane(const SPaneInfo& info, ResIDT textTraitsID, Boolean wholePath)
    : LPane(info), fTextTraitsID(textTraitsID), fWholePath(wholePath) {
  LPane::Disable();
}

ZPathPane::ZPathPane(LStream* stream) : LPane(stream) {
  SInt16 traits = 0;
  UInt8 whole = 0;
  *stream >> traits >> whole;
  fTextTraitsID = traits;
  fWholePath = whole != 0;
  LPane::Disable();
}

ZPathPane::~ZPathPane() = default;

void ZPathPane::SetPath(const char* path) {
  if (!path || !*path) {
    ClearPath();
    return;
  }
  const size_t length = std::strlen(path);
  // A path of 2047 bytes is the longest accepted, which with its ending zero fills a buffer of
  // kMaxPathBytes.
  if (length >= kMaxPathBytes) {
    ClearPath();
    return;
  }
  std::string whole(path, length);
  // A relative path is made absolute through an FSRef, so the split below finds at least the
  // leading "/".
  if (whole[0] != '/') {
    FSRef ref;
    UInt8 resolved[kMaxPathBytes];
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(path), &ref, nullptr) != noErr ||
        FSRefMakePath(&ref, resolved, sizeof resolved) != noErr) {
      ClearPath();
      return;
    }
    whole = reinterpret_cast<const char*>(resolved);
  }
  std::string folder, name;
  if (!fHasPath || whole.compare(0, fFolder.size(), fFolder) != 0) {
    const size_t slash = whole.rfind('/');
    // The slash stays with the folder: "/a/b.txt" has its last one at 2, giving "/a/" and "b.txt".
    // A path ending in "/" gets an empty name.
    folder = whole.substr(0, slash + 1);
    name = whole.substr(slash + 1);
  } else {
    folder = fFolder;
    name = whole.substr(fFolder.size());
  }
  // Setting the same path again causes no redraw.
  if (fHasPath && folder == fFolder && name == fName) return;
  fFolder = std::move(folder);
  fName = std::move(name);
  fHasPath = true;
  SetEnabledAndRefresh(true);
}

void ZPathPane::SetPathFromRef(const FSRef* ref) {
  UInt8 path[kMaxPathBytes];
  if (!ref || FSRefMakePath(ref, path, sizeof path) != noErr) {
    ClearPath();
    return;
  }
  SetPath(reinterpret_cast<const char*>(path));
}

void ZPathPane::SetPathFromSpec(const FSSpec* spec) {
  FSRef ref;
  if (!spec || FSpMakeFSRef(spec, &ref) != noErr) {
    ClearPath();
    return;
  }
  SetPathFromRef(&ref);
}

void ZPathPane::ClearPath() {
  // An already empty pane is left alone, so repeated clearing does not refresh it.
  if (!fHasPath) return;
  fFolder.clear();
  fName.clear();
  fHasPath = false;
  SetEnabledAndRefresh(false);
}

void ZPathPane::SetTextTraits(ResIDT textTraitsID) {
  if (textTraitsID == fTextTraitsID) return;
  fTextTraitsID = textTraitsID;
  if (fHasPath) Refresh();
}

void ZPathPane::SetWholePath(Boolean wholePath) {
  if (bool(wholePath) == bool(fWholePath)) return;
  fWholePath = wholePath;
  // With an empty name DisplayText takes the same branch in both modes, so there is nothing to
  // redraw.
  if (!fName.empty()) Refresh();
}

// Measures with the current port's font, so the caller must have focused the pane and set its text
// traits, as DrawSelf does.
std::string ZPathPane::DisplayText(SInt16 width) const {
  if (!fHasPath) return "";
  const ThemeDrawState state = IsActive() && IsEnabled() ? kThemeStateActive : kThemeStateInactive;
  CFMutableStringRef text = MutableFromUTF8(fFolder);
  Boolean truncated = false;
  if (fName.empty() || fWholePath) {
    AppendUTF8(text, fName);
    TruncateThemeText(text, kThemeCurrentPortFont, state, width, truncMiddle, &truncated);
  } else {
    // The folder is fitted alone first. If it fits it stays whole, and when the name then makes
    // the text too long, the end of the name is cut.
    TruncateThemeText(text, kThemeCurrentPortFont, state, width, truncMiddle, &truncated);
    // A folder too long alone is shown without the name.
    if (!truncated) {
      AppendUTF8(text, fName);
      TruncateThemeText(text, kThemeCurrentPortFont, state, width, truncEnd, &truncated);
    }
  }
  std::string out;
  CFStringCopyUTF8(text, &out);
  CFRelease(text);
  return out;
}

void ZPathPane::DrawSelf() {
  Rect frame;
  if (!CalcLocalFrameRect(frame)) return;
  ApplyForeAndBackColors();
  // Erased even without a path, so the text of a cleared path disappears.
  EraseRect(&frame);
  if (!fHasPath) return;
  SInt16 just = teFlushDefault;
  // Must come before DisplayText, which measures in the font set here; the traits also supply the
  // justification used for drawing.
  if (fTextTraitsID != 0)
    if (Handle h = GetResource(kTextTraitsType, fTextTraitsID)) SetPortTextTraits(h, &just);
  const ThemeDrawState state = IsActive() && IsEnabled() ? kThemeStateActive : kThemeStateInactive;
  // Computed in 32 bits and held at 0 or more: a frame 5 pixels wide gives -1, which is passed on
  // as 0.
  const SInt32 width = SInt32(frame.right) - frame.left - kTextInset;
  const std::string text = DisplayText(SInt16(width < 0 ? 0 : width));
  CFStringRef s = CFStringCreateWithUTF8(text);
  if (!s) return;
  Rect box = frame;
  InsetRect(&box, 1, 1);
  DrawThemeTextBox(s, kThemeCurrentPortFont, state, false, &box, just, nullptr);
  CFRelease(s);
}

// A disabled pane is drawn in the inactive state whether or not it is active, so only an enabled
// one changes its look here.
void ZPathPane::ActivateSelf() {
  if (IsEnabled()) Refresh();
}
void ZPathPane::DeactivateSelf() {
  if (IsEnabled()) Refresh();
}
// An inactive pane looks the same enabled or disabled. SetEnabledAndRefresh relies on this refresh
// for active panes, so change the two together.
void ZPathPane::EnableSelf() {
  if (IsActive()) Refresh();
}
void ZPathPane::DisableSelf() {
  if (IsActive()) Refresh();
}
