// The bootstrap's replicates allocate nothing: this program links the
// counting operator new (support/counting_allocator.h) and reads the count
// at each report of progress, which on one thread follows every replicate.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/adjusted_study.h"
#include "engine/calibrated_intervals.h"
#include "engine/cox_model.h"
#include "engine/cox_study.h"
#include "numeric/uniform_stream.h"
#include "support/counting_allocator.h"

namespace pctdiff {
namespace {

// Two groups of N / 2 rows, two covariates (one uniform, one 0/1), times
// exponential with a group effect, rounded to tenths so that events tie,
// and censoring uniform on (0, 12).
testing::CoxStudy tiedStudy(int N, std::uint64_t seed) {
  testing::CoxStudy study;
  study.N = N;
  study.NEF = 2;
  study.X.resize(static_cast<std::size_t>(N) * 2);
  UniformStream uniforms(seed);
  for (int i = 0; i < N; ++i) {
    const int group = i % 2 == 0 ? 1 : 2;
    const double x = -1.0 + 2.0 * uniforms.next();
    const double flag = uniforms.next() < 0.4 ? 1.0 : 0.0;
    const double rate = (group == 1 ? 0.12 : 0.2) * std::exp(0.6 * x - 0.4 * flag);
    const double eventTime = std::ceil(-std::log(uniforms.next()) / rate * 10.0) / 10.0;
    const double censorTime = std::ceil(12.0 * uniforms.next() * 10.0) / 10.0;
    study.time.push_back(std::min(eventTime, censorTime));
    study.event.push_back(eventTime <= censorTime ? 1 : 0);
    study.stratum.push_back(group);
    study.x(i, 0) = x;
    study.x(i, 1) = flag;
  }
  return study;
}

// The allocations of each replicate but the first of a calibrated run of
// REPLICATES replicates on one thread (the first sizes the work space).
std::vector<long long> replicateAllocations(const testing::CoxStudy& data,
                                            const CoxOptions& options,
                                            const AdjustedStudy& study,
                                            const std::vector<CalibrationQuery>& queries,
                                            CurveForm form,
                                            int replicates) {
  // The counts at each report, in storage made before the run.
  std::vector<long long> reported(static_cast<std::size_t>(replicates) + 1, -1);
  BootstrapOptions bootstrap;
  bootstrap.replicates = replicates;
  bootstrap.threads = 1;
  bootstrap.progress = [&reported](int done, int) {
    reported[static_cast<std::size_t>(done)] = testing::allocationCount.load();
  };
  const std::vector<CalibratedAnswer> answers =
      calibratedAnswers(data.data(), options, study, queries, form, {"a", "b"}, bootstrap);
  std::vector<long long> made;
  for (int b = 2; b <= replicates; ++b) {
    const long long before = reported[static_cast<std::size_t>(b - 1)];
    const long long after = reported[static_cast<std::size_t>(b)];
    made.push_back(before < 0 || after < 0 ? -1 : after - before);
  }
  return made;
}

TEST(BootstrapAllocations, AReplicateAllocatesNothingOnceItsThreadsWorkSpaceIsSized) {
  const testing::CoxStudy data = tiedStudy(240, 7);
  const std::vector<CalibrationQuery> queries = {{{0.0, 0.0}, 0.5}, {{0.5, 1.0}, 0.3}};
  constexpr int kReplicates = 25;
  const struct {
    CurveForm form;
    CoxTies ties;
  } cases[] = {
      {CurveForm::kExponential, CoxTies::kBreslow},
      {CurveForm::kProduct, CoxTies::kBreslow},
      {CurveForm::kExponential, CoxTies::kEfron},
  };
  for (const auto& c : cases) {
    CoxOptions options;
    options.ties = c.ties;
    const CoxFit fit = fitCox(data.data(), options);
    ASSERT_FALSE(fit.stopped);
    const AdjustedStudy study = makeAdjustedStudy(data.data(), fit);
    const std::vector<long long> made =
        replicateAllocations(data, options, study, queries, c.form, kReplicates);
    SCOPED_TRACE(std::string(c.form == CurveForm::kProduct ? "product" : "exponential") +
                 " curves, " + (c.ties == CoxTies::kEfron ? "Efron's" : "Breslow's") + " ties");
    ASSERT_EQ(made.size(), static_cast<std::size_t>(kReplicates - 1));
    for (std::size_t k = 0; k < made.size(); ++k) {
      EXPECT_EQ(made[k], 0) << "replicate " << k + 2 << " of " << kReplicates;
    }
  }
}

}  // namespace
}  // namespace pctdiff
