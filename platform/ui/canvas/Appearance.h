// The Appearance Manager: theme drawing as canvas primitives with fixed
// colours, theme fonts and metrics, the drawing state, theme cursors and
// sounds. Gestalt answers 'appr' 1 (present, not in compatibility mode) and
// 'apvr' 0x0110; a test that removes or changes them reaches the classic
// branches of its callers.
//
// Theme colours (16-bit RGB), the same at every depth of 4 and more; at
// depth 1 and 2, or on a grey device, a colour lighter than middle grey is
// white and the rest black.
//
//   brush                                     colour
//   1-8   dialog, alert, modeless, utility    0xDDDD grey (active and inactive)
//   9     list view sort column               0xEEEE grey
//   10,11 list view, icon label background    white
//   12    list view separator                 0xDDDD grey
//   13    chasing arrows                      black
//   14    drag hilite                         the highlight colour (Ports.h)
//   15,16 document and finder window          white
//   19    focus highlight                     (0x3333, 0x6666, 0xCCCC)
//   27    button frame active                 black
//   28    button frame inactive               0x8888 grey
//   29    button face active                  0xDDDD grey
//   30    button face inactive                0xEEEE grey
//   31    button face pressed                 0xAAAA grey
//   44    bevel active light                  white
//   45    bevel active dark                   0x8888 grey
//   46    bevel inactive light                0xEEEE grey
//   47    bevel inactive dark                 0xAAAA grey
//   -3    primary highlight                   the highlight colour
//   -4    secondary highlight                 0xDDDD grey
//   -5    black                               black
//   -6    white                               white
//   other                                     white
//
//   text colour                               colour
//   even numbers 2-10, 13, 16, 19, 24         0x7777 grey (the inactive ones)
//   11, 14, 17, 20 (pressed), -1              white
//   every other one                           black
//
// Frames and shapes:
//   DrawThemeEditTextFrame, DrawThemeListBoxFrame
//       a one-pixel frame around the rectangle outset by 1, 0x8888 grey
//       (inactive 0xAAAA)
//   DrawThemeFocusRect
//       on: the ring between the rectangle and the rectangle outset by the
//       focus-ring metric (3), in the focus colour; off: that ring erased
//   DrawThemePlacard    filled 0xDDDD (inactive 0xEEEE), framed 0x8888
//   DrawThemeSeparator  a one-pixel line 0x8888 along the top (wider than
//                       high) or the left edge
//   DrawThemeButton     face and frame in the button brushes; check boxes and
//                       radio buttons a 12 x 12 box at the left, vertically
//                       centred, filled when on, a middle line when mixed
// Each call is logged (DrawLog.h) with its rectangle, state and colour; the
// port's pen and colours are as they were afterwards.
#pragma once

#include "platform/text/CFString.h"
#include "platform/toolbox/Gestalt.h"
#include "platform/ui/canvas/QuickDrawTypes.h"
#include "platform/ui/canvas/Text.h"

constexpr OSType gestaltAppearanceAttr = FourCC("appr");
constexpr OSType gestaltAppearanceVersion = FourCC("apvr");
enum : SInt16 { gestaltAppearanceExists = 0, gestaltAppearanceCompatMode = 1 };
constexpr OSErr appearanceBadBrushIndexErr = -30560;

OSStatus RegisterAppearanceClient();
OSStatus UnregisterAppearanceClient();
// Whether RegisterAppearanceClient was called (and not undone).
bool IsRegisteredAppearanceClient();

typedef UInt32 ThemeDrawState;
enum : ThemeDrawState {
  kThemeStateInactive = 0,
  kThemeStateActive = 1,
  kThemeStatePressed = 2,
  kThemeStateRollover = 6,
  kThemeStateUnavailable = 7,
  kThemeStateUnavailableInactive = 8,
};

