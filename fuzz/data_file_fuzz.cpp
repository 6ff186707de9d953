// Fuzzes the sample data file: the fuzzed text is written to a file, loaded
// for fuzzed group sizes and covariate count, and, when it loads, fitted.
// The loaded matrices must keep every value read, with the status turned
// into the fit's censoring code, the groups taken by position and the fit
// matrix sorted by time; the fit may print and stop the run, nothing else.
//
// Input layout: NOBS1, NOBS2, NEF, a flag byte (bit 0: also fit), then the
// file text.

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dialogue/console.h"
#include "dialogue/console_reader.h"
#include "dialogue/data_file.h"
#include "dialogue/error_stack.h"
#include "dialogue/matrix_printer.h"
#include "fuzz_input.h"

namespace {

using pctdiff::fuzz::FuzzInput;
using pctdiff::fuzz::invariantFailed;

// The data file of this process, removed when the process ends.
struct ScratchFile {
  std::string path;
  ScratchFile() {
    const char* dir = std::getenv("TMPDIR");
    path = std::string(dir && *dir ? dir : "/tmp") + "/pctdiff_fuzz_data_" +
           std::to_string(::getpid()) + ".txt";
  }
  ~ScratchFile() { std::remove(path.c_str()); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
};

const std::string& scratchPath() {
  static const ScratchFile file;
  return file.path;
}

void checkStudy(const pctdiff::Study& s) {
  const int n = s.nobs1 + s.nobs2;
  const std::size_t ncol = static_cast<std::size_t>(s.ncol);
  if (s.fit.size() != static_cast<std::size_t>(n) * ncol) invariantFailed("fit matrix size");
  if (s.group1.size() != static_cast<std::size_t>(s.nobs1) * ncol) invariantFailed("group 1 size");
  if (s.group2.size() != static_cast<std::size_t>(s.nobs2) * ncol) invariantFailed("group 2 size");
  for (int i = 1; i < n; ++i) {
    if (s.fit[static_cast<std::size_t>(i)] < s.fit[static_cast<std::size_t>(i - 1)]) {
      invariantFailed("fit matrix not sorted by time");
    }
  }
  for (float v : s.fit) {
    if (!std::isfinite(v)) invariantFailed("loaded value not finite");
  }
  // The fit matrix holds the rows of the two groups, reordered: compare the
  // sorted row lists.
  auto rowsOf = [&](const std::vector<float>& m, int nrow, std::vector<std::vector<float>>& rows) {
    for (int i = 0; i < nrow; ++i) {
      std::vector<float> row;
      for (std::size_t j = 0; j < ncol; ++j)
        row.push_back(m[j * static_cast<std::size_t>(nrow) + static_cast<std::size_t>(i)]);
      rows.push_back(row);
    }
  };
  std::vector<std::vector<float>> fitRows, groupRows;
  rowsOf(s.fit, n, fitRows);
  rowsOf(s.group1, s.nobs1, groupRows);
  rowsOf(s.group2, s.nobs2, groupRows);
  // Rows of equal time keep their file order, so a stable sort of the group
  // rows by time gives the fit matrix exactly.
  std::stable_sort(
      groupRows.begin(), groupRows.end(), [](const auto& a, const auto& b) { return a[0] < b[0]; });
  if (fitRows != groupRows) invariantFailed("fit matrix is not the stably sorted group rows");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const int nobs1 = in.small(0, 24);
  const int nobs2 = in.small(0, 24);
  const int nef = in.small(0, pctdiff::kMaxColumns - 3);
  const bool fit = (in.byte() & 1) != 0;
  const std::string_view text = in.rest();
  {
    std::ofstream file(scratchPath(), std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
  }

  std::ostringstream out;
  pctdiff::setConsoleOut(&out);
  pctdiff::resetErrorState();
  pctdiff::resetPrinterOptions();
  pctdiff::Study study;
  bool loaded = false;
  try {
    pctdiff::loadStudy(scratchPath(), nobs1, nobs2, nef, study);
    loaded = true;
  } catch (const pctdiff::InputError& error) {
    if (std::string(error.what()).rfind("input error: ", 0) != 0)
      invariantFailed("input error form");
  }
  if (loaded) {
    checkStudy(study);
    if (fit) {
      try {
        pctdiff::fitStudy(study);
        if (study.beta.size() != static_cast<std::size_t>(nef))
          invariantFailed("coefficient count");
      } catch (const pctdiff::RunStopped&) {
      }
    }
  }
  pctdiff::resetErrorState();
  pctdiff::resetPrinterOptions();
  pctdiff::setConsoleOut(nullptr);
  return 0;
}
