// Fuzzes the caller formats of the matrix printers: the real and integer
// format validators, the edit descriptors they produce, and W2RRL / WRIRL
// printing a small matrix under the fuzzed format.
//
// Input layout: one byte selecting the validator and the printer options,
// the matrix values, then the format text (the rest of the input).

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "dialogue/console.h"
#include "dialogue/edit_descriptors.h"
#include "dialogue/error_stack.h"
#include "dialogue/format_validation.h"
#include "dialogue/matrix_printer.h"
#include "fuzz_input.h"

namespace {

using pctdiff::fuzz::FuzzInput;
using pctdiff::fuzz::invariantFailed;

void checkDescriptor(const pctdiff::EditDescriptor& item, bool integerFormat) {
  const int w = item.w;
  const int d = item.d;
  switch (item.kind) {
    case 'F':
      if (w < 1 || w > 40 || d < 0 || d > w - 1 || item.scale != 0) invariantFailed("bad F item");
      break;
    case 'E':
    case 'G':
    case 'D':
      if (w < 1 || w > 40 || d < 1 || d > w - 1 || (item.scale != 0 && item.scale != 1)) {
        invariantFailed("bad E/G/D item");
      }
      break;
    case 'I':
      if (w < 1 || w > 40 || d < 0 || d > w) invariantFailed("bad I item");
      break;
    case 'V':
    case 'W':
      if (w < 3 || w > 40 || d < 0 || d > w - 2) invariantFailed("bad V/W item");
      break;
    default:
      invariantFailed("unknown descriptor kind");
  }
  if (integerFormat && item.kind != 'I') invariantFailed("integer format with a real descriptor");
}

// Validates FMT inside a registered routine, as the printers do, and checks
// the outcome against the validator's contract.
void validate(std::string_view fmt, bool integerFormat, const std::vector<float>& values) {
  pctdiff::E1PSH("FUZZFMT");
  pctdiff::MatrixFormat format;
  const bool valid = integerFormat ? pctdiff::parseIntegerMatrixFormat(fmt, format)
                                   : pctdiff::parseRealMatrixFormat(fmt, format);
  const int type = pctdiff::N1RTY(0);
  const int code = pctdiff::N1RCD(0);
  if (valid) {
    if (type != 0) invariantFailed("accepted format left a message");
    if (format.items.empty()) invariantFailed("accepted format without items");
    for (const auto& item : format.items) checkDescriptor(item, integerFormat);
    if (format.wholeMatrixChooser && format.items.front().kind != 'V' &&
        format.items.front().kind != 'W') {
      invariantFailed("whole-matrix chooser without V or W");
    }
    // Every value fits its field or fills it with asterisks.
    for (const auto& item : format.items) {
      if (item.kind == 'V' || item.kind == 'W') continue;
      for (float v : values) {
        if (!(v == v) || v - v != 0.0f) continue;  // not finite: the printers' business
        if (pctdiff::editValue(v, item).size() != static_cast<std::size_t>(item.w)) {
          invariantFailed("edited value not of the field width");
        }
      }
    }
  } else {
    if (type != 5) invariantFailed("refused format without a terminal message");
    const int lastCode = integerFormat ? 16 : 35;
    if (code < 6 || code > lastCode || (!integerFormat && code > 26 && code < 33)) {
      invariantFailed("refused format with an undocumented code");
    }
  }
  pctdiff::E1POP("FUZZFMT");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const std::uint8_t mode = in.byte();
  const bool integerFormat = (mode & 1) != 0;
  const bool print = (mode & 2) != 0;
  const int itring = static_cast<int>((mode >> 2) % 5) - 2;
  const int rows = 1 + (mode >> 5) % 4;
  const int columns = 1 + in.small(0, 3);
  std::vector<float> values(static_cast<std::size_t>(rows * columns));
  std::vector<int> integers(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    values[i] = in.anyFloat();
    integers[i] = in.int32();
  }
  const std::string fmt(in.rest());

  std::ostringstream out;
  pctdiff::setConsoleOut(&out);
  pctdiff::resetErrorState();
  pctdiff::resetPrinterOptions();
  try {
    validate(fmt, integerFormat, values);
  } catch (const pctdiff::RunStopped&) {
  }
  if (print) {
    pctdiff::resetErrorState();
    const pctdiff::Labels number{"NUMBER"};
    try {
      if (integerFormat) {
        pctdiff::WRIRL("Fuzzed", rows, columns, integers.data(), rows, itring, fmt, number, number);
      } else {
        std::vector<char> chwk(static_cast<std::size_t>(10 * columns));
        pctdiff::W2RRL(
            "Fuzzed", rows, columns, values.data(), rows, itring, fmt, number, number, chwk.data());
      }
    } catch (const pctdiff::RunStopped&) {
    }
  }
  pctdiff::resetErrorState();
  pctdiff::resetPrinterOptions();
  pctdiff::setConsoleOut(nullptr);
  return 0;
}
