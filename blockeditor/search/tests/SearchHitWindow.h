// A stand-in for an editor window in the search tests: it keeps what the
// searches showed, as (sector, offset) pairs, and moves its current block
// there; with a commander it gets a Find dialog.
#pragma once

#include <utility>
#include <vector>

#include "blockeditor/search/QXSearchable.h"

namespace searchtest {

class HitWindow : public QXSearchable {
 public:
  void ShowFound(UInt64 sector, Boolean, UInt32 offset, UInt16) override {
    hits.push_back({sector, offset});
    current = sector;
  }
  UInt64 GetCurrentBlock() override { return current; }
  LCommander* GetSearchCommander() override { return commander; }
  std::vector<std::pair<UInt64, UInt32>> hits;
  UInt64 current = 0;
  LCommander* commander = nullptr;
};

}  // namespace searchtest
