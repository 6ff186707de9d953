// make_study: writes a simulated two-group study as CSV to standard output,
// for timing `pctdiff analyse` on large files and beside a peer's pipeline.
//
//   make_study ROWS [SEED]
//
// Columns time,status,arm,x1,x2,x3: groups "A" and "B" alternate; x1 is
// standard normal, x2 binary, x3 age-like (mean 60, SD 10); exponential
// event times with rate 0.02 (A) or 0.03 (B) times exp(0.5 x1 - 0.6 x2 +
// 0.02 (x3 - 60)), censored by a uniform time on (0, 170).

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_study ROWS [SEED]\n");
    return 2;
  }
  const long rows = std::strtol(argv[1], nullptr, 10);
  std::mt19937_64 random(argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 7u);
  std::normal_distribution<double> normal;
  std::uniform_real_distribution<double> uniform;
  std::printf("time,status,arm,x1,x2,x3\n");
  for (long i = 0; i < rows; ++i) {
    const bool first = i % 2 == 0;
    const double x1 = normal(random);
    const int x2 = uniform(random) < 0.5 ? 1 : 0;
    const double x3 = 60.0 + 10.0 * normal(random);
    const double rate = (first ? 0.02 : 0.03) * std::exp(0.5 * x1 - 0.6 * x2 + 0.02 * (x3 - 60.0));
    const double event = -std::log(1.0 - uniform(random)) / rate;
    const double censor = 170.0 * uniform(random);
    std::printf("%.4f,%d,%s,%.6f,%d,%.4f\n",
                std::min(event, censor),
                event <= censor ? 1 : 0,
                first ? "A" : "B",
                x1,
                x2,
                x3);
  }
  return 0;
}
