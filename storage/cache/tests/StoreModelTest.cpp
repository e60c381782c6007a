// Every store and view, with and without a cache, against byte vectors.
#include "storage/cache/tests/StoreModel.h"

namespace {

using storemodel::Config;

class StoreModel : public ::testing::TestWithParam<Config> {};

TEST_P(StoreModel, RandomOperationsMatchTheModel) {
  for (uint64_t seed = 1; seed <= 3; seed++) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    storemodel::Run run(GetParam(), seed);
    run.Go(20, 60);
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(AllStores, StoreModel, ::testing::ValuesIn(storemodel::AllConfigs()),
                         [](const auto& info) { return storemodel::Name(info.param); });

}  // namespace
