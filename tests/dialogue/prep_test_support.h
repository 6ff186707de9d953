#pragma once

// Helpers shared by the tests of the fit entry, the regressor machinery and
// the preparation stage: the printed error messages read back as
// (type word, code, routine, text), and exact comparison of float arrays.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace pctdiff::testing {

struct PrintedMessage {
  std::string word;  // "TERMINAL", "FATAL", "WARNING", ...
  int code = 0;
  std::string routine;
  std::string text;  // without the leading ".  ", blanks squeezed to one
};

// Collapses every run of blanks into one blank.
inline std::string squeezeBlanks(const std::string& text) {
  std::string out;
  for (char ch : text) {
    if (ch == ' ' && !out.empty() && out.back() == ' ') continue;
    out += ch;
  }
  return out;
}

// Reads the messages back from console records: a header " *** WORD ERROR
// code from NAME.  text" and its continuation lines " ***          text".
inline std::vector<PrintedMessage> printedMessages(const std::vector<std::string>& records) {
  std::vector<PrintedMessage> messages;
  bool inMessage = false;
  for (const std::string& line : records) {
    if (line.rfind(" ***          ", 0) == 0 && inMessage) {
      messages.back().text += " " + line.substr(14);
      continue;
    }
    inMessage = false;
    if (line.rfind(" *** ", 0) != 0) continue;
    const std::size_t error = line.find(" ERROR ");
    const std::size_t from = line.find(" from ");
    if (error == std::string::npos || from == std::string::npos) continue;
    PrintedMessage message;
    message.word = line.substr(5, 8);
    while (!message.word.empty() && message.word.back() == ' ') message.word.pop_back();
    message.code = std::stoi(line.substr(error + 7, from - error - 7));
    const std::size_t nameEnd = line.find('.', from + 6);
    message.routine = line.substr(from + 6, nameEnd - from - 6);
    message.text = line.substr(nameEnd + 1);
    messages.push_back(message);
    inMessage = true;
  }
  for (PrintedMessage& message : messages) {
    message.text = squeezeBlanks(message.text);
    if (!message.text.empty() && message.text.front() == ' ') message.text.erase(0, 1);
  }
  return messages;
}

// True when both arrays hold the same bits (NaN payloads included).
inline bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

inline float floatFromBits(std::uint32_t bits) {
  return std::bit_cast<float>(bits);
}

}  // namespace pctdiff::testing
