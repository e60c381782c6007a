// Takes the focus away from a window's fields when its host is clicked:
// the owning window's commander becomes the target.
#pragma once

#include "platform/ui/core/LAttachment.h"

class LCommander;

class QXDeselectAttachment : public LAttachment {
 public:
  explicit QXDeselectAttachment(LCommander* owner);

 protected:
  void ExecuteSelf(MessageT message, void* ioParam) override;

 private:
  LCommander* fOwner;
};
