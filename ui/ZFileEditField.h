// The get-info windows' name field: a toolkit edit field, built from the same
// stream data, with nothing of its own yet.
#pragma once

#include "ui/ZEditField.h"

class ZFileEditField : public ZEditField {
 public:
  using ZEditField::ZEditField;
};
