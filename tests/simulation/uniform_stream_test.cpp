#include "simulation/uniform_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

namespace pctdiff {
namespace {

TEST(UniformStream, TopBitsOfTheStandardEngineOutput) {
  // The C++ standard fixes the 10000th output of mt19937_64 started from
  // its default seed 5489: 9981545732273789042.
  UniformStream uniforms(5489u);
  double U = 0.0;
  for (int i = 0; i < 10000; ++i) U = uniforms.next();
  const std::uint64_t raw = 9981545732273789042ULL;
  EXPECT_EQ(U, (static_cast<double>(raw >> 11) + 0.5) / 9007199254740992.0);
}

TEST(UniformStream, StrictlyInsideTheUnitIntervalWithTheExpectedMean) {
  UniformStream uniforms(20261222u);
  double sum = 0.0;
  const int count = 100000;
  for (int i = 0; i < count; ++i) {
    const double U = uniforms.next();
    ASSERT_GT(U, 0.0);
    ASSERT_LT(U, 1.0);
    sum += U;
  }
  // The mean of 1e5 uniforms has a standard deviation of 0.0009.
  EXPECT_NEAR(sum / count, 0.5, 0.004);
}

TEST(ReplicateSeed, DistinctAcrossReplicatesAndScenarios) {
  std::set<std::uint64_t> seeds;
  for (std::uint64_t scenario : {1u, 2u, 501u}) {
    for (std::int64_t replicate = 0; replicate < 1000; ++replicate) {
      seeds.insert(replicateSeed(scenario, replicate));
    }
  }
  EXPECT_EQ(seeds.size(), 3000u);
  EXPECT_EQ(replicateSeed(501, 7), replicateSeed(501, 7));
}

}  // namespace
}  // namespace pctdiff
