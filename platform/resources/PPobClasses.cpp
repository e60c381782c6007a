/*
 * Describes in constant tables which fields the stream data of known classes holds, and answers
 * lookups over them. A class lists only its own fields and names its base by ID; the lookups
 * follow those links, so a full layout runs from the root's fields to the class's own. Suite
 * classes whose own fields are not listed sit in a table of plain ID pairs, which
 * StreamLayoutClass follows until it reaches a class that has a field list. The order of rows in a
 * field array is the byte order in the stream, so moving or inserting one changes how existing
 * layouts decode.
 */
#include "platform/resources/PPobClasses.h"

namespace {

using K = StreamFieldKind;

// The count comes from the array's size, so a row added to a field array is picked up with no
// other change. It needs the array itself: given a pointer, sizeof would measure the pointer.
#define PART(array) StreamLayoutPart{array, sizeof(array) / sizeof(array[0])}
// An array can't have zero elements, so classes that add no fields share this part; its count of 0
// makes the field walks pass straight over it.
constexpr StreamLayoutPart kNone{nullptr, 0};

// Red, green and blue at 0xFFFF each, 16 bits apiece, which fills the low 48 bits and leaves the
// value positive.
constexpr int64_t kWhite = 0xFFFFFFFFFFFFLL;
constexpr int64_t kBlack = -1;  // pattern: every bit set

// There is no padding between fields: the six flags take bytes 8 to 13, so left starts at 14, top
// at 18, userCon at 22 and superView at 26.
const StreamField kPane[] = {
    {"paneID", K::kPaneID, 0},      {"width", K::kInt16, 0},      {"height", K::kInt16, 0},
    {"visible", K::kBool, 1},       {"enabled", K::kBool, 1},     {"bindLeft", K::kBool, 0},
    {"bindTop", K::kBool, 0},       {"bindRight", K::kBool, 0},   {"bindBottom", K::kBool, 0},
    {"left", K::kInt32, 0},         {"top", K::kInt32, 0},        {"userCon", K::kInt32, 0},
    {"superView", K::kPaneID, -1},
};
// Six 4-byte numbers and one flag make 25 bytes, so the own fields of a class based directly on
// the view start at the odd byte 55 of its data.
const StreamField kView[] = {
    {"imageWidth", K::kInt32, 0},  {"imageHeight", K::kInt32, 0}, {"scrollPosH", K::kInt32, 0},
    {"scrollPosV", K::kInt32, 0},  {"scrollUnitH", K::kInt32, 1}, {"scrollUnitV", K::kInt32, 1},
    {"reconcileOverhang", K::kBool, 0},
};
// These follow the 30 pane bytes, so a control class's own fields start at byte 46.
const StreamField kControl[] = {
    {"valueMessage", K::kInt32, 0}, {"value", K::kInt32, 0}, {"minValue", K::kInt32, 0}, {"maxValue", K::kInt32, 0},
};
// The size limits default to the full int16 range upward, 32767, so a window written without them
// has no tighter maximum.
const StreamField kWindow[] = {
    {"windID", K::kResID, 0},          {"layer", K::kInt32, 2},          {"attributes", K::kUInt32, 0},
    {"minWidth", K::kInt16, 0},        {"minHeight", K::kInt16, 0},      {"maxWidth", K::kInt16, 32767},
    {"maxHeight", K::kInt16, 32767},   {"standardWidth", K::kInt16, 0},  {"standardHeight", K::kInt16, 0},
    {"userCon", K::kInt32, 0},
};
const StreamField kAttachment[] = {
    {"message", K::kInt32, 0}, {"executeHost", K::kBool, 1}, {"ownedByHost", K::kBool, 1},
};
// Both follow the 26 window bytes, at 26 and 30, which makes a dialog's data 34 bytes.
const StreamField kDialog[] = {{"defaultButton", K::kPaneID, 0}, {"cancelButton", K::kPaneID, 0}};
// A printout has no base: its 12 bytes begin with its own width and height, not with pane data.
const StreamField kPrintout[] = {
    {"width", K::kInt16, 0}, {"height", K::kInt16, 0}, {"attributes", K::kUInt32, 0}, {"userCon", K::kInt32, 0},
};
const StreamField kButton[] = {
    {"graphicsType", K::kOSType, 0x49434E23 /* 'ICN#' */}, {"normalID", K::kResID, 0}, {"pushedID", K::kResID, 0},
};
// The text comes first and varies in length, so what follows has no fixed offset: with "abc" the
// text takes bytes 30 to 33 and textTraits starts at 34; with an empty text it starts at 31.
const StreamField kEditField[] = {
    {"text", K::kPString, 0},     {"textTraits", K::kResID, 0}, {"maxChars", K::kInt16, 255},
    {"attributes", K::kUInt8, 0}, {"keyFilter", K::kUInt8, 0},
};
const StreamField kIconPane[] = {{"iconID", K::kResID, 0}};
const StreamField kPicture[] = {{"pictureID", K::kResID, 0}};
const StreamField kPlaceHolder[] = {{"alignment", K::kInt16, 0}};
const StreamField kScroller[] = {
    {"horizLeftIndent", K::kInt16, 0}, {"horizRightIndent", K::kInt16, 0}, {"vertTopIndent", K::kInt16, 0},
    {"vertBottomIndent", K::kInt16, 0}, {"barThickness", K::kInt16, 16},   {"scrollingView", K::kPaneID, 0},
    {"liveScrolling", K::kBool, 0},
};
const StreamField kTextEditView[] = {
    {"textAttributes", K::kUInt16, 0}, {"textTraits", K::kResID, 0}, {"textID", K::kResID, 0},
};
// The list carries its own count, so three panels take 2 + 6 bytes. The default is an empty list,
// for which only the count of 0 is written.
const StreamField kMultiPanel[] = {
    {"switchMessage", K::kInt32, 0}, {"initialPanel", K::kInt16, 1}, {"panels", K::kResIDList, 0},
};
const StreamField kRadioGroupView[] = {{"initialRadio", K::kPaneID, 0}};
// With no base, the list is the whole data: two radios give 2 + 8 = 10 bytes.
const StreamField kRadioGroup[] = {{"radios", K::kPaneIDList, 0}};
const StreamField kColorErase[] = {{"backColor", K::kRGB, kWhite}};
const StreamField kCmdEnabler[] = {{"command", K::kInt32, 0}};
// These 26 bytes follow the attachment's 6, for 32 in all.
const StreamField kBorder[] = {
    {"penWidth", K::kInt16, 1},      {"penHeight", K::kInt16, 1}, {"penMode", K::kInt16, 8},
    {"pattern", K::kPattern, kBlack}, {"foreColor", K::kRGB, 0},   {"backColor", K::kRGB, kWhite},
};
// Unlike kButton there is no graphicsType in front, so the two IDs sit at bytes 46 and 48 instead
// of 50 and 52.
const StreamField kCicnButton[] = {{"normalID", K::kResID, 0}, {"pushedID", K::kResID, 0}};
const StreamField kContextMenu[] = {{"menuID", K::kResID, 0}, {"helpType", K::kUInt16, 0}};
const StreamField kGroupBox[] = {{"title", K::kPString, 0}, {"textTraits", K::kResID, 0}, {"primary", K::kBool, 1}};
// These 16 bytes bring a table to 71, which is where the own fields of 'otab' and 'colv' start.
const StreamField kTable[] = {
    {"rows", K::kInt32, 0},         {"cols", K::kInt32, 0},         {"rowHeight", K::kInt16, 16},
    {"colWidth", K::kInt16, 64},    {"cellDataSize", K::kInt32, 0},
};
const StreamField kToggleButton[] = {
    {"graphicsType", K::kOSType, 0x49434E23 /* 'ICN#' */}, {"onID", K::kResID, 0}, {"onClickID", K::kResID, 0},
    {"offID", K::kResID, 0}, {"offClickID", K::kResID, 0}, {"transitionID", K::kResID, 0},
};
// Used by both 'bbut' and 'ibbt', so a change here alters both. The title lies in the middle: its
// length byte is at 58, and with an empty title the data is 46 + 12 + 1 + 13 = 72 bytes.
const StreamField kBevelButton[] = {
    {"bevelProc", K::kInt16, 0},        {"behavior", K::kInt16, 0},        {"contentType", K::kInt16, 0},
    {"contentID", K::kResID, 0},        {"menuID", K::kResID, 0},          {"textTraits", K::kResID, 0},
    {"title", K::kPString, 0},          {"titlePlacement", K::kInt16, 0},  {"titleAlignment", K::kInt16, 0},
    {"titleOffset", K::kInt16, 0},      {"graphicAlignment", K::kInt16, 0}, {"graphicOffsetH", K::kInt16, 0},
    {"graphicOffsetV", K::kInt16, 0},   {"centerPopupGlyph", K::kBool, 0},
};
const StreamField kPopupButton[] = {
    {"title", K::kPString, 0},        {"textTraits", K::kResID, 0},          {"menuID", K::kResID, 0},
    {"titleWidth", K::kInt16, 0},     {"titleJustification", K::kInt16, 0}, {"fixedWidth", K::kBool, 0},
};
const StreamField kScrollBar[] = {{"liveTracking", K::kBool, 0}};
// Traits before text, the reverse of kCaption. The two can't share an array: read in the wrong
// order, the first byte of the traits ID would be taken for the text's length.
const StreamField kStaticText[] = {{"textTraits", K::kResID, 0}, {"text", K::kPString, 0}};
const StreamField kCaption[] = {{"text", K::kPString, 0}, {"textTraits", K::kResID, 0}};
// Shared by the check box and the radio button. The push button has the same start but adds a
// flag, so it keeps its own array.
const StreamField kTitledControl[] = {{"title", K::kPString, 0}, {"textTraits", K::kResID, 0}};
const StreamField kPushButton[] = {{"title", K::kPString, 0}, {"textTraits", K::kResID, 0}, {"isDefault", K::kBool, 0}};
const StreamField kProgressBar[] = {{"indeterminate", K::kBool, 0}};
const StreamField kDisclosure[] = {{"autoToggle", K::kBool, 1}, {"facesLeft", K::kBool, 0}};
// Also the complete own data of 'popm', which is based on 'sctl' and adds nothing.
const StreamField kStdControl[] = {
    {"procID", K::kInt16, 0}, {"textTraits", K::kResID, 0}, {"title", K::kPString, 0}, {"refCon", K::kInt32, 0},
};
const StreamField kTabs[] = {
    {"tabsID", K::kResID, 0}, {"textTraits", K::kResID, 0}, {"size", K::kInt16, 0}, {"direction", K::kInt16, 0},
};
const StreamField kFocusBorder[] = {
    {"insetPane", K::kPaneID, 0}, {"commanderPane", K::kPaneID, 0}, {"paintFace", K::kBool, 0},
};
const StreamField kOutlineTable[] = {{"indentSize", K::kInt16, 16}};
// The pane's data ends at byte 42. 'zmlt' repeats textTraits, maxChars and keyFilter after that
// point, so both copies are present in its data.
const StreamField kMLTEPane[] = {
    {"frameOptions", K::kUInt32, 0}, {"textTraits", K::kResID, 0}, {"textID", K::kResID, 0},
    {"maxChars", K::kInt16, 0},      {"keyFilter", K::kUInt8, 0},   {"readOnly", K::kBool, 0},
};
const StreamField kColumnView[] = {{"doubleClickMessage", K::kInt32, 0}, {"selectionMessage", K::kInt32, 0}};

// The parameter type admits only a literal of four characters and its terminator, so a class ID of
// another length does not compile.
constexpr ClassIDT C(const char (&s)[5]) { return FourCC(s); }

// Bases first: a class names its base by ID.
const StreamClass kClasses[] = {
    {C("pane"), "LPane", 0, PART(kPane), false, false},
    {C("view"), "LView", C("pane"), PART(kView), false, false},
    {C("cntl"), "LControl", C("pane"), PART(kControl), false, true},
    {C("atch"), "LAttachment", 0, PART(kAttachment), false, true},
    {C("wind"), "LWindow", 0, PART(kWindow), true, false},
    {C("dlog"), "LDialogBox", C("wind"), PART(kDialog), true, false},
    {C("butn"), "LButton", C("cntl"), PART(kButton), false, false},
    {C("edit"), "LEditField", C("pane"), PART(kEditField), false, false},
    {C("icnp"), "LIconPane", C("pane"), PART(kIconPane), false, false},
    {C("offv"), "LOffscreenView", C("view"), kNone, false, false},
    {C("pict"), "LPicture", C("view"), PART(kPicture), false, false},
    {C("plac"), "LPlaceHolder", C("view"), PART(kPlaceHolder), false, false},
    {C("prnt"), "LPrintout", 0, PART(kPrintout), false, false},
    {C("sclv"), "LScrollerView", C("view"), PART(kScroller), false, false},
    {C("txtv"), "LTextEditView", C("view"), PART(kTextEditView), false, false},
    {C("mpvw"), "LMultiPanelView", C("view"), PART(kMultiPanel), false, false},
    {C("rgpv"), "LRadioGroupView", C("view"), PART(kRadioGroupView), false, false},
    {C("tabg"), "LTabGroup", 0, kNone, false, false},
    {C("radg"), "LRadioGroup", 0, PART(kRadioGroup), false, false},
    {C("wtha"), "LWindowThemeAttachment", C("atch"), kNone, false, false},
    {C("ksca"), "LKeyScrollAttachment", C("atch"), kNone, false, false},
    {C("cers"), "LColorEraseAttachment", C("atch"), PART(kColorErase), false, false},
    {C("cena"), "LCmdEnablerAttachment", C("atch"), PART(kCmdEnabler), false, false},
    {C("brda"), "LBorderAttachment", C("atch"), PART(kBorder), false, false},
    {C("cicn"), "LCicnButton", C("cntl"), PART(kCicnButton), false, false},
    {C("cmat"), "LCMAttachment", C("atch"), PART(kContextMenu), false, false},
    {C("gbox"), "LGroupBox", C("view"), PART(kGroupBox), false, false},
    {C("tabv"), "LTableView", C("view"), PART(kTable), false, false},
    {C("tbut"), "LToggleButton", C("cntl"), PART(kToggleButton), false, false},
    {C("bbut"), "LBevelButton", C("cntl"), PART(kBevelButton), false, false},
    {C("ibbt"), "LBevelButton implementation", C("cntl"), PART(kBevelButton), false, false},
    {C("popb"), "LPopupButton", C("cntl"), PART(kPopupButton), false, false},
    {C("ipop"), "LPopupButton implementation", C("cntl"), PART(kPopupButton), false, false},
    {C("sbar"), "LScrollBar", C("cntl"), PART(kScrollBar), false, false},
    {C("isba"), "LScrollBar implementation", C("cntl"), PART(kScrollBar), false, false},
    {C("sepl"), "LSeparatorLine", C("pane"), kNone, false, false},
    {C("isep"), "LSeparatorLine implementation", C("pane"), kNone, false, false},
    {C("stxt"), "LStaticText", C("pane"), PART(kStaticText), false, false},
    {C("capt"), "LCaption", C("pane"), PART(kCaption), false, false},
    {C("push"), "LPushButton", C("cntl"), PART(kPushButton), false, false},
    {C("chbx"), "LCheckBox", C("cntl"), PART(kTitledControl), false, false},
    {C("rdbt"), "LRadioButton", C("cntl"), PART(kTitledControl), false, false},
    {C("pbar"), "LProgressBar", C("cntl"), PART(kProgressBar), false, false},
    {C("dtri"), "LDisclosureTriangle", C("cntl"), PART(kDisclosure), false, false},
    {C("sctl"), "LStdControl", C("cntl"), PART(kStdControl), false, false},
    {C("popm"), "LStdPopupMenu", C("sctl"), kNone, false, false},
    {C("tabs"), "LTabsControl", C("cntl"), PART(kTabs), false, false},
    {C("fbrd"), "LGAFocusBorder", C("view"), PART(kFocusBorder), false, false},
    {C("otab"), "LOutlineTable", C("tabv"), PART(kOutlineTable), false, false},
    {C("colv"), "LColumnView", C("tabv"), PART(kColumnView), false, false},
    {C("mlte"), "LMLTEPane", C("pane"), PART(kMLTEPane), false, false},
};

// The suite's classes that sources write by field name: their own fields
// after their base's, as their stream constructors read them. A field named
// again hides its base's field of that name, which the class's constructor
// reads and then overrides (the MLTE pane's traits, limit and key filter).
const StreamField kDescriptorModifier[] = {
    {"watchCommand", K::kBool, 0},           {"watchShift", K::kBool, 0},
    {"watchOption", K::kBool, 0},            {"commandText", K::kPString, 0},
    {"shiftText", K::kPString, 0},           {"commandShiftText", K::kPString, 0},
    {"optionText", K::kPString, 0},          {"commandOptionText", K::kPString, 0},
    {"shiftOptionText", K::kPString, 0},     {"commandShiftOptionText", K::kPString, 0},
};
// Seven messages in the same order of key combinations as the seven texts of kDescriptorModifier.
// They start at byte 16 at the earliest: 6 attachment bytes, 3 flags and 7 length bytes of empty
// texts.
const StreamField kControlModifier[] = {
    {"commandMessage", K::kInt32, 0},       {"shiftMessage", K::kInt32, 0},
    {"commandShiftMessage", K::kInt32, 0},  {"optionMessage", K::kInt32, 0},
    {"commandOptionMessage", K::kInt32, 0}, {"shiftOptionMessage", K::kInt32, 0},
    {"commandShiftOptionMessage", K::kInt32, 0},
};
// The static text's redraw mode, then the view to grow (-1: the outermost).
const StreamField kStaticTextResizer[] = {{"redrawMode", K::kUInt8, 0}, {"target", K::kPaneID, -1}};
// Follows the two flags of 'dtri', so the title's length byte is at 48.
const StreamField kNamedDisclosure[] = {{"title", K::kPString, 0}, {"textTraits", K::kResID, 0}};
// attributes: 0x80 a box, 0x40 word wrap, 0x04 inline input.
const StreamField kSuiteMLTEPane[] = {
    {"text", K::kPString, 0},       {"textTraits", K::kResID, 0},     {"maxChars", K::kInt16, 0},
    {"attributes", K::kUInt8, 0},   {"valueMessage", K::kInt32, 0},   {"keyFilter", K::kUInt8, 0},
};

// Kept apart from kClasses so that StreamClasses lists the class library alone, while Find
// searches both. Bases may lie in either table: 'ZCtM' leads to 'ZDsM' here and then to 'atch'
// there.
const StreamClass kSuiteClasses[] = {
    {C("ZDsM"), "ZDescriptorModifier", C("atch"), PART(kDescriptorModifier), false, false},
    {C("ZCtM"), "ZControlModifier", C("ZDsM"), PART(kControlModifier), false, false},
    {C("Zstr"), "ZStaticTextResizer", C("stxt"), PART(kStaticTextResizer), false, false},
    {C("NDTr"), "ZNamedDTButton", C("dtri"), PART(kNamedDisclosure), false, false},
    {C("zmlt"), "ZMLTEPane", C("mlte"), PART(kSuiteMLTEPane), false, false},
};

// The suite's classes whose base is fixed; their own fields follow the base's.
struct SuiteBase {
  ClassIDT id;
  // Either a class with a field list or another row of this table, as 'Zdlg' is for 'PgDl'.
  ClassIDT base;
};
// Rows may stand in any order, since the whole table is searched at each step. Give a class one
// row only, and none if it has a field list, because the list is looked up first and the row would
// not be used.
const SuiteBase kSuiteStreamBases[] = {
    {C("Zwnd"), C("wind")}, {C("ZXwn"), C("Zwnd")}, {C("Zdlg"), C("Zwnd")}, {C("PgDl"), C("Zdlg")},
    {C("QEBx"), C("Zdlg")}, {C("DlPg"), C("view")}, {C("ZExP"), C("view")}, {C("DPgA"), C("atch")},
    {C("Zclp"), C("atch")}, {C("WMnu"), C("atch")}, {C("Dvdr"), C("pane")}, {C("RsCp"), C("pane")},
    {C("TxAV"), C("view")}, {C("IcRP"), C("pane")}, {C("IrBB"), C("bbut")}, {C("HlpB"), C("bbut")},
    {C("SrtD"), C("bbut")}, {C("Zedt"), C("edit")}, {C("Zstx"), C("stxt")}, {C("Istt"), C("Zstx")},
    {C("Zfbd"), C("fbrd")},
    {C("Zint"), C("Zedt")}, {C("Zhex"), C("Zint")}, {C("ZOst"), C("Zedt")},
};

// The result points into a constant table and stays valid for the whole run, so callers may keep
// it.
const StreamClass* Find(ClassIDT id) {
  for (const StreamClass& c : kClasses)
    if (c.id == id) return &c;
  for (const StreamClass& c : kSuiteClasses)
    if (c.id == id) return &c;
  return nullptr;
}

}  // namespace

