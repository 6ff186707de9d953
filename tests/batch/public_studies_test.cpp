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
      {"laser=xenon", -0.1842083457786, 0.161308704714},
      {"type=juvenile", -0.0878343496933, 0.162728312001},
      {"risk", 0.1461182754446, 0.055878616877},
  };
  const nlohmann::json& coefficients = json["fit"]["coefficients"];
  ASSERT_EQ(coefficients.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(coefficients[k]["name"], expected[k].name);
    // The dialogue's single-precision engine: a small fraction of a standard
    // error, and the standard errors to 1e-4 relative.
    EXPECT_NEAR(coefficients[k]["estimate"].get<double>(), expected[k].estimate, 1e-4)
        << expected[k].name;
    EXPECT_NEAR(coefficients[k]["se"].get<double>(), expected[k].se, 1e-4 * expected[k].se)
        << expected[k].name;
  }
  EXPECT_NEAR(json["fit"]["loglik"].get<double>(), -752.26980492, 1e-2);
  EXPECT_EQ(json["data"]["factors"],
            nlohmann::json::parse(R"([{"name": "laser", "levels": ["argon", "xenon"]},
                                      {"name": "type", "levels": ["adult", "juvenile"]}])"));
  const nlohmann::json& covariates = json["queries"][0]["covariates"];
  EXPECT_EQ(covariates["laser=xenon"], 1);
  EXPECT_EQ(covariates["type=juvenile"], 0);
}

}  // namespace
}  // namespace pctdiff::batch
