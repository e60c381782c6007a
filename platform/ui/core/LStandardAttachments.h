// The class library's ready-made attachments that layouts name. Each reads
// the attachment data (message, execute host, owned by host) first.
#pragma once

#include "platform/ui/canvas/QuickDrawTypes.h"
#include "platform/ui/core/LAttachment.h"

class LStream;

// 'wtha': erases the host's frame with the theme's window background
// before the host draws (811).
class LWindowThemeAttachment : public LAttachment {
 public:
  explicit LWindowThemeAttachment(LStream* stream);

 protected:
  void ExecuteSelf(MessageT message, void* ioParam) override;
};

// 'ksca': Home, End, Page Up and Page Down scroll the host view's image
// (814), pinned to its edges; those keys do not reach the host.
class LKeyScrollAttachment : public LAttachment {
 public:
  explicit LKeyScrollAttachment(LStream* stream);

 protected:
  void ExecuteSelf(MessageT message, void* ioParam) override;
};

// 'cers': erases the host's frame in a colour before it draws (811).
class LColorEraseAttachment : public LAttachment {
 public:
  explicit LColorEraseAttachment(LStream* stream);
  LColorEraseAttachment(const RGBColor& color, Boolean executeHost = true);
  RGBColor GetColor() const { return fColor; }

 protected:
  void ExecuteSelf(MessageT message, void* ioParam) override;

 private:
  RGBColor fColor{0xFFFF, 0xFFFF, 0xFFFF};
};

// 'cena': answers one command as enabled (815) and keeps the question from
// the host; other commands pass.
class LCmdEnablerAttachment : public LAttachment {
 public:
  explicit LCmdEnablerAttachment(LStream* stream);
  explicit LCmdEnablerAttachment(CommandT command);
  CommandT GetCommand() const { return fCommand; }

 protected:
  void ExecuteSelf(MessageT message, void* ioParam) override;

 private:
  CommandT fCommand = 0;
};

// 'brda': frames the host's frame with a pen and colours after erasing
// nothing (811); the host still draws.
class LBorderAttachment : public LAttachment {
 public:
  explicit LBorderAttachment(LStream* stream);

 protected:
  void ExecuteSelf(MessageT message, void* ioParam) override;

 private:
  Point fPenSize{1, 1};
  SInt16 fPenMode = patCopy;
  Pattern fPattern{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
  RGBColor fFore{0, 0, 0};
  RGBColor fBack{0xFFFF, 0xFFFF, 0xFFFF};
};