// Does not follow the suite's base table: 'Zedt' gives null here, while StreamLayoutClass turns it
// into 'edit'.
const StreamClass* FindStreamClass(ClassIDT id) { return Find(id); }

const StreamClass* StreamClasses(size_t* count) {
  *count = sizeof kClasses / sizeof kClasses[0];
  return kClasses;
}

// Climbs one base per step until a class with a field list turns up: 'Zhex' goes to 'Zint', 'Zedt'
// and then 'edit', which is found on the fourth step.
ClassIDT StreamLayoutClass(ClassIDT id) {
  // The table has no cycles; the bound guards against one all the same.
  for (int step = 0; step < 16; ++step) {
    // Tested before the base table, so a listed class answers with itself, suite classes such as
    // 'ZCtM' included.
    if (Find(id)) return id;
    ClassIDT next = 0;
    for (const SuiteBase& s : kSuiteStreamBases)
      if (s.id == id) next = s.base;
    // No row either, so nothing is known about the start of this class's data.
    if (next == 0) return 0;
    id = next;
  }
  return 0;
}

// True for rows of either suite table and false for class library IDs, although StreamLayoutClass
// resolves those too.
bool IsSuiteStreamClass(ClassIDT id) {
  for (const SuiteBase& s : kSuiteStreamBases)
    if (s.id == id) return true;
  for (const StreamClass& c : kSuiteClasses)
    if (c.id == id) return true;
  return false;
}

