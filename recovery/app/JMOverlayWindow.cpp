/*
 * Paints a tiled, half-transparent three-line notice into one large overlay window. Showing it
 * starts the periodic calls and draws at once; later passes redraw only after the tick interval
 * has run out. The drawing routine creates the window and its Quartz context on first need and
 * keeps both for reuse, so hiding merely makes the window invisible and the destructor releases
 * them. Wording, text encoding and font family come from one string list.
 */
#include "recovery/app/JMOverlayWindow.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/events/Events.h"
#include "platform/resources/TextResources.h"
#include "platform/text/CFString.h"
#include "platform/toolbox/Gestalt.h"
#include "platform/toolbox/Clock.h"
#include "platform/ui/canvas/Text.h"
#include "platform/ui/canvas/Ports.h"

namespace {

constexpr SInt16 kOverlayTextsID = 201;
constexpr SInt16 kLineItems[3] = {16, 17, 18};
constexpr SInt16 kEncodingItem = 24;
constexpr SInt16 kFontItem = 25;
constexpr SInt16 kExtent = 4000;
constexpr CGFloat kRed = 0.4, kGreen = 0.7, kBlue = 0.9;
// Tick count of the last timed redraw, shared by all instances; 0 means that no periodic pass has
// run yet. A draw made directly by Show doesn't change it.
UInt32 sLastDraw = 0;

// A line of 'STR#' 201 as UTF-16, read in the encoding item 24 names.
std::vector<UniChar> Line(SInt16 item, CFStringEncoding encoding) {
  Str255 text;
  GetIndString(text, kOverlayTextsID, item);
  std::vector<UniChar> out;
  CFStringRef string = CFStringCreateWithPascalString(nullptr, text, encoding);
  // Text that can't be converted in this encoding gives an empty line, which DrawLine skips.
  if (string == nullptr) return out;
  const CFIndex length = CFStringGetLength(string);
  out.resize(size_t(length));
  if (length > 0) CFStringGetCharacters(string, CFRangeMake(0, length), out.data());
  CFRelease(string);
  return out;
}

void DrawLine(CGContextRef context, const std::vector<UniChar>& text, SInt16 fontID, SInt16 points, CGFloat x,
              CGFloat y) {
  if (text.empty()) return;
  ATSUStyle style = nullptr;
  if (ATSUCreateStyle(&style) != noErr) return;
  ATSUFontID font = ATSUFontID(fontID);
  Fixed size = Fixed(points) << 16;
  // The fill colour of Draw in 16-bit components: 0.4 * 65535 = 26214 = 0x6666.
  RGBColor colour{0x6666, 0xB332, 0xE665};
  ATSUAttributeTag tags[] = {kATSUFontTag, kATSUSizeTag, kATSUColorTag};
  ByteCount sizes[] = {sizeof font, sizeof size, sizeof colour};
  ATSUAttributeValuePtr values[] = {&font, &size, &colour};
  (void)ATSUSetAttributes(style, 3, tags, sizes, values);
  ATSUTextLayout layout = nullptr;
  const UniCharCount length = text.size();
  // The layout refers to the caller's characters instead of copying them, so the vector must
  // outlive it. A single style run covers the whole length.
  if (ATSUCreateTextLayoutWithTextPtr(text.data(), 0, length, length, 1, &length, &style, &layout) == noErr) {
    // Ties the layout to the Quartz context, so the rotation and alpha set in Draw apply to the
    // text.
    ATSUAttributeTag controlTag = kATSUCGContextTag;
    ByteCount controlSize = sizeof context;
    ATSUAttributeValuePtr controlValue = &context;
    (void)ATSUSetLayoutControls(layout, 1, &controlTag, &controlSize, &controlValue);
    (void)ATSUDrawText(layout, kATSUFromTextBeginning, kATSUToTextEnd, Fixed(x * 65536.0), Fixed(y * 65536.0));
    (void)ATSUDisposeTextLayout(layout);
  }
  (void)ATSUDisposeStyle(style);
}

}  // namespace

JMOverlayWindow::JMOverlayWindow() = default;

JMOverlayWindow::~JMOverlayWindow() {
  StopRepeating();
  if (fContext != nullptr) CGContextRelease(fContext);
  if (fWindow != nullptr) DisposeWindow(fWindow);
}

