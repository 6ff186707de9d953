#pragma once

#include <string_view>

namespace pctdiff {

// The numeric primitives report through the process-wide error stack, which
// lives one layer up (diagnostics). To keep the library dependencies pointing
// downward, the error stack installs its entry points here when it is set up
// (during static initialisation of the diagnostics library), and the
// primitives call them through the functions below.
//
// The numeric library therefore needs the diagnostics library at run time.
// A call through a hook that has not been installed (a program that links
// only the numeric library, or a call made before the error stack is set up)
// is a programming error: it writes one line to standard error naming the
// entry point and, for a message, the message's type, code and template, and
// aborts the process. It never returns a made-up value.
struct ErrorHooks {
  void (*push)(std::string_view name) = nullptr;
  void (*pop)(std::string_view name) = nullptr;
  void (*parI)(int position, int value) = nullptr;
  void (*parR)(int position, float value) = nullptr;
  void (*parL)(int position, std::string_view value) = nullptr;
  void (*mes)(int type, int code, std::string_view text) = nullptr;
  int (*rty)(int option) = nullptr;
};

// Replaces the installed hooks with `hooks`; a null member makes its entry
// point abort as described above.
void installErrorHooks(const ErrorHooks& hooks);

namespace report {
void push(std::string_view name);
void pop(std::string_view name);
void parI(int position, int value);
void parR(int position, float value);
void parL(int position, std::string_view value);
void mes(int type, int code, std::string_view text);
// Type recorded at the current level (option 0) or by the routine that
// returned last (option 1).
int rty(int option);
}  // namespace report

}  // namespace pctdiff
