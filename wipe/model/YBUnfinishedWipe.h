// A partition whose whole-volume wipe a program that died left unfinished
// (wipe/engine/UnfinishedWipe.h), as an object the wipe tasks and the
// progress window run like any other: its wipe finishes the noted one. It
// is no element of the scriptable model.
#pragma once

#include <string>

#include "wipe/engine/UnfinishedWipe.h"
#include "wipe/model/YBObject.h"

// 'STR#' 133: 1 the offer to finish (%0 the partition, %1 its passes), 2
// and 3 its buttons, 4 and 5 the passes, 6 a finish that wrote nothing (%0
// the partition, %1 why).
constexpr SInt16 kUnfinishedWipeTextsID = 133;

class YBUnfinishedWipe : public YBObject {
 public:
  explicit YBUnfinishedWipe(const UnfinishedWipe& note);

  const UnfinishedWipe& GetNote() const { return fNote; }
  // Finishes the noted wipe by its own passes and name. A partition that is
  // no longer the noted one is told in words, with nothing written.
  OSErr Wipe(WipeProgress* window, bool secure, const std::string& newName) override;

 private:
  UnfinishedWipe fNote;
};

// The partition in words: its number, its disk (an image by its file's
// name), its size and where it starts.
std::string DescribeUnfinishedWipe(const UnfinishedWipe& note);
// What the passes of the noted wipe were, in words.
std::string UnfinishedWipePassesText(bool secure);
