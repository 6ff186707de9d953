#pragma once

#include <istream>
#include <string>

namespace pctdiff {

// The data file read when no other is named on the command line.
inline constexpr const char* kDefaultDataPath = "/tmp/data_in.txt";

// Runs the whole console dialogue: sizes, data file, fit, queries. Reads the
// answers from `in` and writes on the console. Returns the exit status: 0 at
// the normal end; 1 after an input error, on data that cannot be analysed (a
// group without observations or events, a range of differences too wide for
// the grid) or when storage cannot be obtained. A stop by the error stack
// propagates as RunStopped.
int runDriver(std::istream& in, const std::string& dataPath);

}  // namespace pctdiff
