// Keyboard navigation for a table, as a commander mixed into the table's
// class: Home, End, Page Up and Page Down scroll; printable keys build a
// type-ahead text that goes to HandleTypedText once the typing pauses for
// 30 ticks. A focus pane, when set, shows while the navigator is the target.
#pragma once

#include <string>

#include "platform/events/Events.h"
#include "platform/ui/core/LCommander.h"
#include "platform/ui/core/LPeriodical.h"

class LNavigableTable;
class LPane;
class LTableView;

// Measures the pause after the last typed character.
class LNavTableTypingTimeout : public LPeriodical {
 public:
  enum : UInt32 { kMaxText = 255 };
  LNavTableTypingTimeout(LNavigableTable* navigator, SInt32 timeoutTicks);
  ~LNavTableTypingTimeout() override;

  // Appends (up to 255 characters) and restarts the pause.
  void AddChar(char c);
  void SpendTime(const EventRecord& event) override;
  UInt32 TicksUntilDue() const override;

  const std::string& GetText() const { return fText; }
  UInt32 GetDeadline() const { return fDeadline; }

 private:
  LNavigableTable* fNavigator;
  SInt32 fTimeout;
  UInt32 fDeadline = 0;  // 0: nothing pending
  std::string fText;
};

class LNavigableTable : public LCommander {
 public:
  enum : SInt32 { kTypingTimeoutTicks = 30 };

  explicit LNavigableTable(LTableView* table);
  ~LNavigableTable() override;
  LNavigableTable(const LNavigableTable&) = delete;
  LNavigableTable& operator=(const LNavigableTable&) = delete;

  Boolean ObeyCommand(CommandT command, void* ioParam) override;
  void FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                         StringPtr outName) override;
  Boolean HandleKeyPress(const EventRecord& keyEvent) override;

  virtual void HandleNavigationKey(const EventRecord& keyEvent);
  virtual void HandleTypedChar(const EventRecord& keyEvent);
  // The base shows the first selected cell (or the last row): subclasses
  // find and select the row matching the text.
  virtual void HandleTypedText(const char* text, UInt32 length);

  // Not owned; null for none.
  void SetFocusPane(LPane* pane) { fFocusPane = pane; }
  LPane* GetFocusPane() const { return fFocusPane; }
  LTableView* GetNavigatedTable() const { return fNavTable; }
  LNavTableTypingTimeout* GetTypingTimeout() const { return fTypingTimeout; }

 protected:
  void BeTarget() override;
  void DontBeTarget() override;
  // Scrolls by whole scroll units towards the image's top or bottom.
  void PageTable(bool down);

  LTableView* fNavTable;
  LPane* fFocusPane = nullptr;
  LNavTableTypingTimeout* fTypingTimeout = nullptr;
};

// Home, End, Page Up, Page Down and the arrows.
inline bool IsTableNavigationKey(UInt8 code) {
  return code == 1 || code == 4 || code == 11 || code == 12 || (code >= 28 && code <= 31);
}
// A printable character typed without Command.
inline bool IsTableTypeAheadKey(const EventRecord& keyEvent) {
  const UInt8 code = UInt8(keyEvent.message & charCodeMask);
  return code >= 32 && code != 127 && !(keyEvent.modifiers & cmdKey);
}
