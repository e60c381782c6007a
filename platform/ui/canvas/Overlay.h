// Overlay drawing: a small two-dimensional graphics context over a port
// (begun and ended on the port, a state stack holding alpha, the current
// matrix, the fill colour and the text drawing mode; clearing a rectangle;
// flushing) and the text-layout calls that draw lines of text through it.
//
// Context space has its origin at the bottom-left corner of the port
// rectangle with y pointing up. Text is not rasterised: a drawn line goes to
// the port's glyph plane horizontally, its pen at the line's start
// transformed by the current matrix, in the style's font, size and colour
// (the fill colour when the style has none), and to the draw log as
// DrawLogKind::kOverlayText with value = text drawing mode, extra = alpha in
// thousandths and extra2 = the matrix's rotation in milliradians.
//
// A context draws on its port for as long as it is retained; it must not
// outlive the port.
#pragma once

#include "platform/files/FilesTypes.h"
#include "platform/ui/canvas/Ports.h"

typedef double CGFloat;
struct CGPoint {
  CGFloat x;
  CGFloat y;
};
struct CGSize {
  CGFloat width;
  CGFloat height;
};
struct CGRect {
  CGPoint origin;
  CGSize size;
};
inline CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat w, CGFloat h) { return CGRect{{x, y}, {w, h}}; }
// x' = a x + c y + tx, y' = b x + d y + ty.
struct CGAffineTransform {
  CGFloat a, b, c, d, tx, ty;
};

typedef SInt32 CGTextDrawingMode;
enum : CGTextDrawingMode {
  kCGTextFill = 0,
  kCGTextStroke = 1,
  kCGTextFillStroke = 2,
  kCGTextInvisible = 3,
  kCGTextFillClip = 4,
  kCGTextStrokeClip = 5,
  kCGTextFillStrokeClip = 6,
  kCGTextClip = 7,
};

struct OverlayContext;
typedef OverlayContext* CGContextRef;

// A new context (one reference) over the port, or paramErr.
OSStatus QDBeginCGContext(CGrafPtr port, CGContextRef* context);
// Ends the drawing begun on the port: drops the caller's reference and
// clears *context. paramErr when the context is not one of the port's.
OSStatus QDEndCGContext(CGrafPtr port, CGContextRef* context);
CGContextRef CGContextRetain(CGContextRef context);
void CGContextRelease(CGContextRef context);

// Every call below does nothing for a null context.
void CGContextSaveGState(CGContextRef context);
// Restoring with nothing saved leaves the state as it is.
void CGContextRestoreGState(CGContextRef context);
// Clamped to [0, 1]; not a number leaves it as it is.
void CGContextSetAlpha(CGContextRef context, CGFloat alpha);
void CGContextRotateCTM(CGContextRef context, CGFloat angle);
void CGContextTranslateCTM(CGContextRef context, CGFloat tx, CGFloat ty);
CGAffineTransform CGContextGetCTM(CGContextRef context);
void CGContextSetRGBFillColor(CGContextRef context, CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
// The buffer is opaque: clearing paints the bounding box of the transformed
// rectangle in the port's background colour (its glyphs go with it).
void CGContextClearRect(CGContextRef context, CGRect rect);
void CGContextSetTextDrawingMode(CGContextRef context, CGTextDrawingMode mode);
void CGContextFlush(CGContextRef context);

// Platform extras for tests.
SInt32 OverlayContextCount();  // contexts alive
CGFloat CGContextGetAlpha(CGContextRef context);
RGBColor CGContextGetFillColor(CGContextRef context);
CGTextDrawingMode CGContextGetTextDrawingMode(CGContextRef context);

// Text layouts.
struct OverlayStyle;
struct OverlayLayout;
typedef OverlayStyle* ATSUStyle;
typedef OverlayLayout* ATSUTextLayout;
typedef UInt32 ATSUAttributeTag;
typedef void* ATSUAttributeValuePtr;
typedef const void* ConstATSUAttributeValuePtr;
typedef UInt32 ATSUFontID;
typedef Fixed ATSUTextMeasurement;
typedef unsigned long UniCharArrayOffset;  // as UniCharCount
enum : ATSUAttributeTag {
  kATSUFontTag = 261,        // ATSUFontID: a font family number
  kATSUSizeTag = 262,        // Fixed, points
  kATSUColorTag = 263,       // RGBColor
  kATSUCGContextTag = 32767, // CGContextRef (a layout control)
};
constexpr UniCharArrayOffset kATSUFromTextBeginning = 0xFFFFFFFFul;
constexpr UniCharCount kATSUToTextEnd = 0xFFFFFFFFul;
enum : OSStatus {
  kATSUInvalidStyleErr = -8791,
  kATSUInvalidTextLayoutErr = -8790,
  kATSUInvalidTextRangeErr = -8792,
  kATSUInvalidAttributeValueErr = -8793,
  kATSUInvalidAttributeSizeErr = -8794,
  kATSUInvalidAttributeTagErr = -8795,
};

OSStatus ATSUCreateStyle(ATSUStyle* style);
OSStatus ATSUDisposeStyle(ATSUStyle style);
// Font, size and colour; every size must be the value's own size. An
// unknown tag, a wrong size or a size that is not positive is refused and
// the style keeps the attributes set before it.
OSStatus ATSUSetAttributes(ATSUStyle style, ItemCount count, const ATSUAttributeTag tags[], const ByteCount sizes[],
                           const ATSUAttributeValuePtr values[]);
// The layout copies the text [offset, offset + length) of `text` (which holds
// `totalLength` units) and the style of each run, so neither need outlive it.
// The runs must cover the text exactly.
OSStatus ATSUCreateTextLayoutWithTextPtr(const UniChar* text, UniCharArrayOffset offset, UniCharCount length,
                                         UniCharCount totalLength, ItemCount numberOfRuns,
                                         const UniCharCount runLengths[], ATSUStyle styles[],
                                         ATSUTextLayout* layout);
OSStatus ATSUDisposeTextLayout(ATSUTextLayout layout);
// The only control is the context to draw through (kATSUCGContextTag); the
// layout takes a reference to it.
OSStatus ATSUSetLayoutControls(ATSUTextLayout layout, ItemCount count, const ATSUAttributeTag tags[],
                               const ByteCount sizes[], const ATSUAttributeValuePtr values[]);
// Draws the range (offsets within the layout's text; kATSUFromTextBeginning
// and kATSUToTextEnd for all of it) as one line starting at (x, y) in context
// space. Without a context nothing is drawn (paramErr).
OSStatus ATSUDrawText(ATSUTextLayout layout, UniCharArrayOffset lineOffset, UniCharCount lineLength,
                      ATSUTextMeasurement x, ATSUTextMeasurement y);