bool JMOverlayWindow::IsShown() const { return fWindow != nullptr && IsWindowVisible(fWindow); }

void JMOverlayWindow::Show() {
  StartRepeating();
  Draw();
}

void JMOverlayWindow::Hide() {
  StopRepeating();
  if (fWindow != nullptr) HideWindow(fWindow);
}

// Its redraw (every quarter of an hour, to stay above the other windows)
// comes with the first pass after the interval: a loop waiting for it
// would also wait to see what its sources did (a volume unmounted).
UInt32 JMOverlayWindow::TicksUntilDue() const { return sLastDraw == 0 ? 0 : kNeverDue; }

void JMOverlayWindow::SpendTime(const EventRecord&) {
  const UInt32 now = TickCount();
  // The first pass only sets the time base: the difference below is then 0 and nothing is drawn.
  if (sLastDraw == 0) sLastDraw = now;
  // Unsigned subtraction survives a wrap of the tick counter: from 0xFFFFFFF0 to 0x10 is 32 ticks.
  if (now - sLastDraw <= kRedrawTicks) return;
  sLastDraw = now;
  Draw();
}

void JMOverlayWindow::Draw() {
  Str255 number;
  GetIndString(number, kOverlayTextsID, kEncodingItem);
  // Byte 0 of a Pascal string is its length, so the characters start at 1.
  const std::string encodingText(reinterpret_cast<const char*>(number + 1), number[0]);
  const CFStringEncoding encoding = CFStringEncoding(std::strtoul(encodingText.c_str(), nullptr, 10));
  Str255 family;
  GetIndString(family, kOverlayTextsID, kFontItem);
  SInt16 fontID = 0;
  GetFNum(family, &fontID);
  if (!fCreated) {
    long system = 0;
    const bool clickThrough = Gestalt(FourCC("sysv"), &system) == noErr && system >= kFirstClickThroughSystem;
    const Rect bounds{0, 0, kExtent, kExtent};
    // On failure fCreated stays false, so the next Draw tries again; the current port hasn't been
    // touched yet.
    if (CreateNewWindow(kOverlayWindowClass, clickThrough ? WindowAttributes(kWindowIgnoreClicksAttribute) : WindowAttributes(0), &bounds, &fWindow) !=
        noErr)
      return;
    MoveWindow(fWindow, 0, 0, false);
    (void)TransitionWindow(fWindow, kWindowZoomTransitionEffect, kWindowShowTransitionAction, nullptr);
    fCreated = true;
  }
  ShowWindow(fWindow);
  GrafPtr saved = nullptr;
  GetPort(&saved);
  CGrafPtr port = GetWindowPort(fWindow);
  SetPort(port);
  if (fContext == nullptr) {
    CGContextRef context = nullptr;
    // The extra retain keeps the context past QDEndCGContext for later draws; the destructor
    // balances it.
    if (QDBeginCGContext(port, &context) == noErr) fContext = CGContextRetain(context);
    if (context != nullptr) (void)QDEndCGContext(port, &context);
  }
  if (fContext != nullptr) {
    const std::vector<UniChar> lines[3] = {Line(kLineItems[0], encoding), Line(kLineItems[1], encoding),
                                           Line(kLineItems[2], encoding)};
    // The context is reused, so without this save and the restore below each redraw would add
    // another 0.78 radians of rotation.
    CGContextSaveGState(fContext);
    CGContextSetAlpha(fContext, 0.5);
    CGContextRotateCTM(fContext, 0.78);
    CGContextSetRGBFillColor(fContext, kRed, kGreen, kBlue, 1.0);
    CGContextClearRect(fContext, CGRectMake(0, 0, kExtent, kExtent));
    CGContextSetTextDrawingMode(fContext, kCGTextFill);
    // Steps of 700 and 500 within 4000 give 6 columns by 8 rows, 48 copies of the notice.
    for (SInt32 x = 0; x < kExtent; x += 700)
      for (SInt32 y = 0; y < kExtent; y += 500) {
        DrawLine(fContext, lines[0], fontID, 64, x, y);
        DrawLine(fContext, lines[1], fontID, 48, x, y - 50);
        DrawLine(fContext, lines[2], fontID, 48, x, y - 100);
      }
    CGContextFlush(fContext);
    CGContextRestoreGState(fContext);
  }
  SetPort(saved);
}
