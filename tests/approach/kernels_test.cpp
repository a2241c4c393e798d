// The approach search's inner loops: the pruned search with two values at a
// time (SSE2) and with four (AVX2) against the search that looks at every
// distance of every pass in grid order (Reference), over the whole comet
// list, bit for bit.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "../support/comets.hpp"
#include "approach/approach.hpp"
#include "approach/searchkernels.hpp"
#include "orbit/earthyear.hpp"
#include "time/time.hpp"

namespace {

using namespace shower;

// The list is cut into SHARDS interleaved parts (comet j in part j % SHARDS),
// each its own test, so that they run side by side.
constexpr int SHARDS = 4;

class EveryComet : public ::testing::TestWithParam<std::tuple<int, int>> {};

// Every comet of the list within the accepted ranges (of one part), in the
// year of the parameter, with the Earth's grids of a year shared as a scan shares them:
// all six elements of both arcs (the sixth, never written, keeps what it
// held) the same bits on every kernel.
TEST_P(EveryComet, PrunedKernelsGiveTheBitsOfTheReferenceSearch) {
  const auto [year, shard] = GetParam();
  const std::vector<comets::Comet> list = comets::read(SHOWER_DATA_DIR "/ELEMENTS.COMET");
  ASSERT_GT(list.size(), 3700u);
  double tbeg = 0.0, tend = 0.0;
  yearOfInvestigation(year, tbeg, tend);
  const EarthYear shared(tbeg, tend);
  std::vector<SearchKernel> kernels = {SearchKernel::Sse2, SearchKernel::Best};
  if (avx2Available()) {
    kernels.push_back(SearchKernel::Avx2);
  } else {
    std::printf("no AVX2 on this processor: only the SSE2 kernel is compared\n");
  }
  int compared = 0;
  for (size_t j = static_cast<size_t>(shard); j < list.size(); j += SHARDS) {
    const comets::Comet& c = list[j];
    if (!comets::acceptable(c.EB)) continue;
    Approach ref[2];
    ref[0].fill(-7.0);
    ref[1].fill(-7.0);
    APPROACH(tbeg, tend, c.EB, ref[0], ref[1], EarthGrids(shared), SearchKernel::Reference);
    for (const SearchKernel k : kernels) {
      Approach got[2];
      got[0].fill(-7.0);
      got[1].fill(-7.0);
      APPROACH(tbeg, tend, c.EB, got[0], got[1], EarthGrids(shared), k);
      ASSERT_EQ(std::memcmp(got, ref, sizeof ref), 0)
          << c.name << " in " << year << ", kernel " << static_cast<int>(k) << ": post "
          << got[0][app::MINDIST] << " at V " << got[0][app::V] << " vs " << ref[0][app::MINDIST]
          << " at V " << ref[0][app::V] << "; pre " << got[1][app::MINDIST] << " vs "
          << ref[1][app::MINDIST];
    }
    ++compared;
  }
  EXPECT_GT(compared, 3700 / SHARDS);
}

// This year, one of the past and one far back, where the Earth's orbit has
// turned and the grids fall on other days.
INSTANTIATE_TEST_SUITE_P(Years, EveryComet,
                         ::testing::Combine(::testing::Values(2026, 1500, -4000),
                                            ::testing::Range(0, SHARDS)));

}  // namespace
