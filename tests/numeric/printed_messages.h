#pragma once

#include <string>
#include <vector>

#include "dialogue/error_stack.h"
#include "support/test_support.h"

namespace pctdiff::testing {

// One message as printed by the error stack, with its wrapped lines joined
// back into the text the routine composed.
struct PrintedMessage {
  std::string word;  // "TERMINAL", "FATAL   ", "WARNING "
  int code = 0;
  std::string routine;
  std::string text;  // starts with ".  "
};

// Reads the message headers " *** WORD     ERROR code from NAME.  text" and
// their continuation lines " ***          text" out of the console records.
// The wrap breaks at blanks: the first line stops before its blank, the
// continuation lines keep theirs, so a joined line gets one blank when the
// previous one does not end with a blank.
inline std::vector<PrintedMessage> printedMessages(const std::vector<std::string>& records) {
  std::vector<PrintedMessage> messages;
  const std::string head = " *** ";
  const std::string continuation = " ***          ";
  for (const std::string& record : records) {
    if (record.rfind(continuation, 0) == 0 && !messages.empty()) {
      std::string& text = messages.back().text;
      if (text.empty() || text.back() != ' ') text += ' ';
      text += record.substr(continuation.size());
    } else if (record.rfind(head, 0) == 0 && record.size() > 19) {
      PrintedMessage message;
      message.word = record.substr(5, 8);
      const std::size_t from = record.find(" from ", 19);
      message.code = std::stoi(record.substr(19, from - 19));
      const std::size_t textStart = record.find(".  ", from);
      message.routine = record.substr(from + 6, textStart - from - 6);
      message.text = record.substr(textStart);
      messages.push_back(message);
    }
  }
  return messages;
}

// Lets terminal errors print but not stop the run, so that a test can look
// at what the routine returned after reporting an invalid argument.
inline void keepRunningOnTerminalErrors() {
  int printAttribute = 1;
  int stopAttribute = 0;
  E1ATTR(5, printAttribute, stopAttribute);
}

}  // namespace pctdiff::testing