typedef SInt16 ThemeBrush;
enum : ThemeBrush {
  kThemeBrushDialogBackgroundActive = 1,
  kThemeBrushDialogBackgroundInactive = 2,
  kThemeBrushAlertBackgroundActive = 3,
  kThemeBrushAlertBackgroundInactive = 4,
  kThemeBrushModelessDialogBackgroundActive = 5,
  kThemeBrushModelessDialogBackgroundInactive = 6,
  kThemeBrushUtilityWindowBackgroundActive = 7,
  kThemeBrushUtilityWindowBackgroundInactive = 8,
  kThemeBrushListViewSortColumnBackground = 9,
  kThemeBrushListViewBackground = 10,
  kThemeBrushIconLabelBackground = 11,
  kThemeBrushListViewSeparator = 12,
  kThemeBrushChasingArrows = 13,
  kThemeBrushDragHilite = 14,
  kThemeBrushDocumentWindowBackground = 15,
  kThemeBrushFinderWindowBackground = 16,
  kThemeBrushFocusHighlight = 19,
  kThemeBrushButtonFrameActive = 27,
  kThemeBrushButtonFrameInactive = 28,
  kThemeBrushButtonFaceActive = 29,
  kThemeBrushButtonFaceInactive = 30,
  kThemeBrushButtonFacePressed = 31,
  kThemeBrushBevelActiveLight = 44,
  kThemeBrushBevelActiveDark = 45,
  kThemeBrushBevelInactiveLight = 46,
  kThemeBrushBevelInactiveDark = 47,
  kThemeBrushPrimaryHighlightColor = -3,
  kThemeBrushSecondaryHighlightColor = -4,
  kThemeBrushBlack = -5,
  kThemeBrushWhite = -6,
};

typedef SInt16 ThemeTextColor;
enum : ThemeTextColor {
  kThemeTextColorWhite = -1,
  kThemeTextColorBlack = -2,
  kThemeTextColorDialogActive = 1,
  kThemeTextColorDialogInactive = 2,
  kThemeTextColorPlacardActive = 9,
  kThemeTextColorPlacardInactive = 10,
  kThemeTextColorPlacardPressed = 11,
  kThemeTextColorPushButtonActive = 12,
  kThemeTextColorPushButtonInactive = 13,
  kThemeTextColorPushButtonPressed = 14,
  kThemeTextColorListView = 22,
  kThemeTextColorDocumentWindowTitleActive = 23,
  kThemeTextColorDocumentWindowTitleInactive = 24,
};

// The colours above; a brush the table lacks is white.
OSStatus GetThemeBrushAsColor(ThemeBrush brush, SInt16 depth, Boolean colorDevice, RGBColor* color);
OSStatus GetThemeTextColor(ThemeTextColor color, SInt16 depth, Boolean colorDevice, RGBColor* outColor);
// The port's foreground colour (the pen) becomes the brush's colour.
OSStatus SetThemePen(ThemeBrush brush, SInt16 depth, Boolean isColorDevice);
OSStatus SetThemeTextColor(ThemeTextColor color, SInt16 depth, Boolean isColorDevice);
// The port's background becomes the brush's colour (a white BackPat in it).
OSStatus SetThemeBackground(ThemeBrush brush, SInt16 depth, Boolean isColorDevice);

// Fonts: the theme's font of each kind, by name, size and style.
typedef UInt16 ThemeFontID;
enum : ThemeFontID {
  kThemeSystemFont = 0,
  kThemeSmallSystemFont = 1,
  kThemeSmallEmphasizedSystemFont = 2,
  kThemeViewsFont = 3,
  kThemeEmphasizedSystemFont = 4,
  kThemeApplicationFont = 5,
  kThemeLabelFont = 6,
  kThemeMenuTitleFont = 100,
  kThemeMenuItemFont = 101,
  kThemeMenuItemMarkFont = 102,
  kThemeMenuItemCmdKeyFont = 103,
  kThemeWindowTitleFont = 104,
  kThemePushButtonFont = 105,
  kThemeUtilityWindowTitleFont = 106,
  kThemeAlertHeaderFont = 107,
  kThemeCurrentPortFont = 200,
};
// System font 12 plain; the small ones 10; the emphasized ones bold; views,
// application and label fonts the application font 10 (12 for application).
OSStatus GetThemeFont(ThemeFontID fontID, ScriptCode script, Str255 outFontName, SInt16* outFontSize,
                      Style* outStyle);

