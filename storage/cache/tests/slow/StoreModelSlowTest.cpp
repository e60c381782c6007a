// The model-based run at length: more seeds and batches, scaled by
// HALVIK_SLOW_SCALE.
#include "storage/cache/tests/StoreModel.h"

namespace {

using storemodel::Config;

class StoreModelSlow : public ::testing::TestWithParam<Config> {};

TEST_P(StoreModelSlow, RandomOperationsMatchTheModel) {
  double scale = testsupport::SlowScale();
  uint64_t seeds = uint64_t(3 * scale) + 1;
  for (uint64_t seed = 1000; seed < 1000 + seeds; seed++) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    storemodel::Run run(GetParam(), seed);
    run.Go(40, 80);
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(AllStores, StoreModelSlow, ::testing::ValuesIn(storemodel::AllConfigs()),
                         [](const auto& info) { return storemodel::Name(info.param); });

}  // namespace
