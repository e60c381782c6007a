// The text columns of the sector page: each shows a fixed text image of a
// byte buffer that belongs to the page's owner. The text is never edited as
// text: every key, paste or clear becomes a change of bytes sent to the
// owner (1003 replace, 1004 zero), and the image of the changed range is
// made again (1001). Selections are whole bytes and follow each other
// between the hex and character views (1002). Typing overwrites; the
// length of the block never changes.
//
// A view keeps its image itself, with 32-bit lengths and offsets, and
// draws only its visible lines: a 32768-byte block is 73,727 hex characters
// and 2,048 lines, past what a text-edit record or a pane frame holds. Its
// frame is the visible part; the page scrolls the three columns together.
#pragma once

#include <vector>

#include "platform/ui/core/LBroadcaster.h"
#include "platform/ui/core/LCommander.h"
#include "platform/ui/core/LPane.h"

class HQXSectorPage;
class HQXTextAction;
class HQXTypingAction;

enum : MessageT {
  msg_BytesChanged = 1001,    // HQXByteRange*: redraw those bytes
  msg_BytesSelected = 1002,   // HQXByteRange*: the selection is now first..last
  msg_ReplaceBytes = 1003,    // HQXByteRange*: replace first..last by `bytes` (to the owner)
  msg_ZeroBytes = 1004,       // HQXByteRange*: set first..last to 0 (to the owner)
};

struct HQXByteRange {
  UInt64 first = 0;
  UInt64 last = 0;
  const UInt8* bytes = nullptr;  // 1003 only
};

// What a key is to a text view.
enum : UInt8 {
  kKeyInput = 0,
  kKeyDelete = 1,
  kKeyArrow = 2,
  kKeyMove = 3,
  kKeyRefused = 5,
  kKeyPassUp = 6,
};

class HQXTextView : public LPane, public LCommander, public LBroadcaster, public LListener {
 public:
  // Stream data: the pane's, then text attributes (u16: 0x2000 selectable,
  // 0x4000 editable), text traits ID (i16), bytes per line (u32).
  explicit HQXTextView(LStream* stream);
  HQXTextView(const SPaneInfo& info, UInt32 bytesPerLine, Boolean selectable, Boolean editable);
  ~HQXTextView() override;

  virtual UInt8 FilterKey(const EventRecord& event);
  virtual void HandleCursorKey(UInt8 key);
  virtual void TypeChar(UInt8 /*key*/) {}
  void ListenToMessage(MessageT message, void* ioParam) override;
  virtual void SetValidLength(UInt32 n) { fValidLength = n; }
  virtual void SetData(UInt8* buffer, UInt32 length);
  virtual void RebuildText();
  // The image of bytes first..last.
  virtual std::vector<UInt8> MakeText(UInt32 first, UInt32 last) const = 0;
  virtual UInt32 ByteToChar(UInt32 byte, Boolean /*start*/) const { return byte; }
  virtual UInt32 CharToByte(UInt32 offset, Boolean /*start*/) const { return offset; }
  virtual void ClickAt(Point local, Boolean extend);
  virtual void SelectChars(UInt32 start, UInt32 end, Boolean redraw, Boolean broadcast);
  virtual void SetSelection(UInt32 first, UInt32 last, Boolean redraw, Boolean broadcast);
  virtual UInt32 TextLengthForBytes(UInt32 n) const = 0;

