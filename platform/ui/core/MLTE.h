// The multilingual text engine: an editable UTF-16 text object in a frame of
// a window's port (or the current port), on the canvas's font model.
//
// - Offsets count UTF-16 units. The text is always well formed: an unpaired
//   surrogate that comes in becomes U+FFFD, LF and CR LF become CR (the one
//   line end), other control characters but tab are dropped. An offset never
//   falls between the two halves of a pair (it moves to the pair's start),
//   and the selection always lies within the text.
// - The maximum length (MLTESetMaxLength; 0: the engine's own limit) holds
//   for every edit: typed and pasted text is cut to what fits, whole
//   characters only. The key filter (MLTESetKeyFilter) sees every typed and
//   pasted character; one it rejects is dropped, with a beep.
// - Typing arrives as text-input events (class 'text', kind 2, the text in
//   kEventParamTextInputSendText as 'utxt') on the window's event target
//   while the object has the focus; kind 1 (an input area update) inserts its
//   fixed part. A kind-2 event whose keyboard event has the Command key down
//   is left unhandled (menu keys are not text). TXNKeyDown takes a classic
//   key event (Mac Roman character).
// - Controls: 'just' (justification), 'fSub' (font substitution, recorded),
//   'wwrs' (0 wrap at words to the frame, 1 no wrap), 'inst' (0 inline input,
//   1 bottom line; recorded), 'iopv' (1: read-only, the user cannot edit).
// - Cut and copy put 'utxt' and 'TEXT' (Mac Roman, '?' for what it lacks) on
//   the current scrap; paste takes 'utxt', else 'TEXT'.
// - Drawing goes into the port's pixels and glyph plane, cut to the frame:
//   the frame is erased to the background, the lines drawn in their colours,
//   and a focused active object inverts its selection or shows its caret.
#pragma once

#include "platform/events/CarbonEvents.h"
#include "platform/events/Events.h"
#include "platform/text/TextEncodingConverter.h"
#include "platform/toolbox/ToolboxTypes.h"
#include "platform/ui/canvas/QuickDrawTypes.h"
#include "platform/ui/core/Windows.h"

typedef struct OpaqueTXNObject* TXNObject;
typedef UInt32 TXNFrameID;
typedef UInt32 TXNOffset;
typedef UInt32 TXNFrameOptions;
typedef UInt32 TXNFrameType;
typedef OSType TXNFileType;
typedef OSType TXNDataType;
typedef UInt32 TXNPermanentTextEncodingType;
typedef void* TXNObjectRefcon;
typedef OptionBits TXNInitOptions;
typedef FourCharCode TXNControlTag;
typedef FourCharCode TXNTypeRunAttributes;
typedef UInt32 TXNScrollBarState;

enum : OSStatus {
  kTXNEndIterationErr = -22000,
  kTXNCannotAddFrameErr = -22001,
  kTXNInvalidFrameIDErr = -22002,
  kTXNIllegalToCrossDataBoundariesErr = -22003,
  kTXNUserCanceledOperationErr = -22004,
  kTXNBadDefaultFileTypeWarning = -22005,
  kTXNCannotSetAutoIndentErr = -22006,
  kTXNRunIndexOutofBoundsErr = -22007,
  kTXNNoMatchErr = -22008,
  kTXNAttributeTagInvalidForRunErr = -22009,
  kTXNSomeOrAllTagsInvalidForRunErr = -22010,
  kTXNInvalidRunIndex = -22011,
  kTXNAlreadyInitializedErr = -22012,
  kTXNCannotTurnTSMOffWhenUsingUnicodeErr = -22013,
  kTXNCopyNotAllowedInEchoModeErr = -22014,
  kTXNDataTypeNotAllowedErr = -22015,
  kTXNATSUIIsNotInstalledErr = -22016,
  kTXNOutsideOfLineErr = -22017,
  kTXNOutsideOfFrameErr = -22018,
  kTXNNotInitializedErr = -22019,  // our own: a call before TXNInitTextension
  kTXNReadOnlyErr = -22020,        // our own: an edit of a read-only object
};

// Offsets: the current selection, and the text's ends (an end past the text
// means its end).
constexpr TXNOffset kTXNUseCurrentSelection = 0xFFFFFFFFu;
constexpr TXNOffset kTXNStartOffset = 0;
constexpr TXNOffset kTXNEndOffset = 0x7FFFFFFFu;

