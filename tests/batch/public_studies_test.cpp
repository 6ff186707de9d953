// A public study as it comes, with text columns read as factors: the fit
// agrees with R's survival package on the same coding (reference values and
// the commands that made them in tests/data/public/README.md).

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "command_runner.h"

namespace pctdiff::batch {
namespace {

TEST(PublicStudies, RetinopathysTextCovariatesFitAsRsFactors) {
  const std::string path = std::string(PCTDIFF_PUBLIC_DIR) + "/retinopathy.csv";
  const testing::CommandRun run = testing::runAnalyse({path,
                                                       "--time=futime",
                                                       "--status=status",
                                                       "--group=trt",
                                                       "--groups=1,0",
                                                       "--covariates=laser,type,risk",
                                                       "--at=laser=xenon,type=adult",
                                                       "--format=json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json json = nlohmann::json::parse(run.out);
  const struct {
    const char* name;
    double estimate;
    double se;
  } expected[] = {
      {"laser=xenon", -0.184208345777993499, 0.161308704713674228},
      {"type=juvenile", -0.087834349693991967, 0.162728312001186926},
      {"risk", 0.146118275446010026, 0.055878616876984151},
  };
  const nlohmann::json& coefficients = json["fit"]["coefficients"];
  ASSERT_EQ(coefficients.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(coefficients[k]["name"], expected[k].name);
    // R's coxph at its tightest convergence: the README's figures, 2e-12
    // standard errors for the estimates, the standard errors to 1e-12
    // relative (measured: 1e-15 and 2e-15).
    EXPECT_NEAR(
        coefficients[k]["estimate"].get<double>(), expected[k].estimate, 2e-12 * expected[k].se)
        << expected[k].name;
    EXPECT_NEAR(coefficients[k]["se"].get<double>(), expected[k].se, 1e-12 * expected[k].se)
        << expected[k].name;
  }
  EXPECT_NEAR(json["fit"]["loglik"].get<double>(), -752.2698049197345, 1e-15 * 752.27);
  EXPECT_EQ(json["data"]["factors"],
            nlohmann::json::parse(
                R"([{"name": "laser", "levels": ["argon", "xenon"], "reference": "argon"},
                                      {"name": "type", "levels": ["adult", "juvenile"],
                                       "reference": "adult"}])"));
  const nlohmann::json& covariates = json["queries"][0]["covariates"];
  EXPECT_EQ(covariates["laser=xenon"], 1);
  EXPECT_EQ(covariates["type=juvenile"], 0);
}

}  // namespace
}  // namespace pctdiff::batch
