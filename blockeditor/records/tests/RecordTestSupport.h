// What the record window tests share: the field of a record window bound
// at an offset from the record's data.
#pragma once

#include "blockeditor/records/QXBTRecWindow.h"
#include "blockeditor/templates/QXSmartField.h"

namespace recordtest {

// Key fields ('inky') are left out: their offsets count from the record.
inline QXSmartField* DataField(QXBTRecWindow* window, UInt32 offset) {
  for (LPane* row : window->GetRecordLayout()->GetSubPanes())
    if (auto* view = dynamic_cast<LView*>(row))
      for (LPane* pane : view->GetSubPanes())
        if (auto* field = dynamic_cast<QXSmartField*>(pane);
            field != nullptr && pane->GetPaneID() != FourCC("inky") &&
            field->GetOffset() == window->GetPlace().dataOffset + offset)
          return field;
  return nullptr;
}

}  // namespace recordtest