constexpr TXNDataType kTXNTextData = FourCC("TEXT");
constexpr TXNDataType kTXNUnicodeTextData = FourCC("utxt");
constexpr TXNFileType kTXNTextensionFile = FourCC("txtn");
constexpr TXNFileType kTXNTextFile = FourCC("TEXT");
constexpr TXNFileType kTXNUnicodeTextFile = FourCC("utxt");
constexpr TXNFrameType kTXNTextEditStyleFrameType = 1;
constexpr TXNPermanentTextEncodingType kTXNSystemDefaultEncoding = 0;

// Frame options: recorded. An object wraps at words unless it asks for a
// horizontal scroll bar (kTXNAlwaysWrapAtViewEdgeMask wraps anyway); 'wwrs'
// changes that later. kTXNReadOnlyMask starts it read-only, as 'iopv' does.
enum : TXNFrameOptions {
  kTXNDrawGrowIconMask = 1u << 20,
  kTXNShowWindowMask = 1u << 21,
  kTXNWantHScrollBarMask = 1u << 28,
  kTXNWantVScrollBarMask = 1u << 29,
  kTXNReadOnlyMask = 1u << 5,
  kTXNAlwaysWrapAtViewEdgeMask = 1u << 11,
  kTXNSingleLineOnlyMask = 1u << 15,
};

// Object controls.
constexpr TXNControlTag kTXNJustificationTag = FourCC("just");
constexpr TXNControlTag kTXNUseFontSubstitution = FourCC("fSub");
constexpr TXNControlTag kTXNWordWrapStateTag = FourCC("wwrs");
constexpr TXNControlTag kTXNInlineStateTag = FourCC("inst");
constexpr TXNControlTag kTXNIOPrivilegesTag = FourCC("iopv");
enum : UInt32 {
  kTXNFlushDefault = 0,
  kTXNFlushLeft = 1,
  kTXNFlushRight = 2,
  kTXNCenter = 4,
  kTXNFullJust = 8,
  kTXNAutoWrap = 0,
  kTXNNoAutoWrap = 1,
  kTXNUseInline = 0,
  kTXNUseBottomline = 1,
  kTXNReadWrite = 0,
  kTXNReadOnly = 1,
};
union TXNControlData {
  UInt32 uValue;
  SInt32 sValue;
};

// Type attributes: a font by name ('fntn', data a Str255 pointer), a size
// ('size', Fixed in the value), a style ('face', the value) and a colour
// ('klor', an RGBColor pointer).
constexpr TXNTypeRunAttributes kTXNQDFontNameAttribute = FourCC("fntn");
constexpr TXNTypeRunAttributes kTXNQDFontSizeAttribute = FourCC("size");
constexpr TXNTypeRunAttributes kTXNQDFontStyleAttribute = FourCC("face");
constexpr TXNTypeRunAttributes kTXNQDFontColorAttribute = FourCC("klor");
constexpr UInt32 kTXNQDFontNameAttributeSize = sizeof(Str255);
constexpr UInt32 kTXNFontSizeAttributeSize = sizeof(Fixed);
constexpr UInt32 kTXNQDFontStyleAttributeSize = sizeof(Style);
constexpr UInt32 kTXNQDFontColorAttributeSize = sizeof(RGBColor);
union TXNAttributeData {
  void* dataPtr;
  UInt32 dataValue;
};
struct TXNTypeAttributes {
  TXNTypeRunAttributes tag;
  UInt32 size;
  TXNAttributeData data;
};

struct TXNMacOSPreferredFontDescription {
  UInt32 fontID;
  Fixed pointSize;
  UInt32 encoding;
  Style fontStyle;
};

typedef UInt32 TXNBackgroundType;
constexpr TXNBackgroundType kTXNBackgroundTypeRGB = 1;
struct TXNBackground {
  TXNBackgroundType bgType;
  union {
    RGBColor color;
  } bg;
};

constexpr TXNScrollBarState kScrollBarsAlwaysActive = 1;
constexpr TXNScrollBarState kScrollBarsSyncWithFocus = 0;

// The engine, once a process (kTXNAlreadyInitializedErr the second time);
// terminating it disposes of objects still alive.
OSStatus TXNInitTextension(const TXNMacOSPreferredFontDescription* defaults, ItemCount count, TXNInitOptions options);
void TXNTerminateTextension();

