// Control data of a fixed size, as SetControlData and GetControlData pass it
// for the tags whose value is one plain value: the sizes must match exactly
// when setting; a null buffer asks for the size when getting.
#pragma once

#include <cstring>

#include "platform/toolbox/ToolboxTypes.h"
#include "platform/ui/core/Controls.h"

namespace control_data {

template <typename T>
OSErr SetFixed(Size size, const void* data, T* into) {
  if (!data || size != Size(sizeof(T))) return errDataSizeMismatch;
  std::memcpy(into, data, sizeof(T));
  return noErr;
}

template <typename T>
OSErr GetFixed(const T& from, Size bufferSize, void* buffer, Size* actual) {
  if (actual) *actual = sizeof(T);
  if (!buffer) return noErr;  // the caller asked for the size
  if (bufferSize < Size(sizeof(T))) return errDataSizeMismatch;
  std::memcpy(buffer, &from, sizeof(T));
  return noErr;
}

}  // namespace control_data