typedef UInt32 ThemeMetric;
enum : ThemeMetric {
  kThemeMetricScrollBarWidth = 0,
  kThemeMetricSmallScrollBarWidth = 1,
  kThemeMetricCheckBoxHeight = 2,
  kThemeMetricRadioButtonHeight = 3,
  kThemeMetricEditTextWhitespace = 4,
  kThemeMetricEditTextFrameOutset = 5,
  kThemeMetricListBoxFrameOutset = 6,
  kThemeMetricFocusRectOutset = 7,
  kThemeMetricImageWellThickness = 8,
  kThemeMetricScrollBarOverlap = 9,
  kThemeMetricLargeTabHeight = 10,
  kThemeMetricLargeTabCapsWidth = 11,
  kThemeMetricTabFrameOverlap = 12,
  kThemeMetricTabIndentOrStyle = 13,
  kThemeMetricTabOverlap = 14,
  kThemeMetricSmallTabHeight = 15,
  kThemeMetricSmallTabCapsWidth = 16,
  kThemeMetricDisclosureButtonHeight = 17,
  kThemeMetricRoundButtonSize = 18,
  kThemeMetricPushButtonHeight = 19,
  kThemeMetricListHeaderHeight = 20,
};
// Scroll bars 16, small 16, check box and radio 16, edit text whitespace 2,
// frame outsets 1, focus ring 3, image well 2, scroll bar overlap 1, tabs
// 16, disclosure 16, round button 16, push button 16, list header 16; an
// unknown metric is paramErr.
OSStatus GetThemeMetric(ThemeMetric metric, SInt32* value);

// The drawing state: pen, colours, background, text state of the current port.
typedef struct OpaqueThemeDrawingState* ThemeDrawingState;
OSStatus GetThemeDrawingState(ThemeDrawingState* outState);
OSStatus SetThemeDrawingState(ThemeDrawingState inState, Boolean inDisposeNow);
OSStatus DisposeThemeDrawingState(ThemeDrawingState inState);
// Pen normal, black on white, white background pattern, text mode srcOr.
OSStatus NormalizeThemeDrawingState();
// Drawing states alive, for leak checks in tests.
long LiveThemeDrawingStates();

OSStatus DrawThemeEditTextFrame(const Rect* inRect, ThemeDrawState inState);
OSStatus DrawThemeListBoxFrame(const Rect* inRect, ThemeDrawState inState);
OSStatus DrawThemeFocusRect(const Rect* inRect, Boolean inHasFocus);
OSStatus DrawThemePlacard(const Rect* inRect, ThemeDrawState inState);
OSStatus DrawThemeSeparator(const Rect* inRect, ThemeDrawState inState);

typedef UInt16 ThemeButtonKind;
enum : ThemeButtonKind {
  kThemePushButton = 0,
  kThemeCheckBox = 1,
  kThemeRadioButton = 2,
  kThemeBevelButton = 3,
  kThemeArrowButton = 4,
  kThemePopupButton = 5,
  kThemeDisclosureButton = 6,
  kThemeIncDecButton = 7,
  kThemeSmallBevelButton = 8,
  kThemeMediumBevelButton = 3,
  kThemeLargeBevelButton = 9,
  kThemeListHeaderButton = 10,
  kThemeRoundButton = 11,
  kThemeLargeRoundButton = 12,
  kThemeSmallCheckBox = 13,
  kThemeSmallRadioButton = 14,
  kThemeRoundedBevelButton = 15,
};
typedef UInt16 ThemeButtonValue;
enum : ThemeButtonValue { kThemeButtonOff = 0, kThemeButtonOn = 1, kThemeButtonMixed = 2 };
typedef UInt16 ThemeButtonAdornment;
enum : ThemeButtonAdornment { kThemeAdornmentNone = 0, kThemeAdornmentDefault = 1, kThemeAdornmentFocus = 4 };
struct ThemeButtonDrawInfo {
  ThemeDrawState state;
  ThemeButtonValue value;
  ThemeButtonAdornment adornment;
};
typedef void (*ThemeEraseProcPtr)(const Rect* bounds, UInt32 eraseData, SInt16 depth, Boolean isColorDev);
typedef ThemeEraseProcPtr ThemeEraseUPP;
typedef void (*ThemeButtonDrawProcPtr)(const Rect* bounds, ThemeButtonKind kind, const ThemeButtonDrawInfo* info,
                                       UInt32 userData, SInt16 depth, Boolean isColorDev);