// A new, empty object framed by iFrame (local to the window's port; the port
// is the current one when iWindow is null). iFileSpec must be null (no
// documents here).
OSStatus TXNNewObject(const void* iFileSpec, WindowRef iWindow, const Rect* iFrame, TXNFrameOptions iFrameOptions,
                      TXNFrameType iFrameType, TXNFileType iFileType, TXNPermanentTextEncodingType iEncoding,
                      TXNObject* oTXNObject, TXNFrameID* oTXNFrameID, TXNObjectRefcon iRefCon);
void TXNDeleteObject(TXNObject object);

// Focus: with it the object takes the window's typing and shows its
// selection. Activation: an inactive object draws no selection.
void TXNFocus(TXNObject object, Boolean becomingFocused);
OSStatus TXNActivate(TXNObject object, TXNFrameID frameID, TXNScrollBarState activeState);
// A mouse-down: the insertion point at the point (global), Shift extends the
// selection, a second click within the double-click time at the same place
// selects a word.
void TXNClick(TXNObject object, const EventRecord* event);
// A key-down: the character (Mac Roman) typed; Backspace and forward delete
// delete, the arrows move the insertion point.
void TXNKeyDown(TXNObject object, const EventRecord* event);
void TXNDraw(TXNObject object, GrafPtr drawPort);
void TXNForceUpdate(TXNObject object);

OSStatus TXNSetTypeAttributes(TXNObject object, ItemCount count, const TXNTypeAttributes* attributes,
                              TXNOffset startOffset, TXNOffset endOffset);
OSStatus TXNSetTXNObjectControls(TXNObject object, Boolean clearAll, ItemCount count, const TXNControlTag tags[],
                                 const TXNControlData data[]);
OSStatus TXNGetTXNObjectControls(TXNObject object, ItemCount count, const TXNControlTag tags[],
                                 TXNControlData data[]);

// Replaces [start, end) with the data: 'utxt' (UTF-16 in native order, an
// odd last byte dropped) or 'TEXT' (Mac Roman). Not a user edit: works on a
// read-only object, yet keeps the maximum length and well-formed text.
OSStatus TXNSetData(TXNObject object, TXNDataType dataType, const void* data, ByteCount size, TXNOffset startOffset,
                    TXNOffset endOffset);
// A new handle of the UTF-16 units of [start, end); the caller disposes of it.
OSStatus TXNGetData(TXNObject object, TXNOffset startOffset, TXNOffset endOffset, Handle* data);
// The text's size in bytes (2 a unit).
ByteCount TXNDataSize(TXNObject object);

void TXNGetSelection(TXNObject object, TXNOffset* startOffset, TXNOffset* endOffset);
OSStatus TXNSetSelection(TXNObject object, TXNOffset startOffset, TXNOffset endOffset);
void TXNSelectAll(TXNObject object);
OSStatus TXNClear(TXNObject object);
OSStatus TXNCut(TXNObject object);
OSStatus TXNCopy(TXNObject object);
OSStatus TXNPaste(TXNObject object);
// One scrap serves the whole process: nothing to convert.
OSStatus TXNConvertFromPublicScrap();
void TXNSetBackground(TXNObject object, const TXNBackground* background);
void TXNSetFrameBounds(TXNObject object, SInt32 top, SInt32 left, SInt32 bottom, SInt32 right, TXNFrameID frameID);
void TXNGetViewRect(TXNObject object, Rect* viewRect);

// Platform extras: what the text panes above need.
// The most UTF-16 units the text may hold (0: the engine's limit, 32767).
constexpr UInt32 kMLTEEngineMaxLength = 32767;
void MLTESetMaxLength(TXNObject object, UInt32 maxLength);
// A key filter answers, for a character, whether it may go in the text;
// null lets everything in.
typedef Boolean (*MLTECharFilterProc)(UniChar ch, void* refCon);
void MLTESetKeyFilter(TXNObject object, MLTECharFilterProc filter, void* refCon);
// Lines as laid out (offsets of each line's start; the text's length last).
ItemCount MLTELineCount(TXNObject object);
TXNOffset MLTELineStart(TXNObject object, ItemCount line);
// Objects alive, for leak checks in tests.
long MLTELiveObjects();
