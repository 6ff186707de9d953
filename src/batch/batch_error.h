#pragma once

#include <stdexcept>
#include <string>

#include "text/message_text.h"

namespace pctdiff::batch {

// An input error of `pctdiff analyse`: the data file or the values in it.
// The message is one line that names the culprit the way a person finds it
// ("study.csv:12: column \"age\": \"abc\" is not a number"); the command
// prints it on standard error and exits with status 1.
class InputProblem : public std::runtime_error {
 public:
  explicit InputProblem(const std::string& message) : std::runtime_error(message) {}
};

// A usage error: an option or its value. Printed like an input error,
// followed by a hint to --help.
class UsageProblem : public std::runtime_error {
 public:
  explicit UsageProblem(const std::string& message) : std::runtime_error(message) {}
};

// Messages show names and paths as text::quoted does, and the texts of a
// data file (values, labels) as text::quotedExcerpt does: in double quotes,
// control characters escaped, a long text cut.
using text::quoted;
using text::quotedExcerpt;

}  // namespace pctdiff::batch