typedef ThemeButtonDrawProcPtr ThemeButtonDrawUPP;
// The label procedure, when given, is called with the content bounds.
OSStatus DrawThemeButton(const Rect* inBounds, ThemeButtonKind inKind, const ThemeButtonDrawInfo* inNewInfo,
                         const ThemeButtonDrawInfo* inPrevInfo, ThemeEraseUPP inEraseProc,
                         ThemeButtonDrawUPP inLabelProc, UInt32 inUserData);
// A disclosure triangle's mark, one glyph cell at the frame's left (at its
// right when it faces left): a cell shows no triangle of a few pixels.
void DrawThemeDisclosureMark(const Rect& frame, bool open, bool facingLeft = false);
// Where a button's label goes: push, bevel and round buttons inset by 8
// across (bevels by 2) and 0 down; check boxes and radio buttons right of
// their 16-pixel box column; pop-up buttons less the 16-pixel arrow at the right.
OSStatus GetThemeButtonContentBounds(const Rect* inBounds, ThemeButtonKind inKind,
                                     const ThemeButtonDrawInfo* inDrawInfo, Rect* outBounds);

// Theme text (UTF-16), in a theme font or the port's (kThemeCurrentPortFont),
// in the port's foreground colour. Justification: teFlushDefault 0 and
// teFlushLeft -2 left, teCenter 1, teFlushRight -1. Lines break at line
// ends, and at words when wrapping; the first baseline is the box's top
// plus the ascent, each next line 16 pixels lower; drawing is cut to the box.
enum : SInt16 { teFlushDefault = 0, teCenter = 1, teFlushRight = -1, teFlushLeft = -2 };
OSStatus DrawThemeTextBox(CFStringRef inString, ThemeFontID inFontID, ThemeDrawState inState, Boolean inWrapToWidth,
                          const Rect* inBoundingBox, SInt16 inJust, void* inContext);
OSStatus TruncateThemeText(CFMutableStringRef inString, ThemeFontID inFontID, ThemeDrawState inState,
                           SInt16 inPixelWidthLimit, TruncCode inTruncWhere, Boolean* outTruncated);
// ioBounds.h is the width to wrap to (when wrapping); answers the widest
// line's width and the lines' height, and the baseline as an offset from the
// bottom (-4: descent and leading).
OSStatus GetThemeTextDimensions(CFStringRef inString, ThemeFontID inFontID, ThemeDrawState inState,
                                Boolean inWrapToWidth, Point* ioBounds, SInt16* outBaseline);

// Theme cursors (Cursors.h records them).
typedef UInt32 ThemeCursor;
enum : ThemeCursor {
  kThemeArrowCursor = 0,
  kThemeCopyArrowCursor = 1,
  kThemeAliasArrowCursor = 2,
  kThemeContextualMenuArrowCursor = 3,
  kThemeIBeamCursor = 4,
  kThemeCrossCursor = 5,
  kThemePlusCursor = 6,
  kThemeWatchCursor = 7,
  kThemeClosedHandCursor = 8,
  kThemeOpenHandCursor = 9,
  kThemePointingHandCursor = 10,
  kThemeCountingUpHandCursor = 11,
  kThemeCountingDownHandCursor = 12,
  kThemeCountingUpAndDownHandCursor = 13,
  kThemeSpinningCursor = 14,
  kThemeResizeLeftCursor = 15,
  kThemeResizeRightCursor = 16,
  kThemeResizeLeftRightCursor = 17,
};
OSStatus SetThemeCursor(ThemeCursor inCursor);

// Theme sounds: silent; each is logged (DrawLogKind::kThemeSound, its code
// as text) and counted.
typedef OSType ThemeSoundKind;
typedef OSType ThemeDragSoundKind;
OSStatus PlayThemeSound(ThemeSoundKind kind);
OSStatus BeginThemeDragSound(ThemeDragSoundKind kind);
OSStatus EndThemeDragSound();
UInt32 ThemeSoundCount();
