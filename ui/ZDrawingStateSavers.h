// Scoped savers of one drawing attribute of the current port: each sets the
// attribute for the length of a block and puts the old value back when it
// goes. Plain stack objects; nested savers restore in reverse order.
#pragma once

#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/QuickDrawTypes.h"

class StForeColorSaver {
 public:
  StForeColorSaver(UInt16 red, UInt16 green, UInt16 blue) : StForeColorSaver(RGBColor{red, green, blue}) {}
  explicit StForeColorSaver(const RGBColor& color) {
    GetForeColor(&fSaved);
    RGBForeColor(&color);
  }
  ~StForeColorSaver() { RGBForeColor(&fSaved); }
  StForeColorSaver(const StForeColorSaver&) = delete;
  StForeColorSaver& operator=(const StForeColorSaver&) = delete;

 private:
  RGBColor fSaved{};
};

class StBackColorSaver {
 public:
  StBackColorSaver(UInt16 red, UInt16 green, UInt16 blue) : StBackColorSaver(RGBColor{red, green, blue}) {}
  explicit StBackColorSaver(const RGBColor& color) {
    GetBackColor(&fSaved);
    RGBBackColor(&color);
  }
  ~StBackColorSaver() { RGBBackColor(&fSaved); }
  StBackColorSaver(const StBackColorSaver&) = delete;
  StBackColorSaver& operator=(const StBackColorSaver&) = delete;

 private:
  RGBColor fSaved{};
};

class StColorPairSaver {
 public:
  StColorPairSaver(const RGBColor& fore, const RGBColor& back) {
    GetForeColor(&fSavedFore);
    GetBackColor(&fSavedBack);
    RGBForeColor(&fore);
    RGBBackColor(&back);
  }
  ~StColorPairSaver() {
    RGBForeColor(&fSavedFore);
    RGBBackColor(&fSavedBack);
  }
  StColorPairSaver(const StColorPairSaver&) = delete;
  StColorPairSaver& operator=(const StColorPairSaver&) = delete;

 private:
  RGBColor fSavedFore{};
  RGBColor fSavedBack{};
};

// Keeps a copy of the port's background pixel pattern and, when given one,
// sets `pattern`; the copy goes back (and is disposed) at the end, and the
// given pattern is disposed too when the saver owns it.
class StBackPixPatSaver {
 public:
  explicit StBackPixPatSaver(PixPatHandle pattern = nullptr, Boolean ownsPattern = false);
  ~StBackPixPatSaver();
  StBackPixPatSaver(const StBackPixPatSaver&) = delete;
  StBackPixPatSaver& operator=(const StBackPixPatSaver&) = delete;

 private:
  PixPatHandle fSaved = nullptr;
  PixPatHandle fPattern = nullptr;
  Boolean fOwnsPattern = false;
};
