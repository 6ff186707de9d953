// Fuzzes the error stack: a byte string becomes a sequence of registrations,
// placeholder hand-overs, messages with fuzzed templates, prints and table
// changes. Every printed record must fit the 78-column message layout; a
// stop of the run is caught and the state reset.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "dialogue/console.h"
#include "dialogue/error_stack.h"
#include "fuzz_input.h"

namespace {

using pctdiff::fuzz::FuzzInput;

constexpr std::size_t kRecordLimit = 78;

const char* const kNames[] = {"PHGLM", "P2GLM", "P3GLM", "CHFAC", "aBCDE", "E1POP", "", " X"};

void checkRecords(const std::string& output) {
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    if (end - start > kRecordLimit) {
      std::fprintf(stderr, "record: [%s]\n", output.substr(start, end - start).c_str());
      pctdiff::fuzz::invariantFailed("message record wider than 78");
    }
    start = end + 1;
  }
}

std::string routineName(FuzzInput& in) {
  const int pick = in.small(0, 8);
  if (pick < 8) return kNames[pick];
  return in.text(40);
}

// One step of the sequence; NAMES mirrors the routines registered.
void step(FuzzInput& in, std::vector<std::string>& names) {
  switch (in.small(0, 11)) {
    case 0:
      names.push_back(routineName(in));
      pctdiff::E1PSH(names.back());
      break;
    case 1:
      // Mostly the name on top, so that the sequence gets past the pop.
      if (!names.empty() && in.small(0, 7) != 0) {
        pctdiff::E1POP(names.back());
        names.pop_back();
      } else {
        pctdiff::E1POP(routineName(in));
        if (!names.empty()) names.pop_back();
      }
      break;
    case 2:
      pctdiff::E1PARI(in.small(-1, 10), in.int32());
      break;
    case 3:
      pctdiff::E1PARR(in.small(-1, 10), in.anyFloat());
      break;
    case 4: {
      const int position = in.small(-10, 10);
      pctdiff::E1PARL(position, in.text(300));
      break;
    }
    case 5:
    case 6: {
      // Types 1..7 most of the time, sometimes -1, 0 or an illegal one.
      const int selector = in.small(0, 15);
      const int type =
          selector <= 6 ? selector + 1 : (selector <= 12 ? in.small(-1, 7) : in.small(-3, 9));
      const int code = in.small(0, 3) == 0 ? in.int32() : in.small(-1, 40);
      pctdiff::E1MES(type, code, in.text(1100));
      break;
    }
    case 7:
      pctdiff::E1PRNT();
      break;
    case 8: {
      int ipatt = in.small(-2, 3);
      int isatt = in.small(-2, 3);
      pctdiff::E1ATTR(in.small(-8, 8), ipatt, isatt);
      break;
    }
    case 9:
      if (in.byte() & 1) {
        pctdiff::N1RTY(in.small(-1, 2));
      } else {
        pctdiff::N1RCD(in.small(-1, 2));
      }
      break;
    case 10: {
      int unit = in.small(0, 9);
      pctdiff::UMACH(in.small(-4, 4), unit);
      break;
    }
    case 11:
      pctdiff::IMACH(in.small(0, 13));
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  std::ostringstream out;
  pctdiff::setConsoleOut(&out);
  pctdiff::resetErrorState();
  std::vector<std::string> names;
  int steps = 0;
  while (!in.empty() && steps++ < 200) {
    try {
      step(in, names);
    } catch (const pctdiff::RunStopped&) {
      pctdiff::resetErrorState();
      names.clear();
    }
  }
  try {
    // Unwind what is left, as the routines would on their way out.
    while (!names.empty()) {
      pctdiff::E1POP(names.back());
      names.pop_back();
    }
  } catch (const pctdiff::RunStopped&) {
  }
  pctdiff::resetErrorState();
  pctdiff::setConsoleOut(nullptr);
  checkRecords(out.str());
  return 0;
}
