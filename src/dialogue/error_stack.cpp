#include "dialogue/error_stack.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "dialogue/console.h"
#include "dialogue/edit_descriptors.h"
#include "numeric/error_hooks.h"

namespace pctdiff {

namespace {

constexpr int kMaxLevel = 50;
constexpr int kLevelSlots = kMaxLevel + 1;  // entry 51 only ever holds -1
constexpr std::size_t kNameLength = 32;
constexpr std::size_t kMessageCapacity = 1024;
constexpr std::size_t kStoreCapacity = 300;
constexpr std::size_t kCharValueLimit = 255;
constexpr int kFirstLineWidth = 59;
constexpr std::size_t kContinuationStretch = 64;

// Default print and stop attributes of types 1..7 (index 0 unused).
constexpr std::array<int, 8> kDefaultPrint = {0, 0, 0, 1, 1, 1, 1, 1};
constexpr std::array<int, 8> kDefaultStop = {0, 0, 0, 0, 1, 1, 0, 1};

// The one process-wide error state of the program, by design: the stack of
// routine names with the type and code recorded at each level, the pending
// message, the placeholder values handed over for it, the print and stop
// tables and the unit numbers. Arrays are indexed from 1 (index 0 unused) so
// that levels and types read as they are numbered.
struct ErrorState {
  int currentLevel = 1;
  int maximumLevel = kMaxLevel;
  std::array<std::string, kLevelSlots + 1> name{};
  std::array<int, kLevelSlots + 1> type{};
  std::array<int, kLevelSlots + 1> code{};
  std::array<bool, kLevelSlots + 1> userCalled{};
  // The pending message; its size is the message length (0 = none pending).
  std::string message;
  // The parameter store without its unused tail; the used length of the
  // store is parameters.size() + 1.
  std::string parameters;
  std::array<int, 8> printTable = kDefaultPrint;
  std::array<int, 8> stopTable = kDefaultStop;
  int type6Pending = 0;
  int type7Pending = 0;
  std::array<int, 4> unitTable{0, 5, 6, 6};
};

void installHooks();

void setUp(ErrorState& s) {
  s = ErrorState{};
  s.name[1] = std::string("USER").append(kNameLength - 4, ' ');
  s.type[1] = 0;
  s.code[1] = 0;
  for (int level = 2; level <= kLevelSlots; ++level) {
    s.name[level] = std::string(kNameLength, ' ');
    s.type[level] = -1;
    s.code[level] = -1;
  }
  for (int level = 1; level <= kLevelSlots; ++level) s.userCalled[level] = (level == 2);
  installHooks();
}

// The state is created on first use, so that a routine called during another
// translation unit's static initialisation finds it ready.
ErrorState& state() {
  static ErrorState s = [] {
    ErrorState fresh;
    setUp(fresh);
    return fresh;
  }();
  return s;
}

[[noreturn]] void stopRun() {
  consoleOut().flush();
  throw RunStopped();
}

std::string paddedName(std::string_view name) {
  std::string stored(name.substr(0, kNameLength));
  stored.resize(kNameLength, ' ');
  return stored;
}

// The printed form of a stored name: a lower-case first letter followed by
// an upper-case second letter is shown in upper case.
std::string displayName(std::string name) {
  if (name.size() >= 2 && name[0] >= 'a' && name[0] <= 'z' && name[1] >= 'A' && name[1] <= 'Z') {
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
  }
  return name;
}

const char* typeWord(int type) {
  static constexpr const char* kWords[] = {
      "NOTE    ", "ALERT   ", "WARNING ", "FATAL   ", "TERMINAL", "WARNING ", "FATAL   "};
  return (type >= 1 && type <= 7) ? kWords[type - 1] : "UNKNOWN ";
}

// An Iw field: a value too wide for it shows as w asterisks, so that no
// traceback row or direct error record outgrows its columns.
std::string rightAligned(long long value, int width) {
  return editI(value, width);
}

// Appends one entry "*<kind><digit>*<length>%<value>" unless the store would
// overflow, in which case the value is dropped.
void storeParameter(char kind, int position, const std::string& value, std::size_t lengthForLimit) {
  ErrorState& s = state();
  const std::size_t usedLength = s.parameters.size() + 1;
  if (usedLength + lengthForLimit + 8 > kStoreCapacity) return;
  s.parameters += '*';
  s.parameters += kind;
  s.parameters += static_cast<char>('0' + position);
  s.parameters += '*';
  s.parameters += std::to_string(value.size());
  s.parameters += '%';
  s.parameters += value;
}

// Looks the key up entry by entry (values may contain any characters, so the
// store is walked through its length fields rather than searched as text).
// Returns false when no value was handed over for the key.
bool findParameter(char kind, char digit, std::string& value) {
  const std::string& store = state().parameters;
  std::size_t at = 0;
  while (at + 4 <= store.size()) {
    const char entryKind = store[at + 1];
    const char entryDigit = store[at + 2];
    std::size_t lengthEnd = store.find('%', at + 4);
    if (lengthEnd == std::string::npos) return false;
    const std::size_t length = std::stoul(store.substr(at + 4, lengthEnd - (at + 4)));
    const std::size_t valueStart = lengthEnd + 1;
    if (entryKind == kind && entryDigit == digit) {
      value = store.substr(valueStart, length);
      return true;
    }
    at = valueStart + length;
  }
  return false;
}

char upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
bool isLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Builds the pending message from the template: ".  " followed by the
// template with each recognised placeholder replaced by its value, never
// longer than the message buffer.
std::string composeMessage(std::string_view templateText) {
  const std::string_view text = templateText.substr(0, kMessageCapacity);
  std::string composed = ".  ";
  std::size_t i = 0;
  while (i < text.size() && composed.size() < kMessageCapacity) {
    if (i + 4 < text.size() && text[i] == '%' && text[i + 1] == '(' && isLetter(text[i + 2]) &&
        isDigit(text[i + 3]) && text[i + 4] == ')') {
      std::string value;
      if (findParameter(upper(text[i + 2]), text[i + 3], value)) {
        composed += value.substr(0, kMessageCapacity - composed.size());
        i += 5;
        continue;
      }
    }
    composed += text[i];
    ++i;
  }
  return composed;
}

// Splits the message text into the header line's text and the continuation
// lines' texts. Positions are 1-based as in the layout rules: the header has
// room for `room` characters; each later line may reach 64 characters past
// the previous break.
std::vector<std::string> wrapMessage(const std::string& text, std::size_t room) {
  std::vector<std::string> lines;
  const std::size_t length = text.size();
  auto at = [&](std::size_t position) { return text[position - 1]; };
  auto slice = [&](std::size_t first, std::size_t last) {
    return first > last ? std::string() : text.substr(first - 1, last - first + 1);
  };
  // Position of "%/" starting in [first, last], or 0.
  auto forcedBreak = [&](std::size_t first, std::size_t last) -> std::size_t {
    for (std::size_t p = first; p <= last && p + 1 <= length; ++p) {
      if (at(p) == '%' && at(p + 1) == '/') return p;
    }
    return 0;
  };

  std::size_t previousBreak = 0;
  bool forced = false;
  const std::size_t firstForced = forcedBreak(1, length);
  if (firstForced != 0 && firstForced < room) {
    lines.push_back(slice(1, firstForced - 1));
    previousBreak = firstForced + 1;
    forced = true;
  } else if (length <= room) {
    lines.push_back(text);
    return lines;
  } else {
    std::size_t blank = 0;
    for (std::size_t p = room; p >= 2; --p) {
      if (at(p) == ' ') {
        blank = p;
        break;
      }
    }
    if (blank != 0) {
      lines.push_back(slice(1, blank - 1));
      previousBreak = blank;
    } else {
      lines.push_back(slice(1, room));
      previousBreak = room;
    }
  }

  while (true) {
    std::size_t start = previousBreak + 1;
    if (!forced && start <= length && at(start) == ' ') ++start;
    if (start > length) break;
    const std::size_t stretchEnd = previousBreak + kContinuationStretch;
    const std::size_t forcedAt = forcedBreak(start, std::min(stretchEnd, length));
    if (forcedAt != 0) {
      lines.push_back(slice(start, forcedAt - 1));
      previousBreak = forcedAt + 1;
      forced = true;
      continue;
    }
    forced = false;
    if (length <= stretchEnd) {
      lines.push_back(slice(start, length));
      break;
    }
    std::size_t blank = 0;
    for (std::size_t p = stretchEnd; p > start; --p) {
      if (at(p) == ' ') {
        blank = p;
        break;
      }
    }
    if (blank != 0) {
      lines.push_back(slice(start, blank));
      previousBreak = blank;
    } else {
      lines.push_back(slice(start, stretchEnd));
      previousBreak = stretchEnd;
    }
  }
  return lines;
}

void writeTraceback() {
  const ErrorState& s = state();
  writeRecord("     Here is a traceback of subprogram calls in reverse order:");
  writeRecord("     Routine name                    Error type  Error code");
  writeRecord("     ------------                    ----------  ----------");
  for (int level = s.currentLevel; level >= 1; --level) {
    std::string row = "     " + paddedName(displayName(s.name[level])) +
                      rightAligned(s.type[level], 6) + "      " + rightAligned(s.code[level], 6);
    if (level >= 2 && !s.userCalled[level]) row += "    (Called internally)";
    writeRecord(row);
  }
}

// Records a terminal message at the current level and prints it at once
// whatever the print table says; used for misuse of the stack itself.
void recordMisuse(int code, std::string text) {
  ErrorState& s = state();
  s.type[s.currentLevel] = 5;
  s.code[s.currentLevel] = code;
  s.message = std::move(text);
  E1PRNT();
}

// Answers whether a message of type 6 or 7 recorded during the user-called
// routine stops the run, clearing the pending flags.
int deferredStop() {
  ErrorState& s = state();
  int answer = 0;
  if (s.type6Pending == 1) {
    answer = s.stopTable[6];
    s.type6Pending = 0;
  }
  if (s.type7Pending == 1) {
    answer = s.stopTable[7];
    s.type7Pending = 0;
  }
  return answer;
}

void writeDirectError(const char* routine,
                      const std::string& line1,
                      const std::string& line2,
                      const std::string& line3) {
  writeRecord("");
  writeRecord(std::string(" *** TERMINAL ERROR 5 from ") + routine + ".  " + line1);
  writeRecord(" ***          " + line2);
  writeRecord(" ***          " + line3);
  writeRecord("");
  stopRun();
}

void installHooks() {
  ErrorHooks hooks;
  hooks.push = &E1PSH;
  hooks.pop = &E1POP;
  hooks.parI = &E1PARI;
  hooks.parR = &E1PARR;
  hooks.parL = &E1PARL;
  hooks.mes = &E1MES;
  hooks.rty = &N1RTY;
  installErrorHooks(hooks);
}

// Installs the hooks during static initialisation, so that the numeric
// primitives report through the stack even before it is first used.
[[maybe_unused]] const bool hooksInstalled = (installHooks(), true);

}  // namespace

void E1PSH(std::string_view NAME) {
  ErrorState& s = state();
  if (s.currentLevel >= s.maximumLevel) {
    E1PARI(1, s.maximumLevel);
    E1MES(5, 1, "Error condition in E1PSH.  Push would cause stack level to exceed %(I1).");
    stopRun();
  }
  ++s.currentLevel;
  s.name[s.currentLevel] = paddedName(NAME);
  s.type[s.currentLevel] = 0;
  s.code[s.currentLevel] = 0;
}

void E1POP(std::string_view NAME) {
  ErrorState& s = state();
  if (s.currentLevel <= 1) {
    E1PSH("E1POP");
    E1PARL(1, NAME);
    E1MES(5, 1, "Error condition in E1POP.  Cannot pop from %(L1) because stack is empty.");
    stopRun();
  }
  const int level = s.currentLevel;
  if (paddedName(NAME) != s.name[level]) {
    E1PARL(1, NAME);
    E1PARL(2, s.name[level]);
    E1MES(5, 2, "Error condition in E1POP.  %(L1) does not match the name %(L2) in the stack.");
    stopRun();
  }
  const int t = s.type[level];
  if (t != 0) {
    if (t >= 2 && t <= 7) {
      s.type[level - 1] = t;
      s.code[level - 1] = s.code[level];
    }
    if (t >= 1 && t <= 4) {
      if (s.printTable[t] == 1 && s.userCalled[level]) E1PRNT();
      if (s.stopTable[t] == 1 && s.userCalled[level]) stopRun();
    } else if (t >= 5 && t <= 7) {
      if (s.printTable[t] == 1) E1PRNT();
      if (t == 5 && s.stopTable[5] == 1) stopRun();
      if (t >= 6 && s.userCalled[level] && deferredStop() == 1) stopRun();
    }
  }
  if (level < kMaxLevel) {
    s.type[level + 1] = -1;
    s.code[level + 1] = -1;
  }
  --s.currentLevel;
}

void E1MES(int IERTYP, int IERCOD, std::string_view MSGPKD) {
  ErrorState& s = state();
  const int level = s.currentLevel;
  if (IERTYP < -1 || IERTYP > 7) {
    s.message = ".  Error from E1MES.  Illegal error type specified.";
    E1PRNT();
    stopRun();
  }
  if (IERTYP != -1) s.type[level] = IERTYP;
  if (IERCOD >= 0) s.code[level] = IERCOD;
  if (IERTYP == 0 || IERCOD == 0) {
    s.message.clear();
    s.parameters.clear();
    return;
  }
  if (!(MSGPKD.empty() || MSGPKD == " ")) s.message = composeMessage(MSGPKD);
  const int t = s.type[level];
  if (t == 6) s.type6Pending = 1;
  if (t == 7) s.type7Pending = 1;
  if (t >= 5 && s.printTable[t] == 1) E1PRNT();
  s.parameters.clear();
}

void E1PARI(int IPOS, int IVALUE) {
  state();
  if (IPOS < 1 || IPOS > 9) return;
  const std::string text = std::to_string(IVALUE);
  storeParameter('I', IPOS, text, text.size());
}

void E1PARR(int IPOS, float RVALUE) {
  state();
  if (IPOS < 1 || IPOS > 9) return;
  std::string text;
  if (std::isnan(RVALUE)) {
    text = "NaN";
  } else if (std::isinf(RVALUE)) {
    text = RVALUE > 0 ? "Inf" : "-Inf";
  } else {
    // A negative zero is handed over as zero.
    const double value = (RVALUE == 0.0f) ? 0.0 : static_cast<double>(RVALUE);
    text = editE(value, 16, 6, 1);
    const std::size_t firstShown = text.find_first_not_of(' ');
    text.erase(0, firstShown == std::string::npos ? text.size() : firstShown);
  }
  storeParameter('R', IPOS, text, text.size());
}

void E1PARL(int IPOS, std::string_view MSG) {
  state();
  const int position = IPOS < 0 ? -IPOS : IPOS;
  if (position < 1 || position > 9) return;
  std::string text(MSG.substr(0, kCharValueLimit));
  const std::size_t lengthForLimit = text.size();
  if (IPOS > 0 && !text.empty()) {
    const std::size_t last = text.find_last_not_of(' ');
    text.resize(last == std::string::npos ? 1 : last + 1);
  }
  storeParameter('L', position, text, lengthForLimit);
}

int N1RTY(int IOPT) {
  ErrorState& s = state();
  if (IOPT != 0 && IOPT != 1) {
    recordMisuse(1, ".  The argument passed to N1RTY must be 0 or 1.");
    stopRun();
  }
  return s.type[s.currentLevel + IOPT];
}

int N1RCD(int IOPT) {
  ErrorState& s = state();
  if (IOPT != 0 && IOPT != 1) {
    recordMisuse(1, ".  The argument passed to N1RCD must be 0 or 1.");
    stopRun();
  }
  return s.code[s.currentLevel + IOPT];
}

void E1ATTR(int ISEV, int& IPATT, int& ISATT) {
  ErrorState& s = state();
  if (ISEV < 0) {
    if (ISEV >= -7) {
      IPATT = s.printTable[-ISEV];
      ISATT = s.stopTable[-ISEV];
    }
    return;
  }
  bool valid = true;
  if (IPATT < -1 || IPATT > 2) {
    E1PARI(1, IPATT);
    E1MES(5,
          1,
          "Invalid value specified for print table attribute.  IPATT must be -1, 0, 1, or 2.  "
          "IPATT = %(I1)");
    valid = false;
  }
  if (ISATT < -1 || ISATT > 2) {
    E1PARI(1, ISATT);
    E1MES(5,
          1,
          "Invalid value specified for stop table attribute.  ISATT must be -1, 0, 1, or 2.  "
          "ISATT = %(I1)");
    valid = false;
  }
  if (!valid || ISEV > 7) return;
  const int first = ISEV == 0 ? 1 : ISEV;
  const int last = ISEV == 0 ? 7 : ISEV;
  for (int t = first; t <= last; ++t) {
    if (IPATT == 0 || IPATT == 1) s.printTable[t] = IPATT;
    if (IPATT == 2) s.printTable[t] = kDefaultPrint[t];
    if (ISATT == 0 || ISATT == 1) s.stopTable[t] = ISATT;
    if (ISATT == 2) s.stopTable[t] = kDefaultStop[t];
  }
}

void UMACH(int N, int& NUNIT) {
  ErrorState& s = state();
  if (N >= 1 && N <= 3) {
    NUNIT = s.unitTable[N];
  } else if (N >= -3 && N <= -1) {
    s.unitTable[-N] = NUNIT;
  } else {
    const long long magnitude = N < 0 ? -static_cast<long long>(N) : N;
    writeDirectError("UMACH",
                     "The absolute",
                     "value of the index variable must be",
                     "1, 2, or 3.  IABS(N) = " + rightAligned(magnitude, 6) + ".");
  }
}

int IMACH(int N) {
  static constexpr int kConstants[] = {32, 4, 2, 31, 2147483647, 2, 24, -125, 128, 53, -1021, 1024};
  if (N < 1 || N > 12) {
    writeDirectError("IMACH",
                     "The argument",
                     "must be between 1 and 12 inclusive.",
                     "N = " + rightAligned(N, 6) + ".");
  }
  return kConstants[N - 1];
}

namespace {

// The observer of PrintedErrorWatch, empty when none watches.
std::function<void(const PrintedError&)>& printedErrorObserver() {
  static std::function<void(const PrintedError&)> observer;
  return observer;
}

}  // namespace

PrintedErrorWatch::PrintedErrorWatch(std::function<void(const PrintedError&)> observer)
    : previous_(std::move(printedErrorObserver())) {
  printedErrorObserver() = std::move(observer);
}

PrintedErrorWatch::~PrintedErrorWatch() {
  printedErrorObserver() = std::move(previous_);
}

void E1PRNT() {
  ErrorState& s = state();
  if (s.message.empty()) return;
  const int level = s.currentLevel;
  const std::string& stored = s.name[level];
  const std::string name = displayName(stored.substr(0, stored.find(' ')));
  const std::string prefix = " " + std::to_string(s.code[level]) + " from " + name;
  const std::size_t room = prefix.size() < static_cast<std::size_t>(kFirstLineWidth)
                               ? kFirstLineWidth - prefix.size()
                               : 1;
  const std::vector<std::string> lines = wrapMessage(s.message, room);
  const std::string heading = typeWord(s.type[level]) + std::string(" ERROR") + prefix;

  writeRecord("");
  writeRecord(" *** " + heading + lines[0]);
  for (std::size_t i = 1; i < lines.size(); ++i) writeRecord(" ***          " + lines[i]);
  if (level > 2) writeTraceback();
  if (const auto& observer = printedErrorObserver()) {
    observer(PrintedError{s.type[level], s.code[level], heading, lines});
  }
  s.message.clear();
  s.parameters.clear();
}

void resetErrorState() {
  setUp(state());
}

}  // namespace pctdiff