  Boolean HandleKeyPress(const EventRecord& keyEvent) override;
  Boolean ObeyCommand(CommandT command, void* ioParam) override;
  void FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                         StringPtr outName) override;
  void DrawSelf() override;
  void ClickSelf(const SMouseDownEvent& mouseDown) override;
  virtual void SelectAll();

  const std::vector<UInt8>& GetTextImage() const { return fText; }
  UInt32 GetSelStart() const { return fSelStart; }
  UInt32 GetSelEnd() const { return fSelEnd; }
  // The first and last selected byte.
  UInt32 FirstSelectedByte() const;
  UInt32 LastSelectedByte() const;
  UInt32 GetBytesPerLine() const { return fBytesPerLine; }
  const UInt8* GetBuffer() const { return fBuffer; }
  UInt32 GetBufferLength() const { return fLength; }
  UInt32 GetValidLength() const { return fValidLength; }
  Boolean IsSelectable() const { return fSelectable; }
  Boolean IsEditable() const { return fEditable; }

  // Lines of the image, the first one shown, and how many the frame holds.
  UInt32 LineCount() const { return UInt32(fLineStarts.size()); }
  UInt32 GetTopLine() const { return fTopLine; }
  void SetTopLine(UInt32 line);
  UInt32 VisibleLines() const;
  UInt32 LineOfChar(UInt32 offset) const;
  void SetPage(HQXSectorPage* page) { fPage = page; }
  // The run being typed (posted with 816 when it began), or null.
  HQXTypingAction* GetTypingAction() const { return fTypingAction; }
  ResIDT GetTextTraitsID() const { return fTextTraitsID; }

 protected:
  friend class HQXTextAction;
  void BeTarget() override;
  void DontBeTarget() override;
  // Scrolls the page so that the line of the selection's first character
  // shows.
  virtual void ScrollSelectionIntoView();
  // Makes the range's text again and redraws its lines.
  void UpdateRange(UInt32 first, UInt32 last);
  // Sends 1003 for bytes first.. (count of them), then updates and tells
  // the other views (1001).
  void ReplaceBytes(UInt32 first, const UInt8* bytes, UInt32 count);
  void ZeroSelection();
  void PasteBytes(const std::vector<UInt8>& bytes);
  void ScrollBy(SInt32 lines);
  // The scrap's 'TEXT'; false when it has none.
  static Boolean ScrapText(std::vector<UInt8>* text);
  static void PutScrapText(const UInt8* text, UInt32 length);

  UInt32 fBytesPerLine = 16;
  UInt8* fBuffer = nullptr;
  UInt32 fLength = 0;
  UInt32 fValidLength = 0;
  SInt64 fLastStart = -1;
  SInt64 fLastEnd = -1;
  ResIDT fTextTraitsID = 0;

 private:
  void ScanLines();
  void DrawLine(UInt32 line, SInt16 top, SInt16 left);

  std::vector<UInt8> fText;
  std::vector<UInt32> fLineStarts;
  UInt32 fSelStart = 0;
  UInt32 fSelEnd = 0;
  UInt32 fTopLine = 0;
  Boolean fSelectable = true;
  Boolean fEditable = true;
  HQXSectorPage* fPage = nullptr;
  HQXTypingAction* fTypingAction = nullptr;
};

// Two upper-case digits a byte, a space between groups, a return between
// lines. Stream data: the text view's, then bytes per group (u32).
class HQXHexView : public HQXTextView {
 public:
  static constexpr ClassIDT class_ID = FourCC("HEXV");

  explicit HQXHexView(LStream* stream);
  HQXHexView(const SPaneInfo& info, UInt32 bytesPerLine, UInt32 bytesPerGroup);

  UInt8 FilterKey(const EventRecord& event) override;
  void TypeChar(UInt8 key) override;
  std::vector<UInt8> MakeText(UInt32 first, UInt32 last) const override;
  UInt32 ByteToChar(UInt32 byte, Boolean start) const override;
  UInt32 CharToByte(UInt32 offset, Boolean start) const override;
  void SetSelection(UInt32 first, UInt32 last, Boolean redraw, Boolean broadcast) override;
  UInt32 TextLengthForBytes(UInt32 n) const override;
  Boolean ObeyCommand(CommandT command, void* ioParam) override;
  Boolean IsSecondDigit() const { return fSecondDigit; }

 private:
  UInt32 fBytesPerGroup = 4;
  Boolean fSecondDigit = false;
};

// A character a byte (a substitute for bytes that print nothing), a return
// between lines. Stream data: the text view's, then the substitute (u8).
class HQXAsciiView : public HQXTextView {
 public:
  static constexpr ClassIDT class_ID = FourCC("ASCI");

  explicit HQXAsciiView(LStream* stream);
  HQXAsciiView(const SPaneInfo& info, UInt32 bytesPerLine, UInt8 substitute);

  UInt8 FilterKey(const EventRecord& event) override;
  void TypeChar(UInt8 key) override;
  std::vector<UInt8> MakeText(UInt32 first, UInt32 last) const override;
  UInt32 ByteToChar(UInt32 byte, Boolean start) const override;
  UInt32 CharToByte(UInt32 offset, Boolean start) const override;
  UInt32 TextLengthForBytes(UInt32 n) const override;
  Boolean ObeyCommand(CommandT command, void* ioParam) override;

 private:
  UInt8 fSubstitute = '.';
};

// The offset of each line's first byte in hexadecimal, with as many digits
// as the block's last offset needs. Stream data: the text view's, then the
// prefix and suffix characters (u8 each; 0 none).
class HQXOffsetView : public HQXTextView {
 public:
  static constexpr ClassIDT class_ID = FourCC("OFFV");

  explicit HQXOffsetView(LStream* stream);
  HQXOffsetView(const SPaneInfo& info, UInt32 bytesPerLine, UInt8 prefix, UInt8 suffix);

  void SetData(UInt8* buffer, UInt32 length) override;
  std::vector<UInt8> MakeText(UInt32 first, UInt32 last) const override;
  UInt32 TextLengthForBytes(UInt32 n) const override;
  UInt32 GetDigits() const { return fDigits; }

 private:
  UInt32 fDigits = 1;
  UInt8 fPrefix = 0;
  UInt8 fSuffix = 0;
};