// Sums the own fields along the base chain: 'ZCtM' has 7, 'ZDsM' 10 and 'atch' 3, so 20. A hidden
// field still counts, because its bytes are in the data: 'zmlt' has 6 + 6 + 13 = 25.
size_t StreamFieldCount(ClassIDT id) {
  size_t n = 0;
  for (const StreamClass* c = Find(id); c; c = c->base ? Find(c->base) : nullptr) n += c->own.count;
  return n;
}

// Indexes run from the root down. For 'butn', index 18 passes the 13 pane fields and the 4 control
// fields, which leaves 1: normalID.
const StreamField* StreamFieldAt(ClassIDT id, size_t index) {
  // Collect the chain, then walk it from the root.
  const StreamClass* chain[8];
  size_t depth = 0;
  // The chain is gathered from the class up to its root. The deepest listed ones, such as 'otab',
  // 'tabv', 'view', 'pane', have four classes; keep them within eight, or the root's fields would
  // be left out here while StreamFieldCount still counts them.
  for (const StreamClass* c = Find(id); c && depth < 8; c = c->base ? Find(c->base) : nullptr) chain[depth++] = c;
  // Testing before the decrement lets the unsigned index reach 0 and stop without wrapping.
  for (size_t i = depth; i-- > 0;) {
    if (index < chain[i]->own.count) return &chain[i]->own.fields[index];
    index -= chain[i]->own.count;
  }
  // The class is unknown, or the index is at or past the field count.
  return nullptr;
}
