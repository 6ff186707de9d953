#pragma once

#include <string_view>

namespace pctdiff {

// The numeric primitives report through the process-wide error stack, which
// lives one layer up (diagnostics). To keep the library dependencies pointing
// downward, the error stack installs its entry points here when it is set up,
// and the primitives call them through the functions below. Until they are
// installed the calls do nothing.
struct ErrorHooks {
  void (*push)(std::string_view name) = nullptr;
  void (*pop)(std::string_view name) = nullptr;
  void (*parI)(int position, int value) = nullptr;
  void (*parR)(int position, float value) = nullptr;
  void (*parL)(int position, std::string_view value) = nullptr;
  void (*mes)(int type, int code, std::string_view text) = nullptr;
  int (*rty)(int option) = nullptr;
};

void installErrorHooks(const ErrorHooks& hooks);

namespace report {
void push(std::string_view name);
void pop(std::string_view name);
void parI(int position, int value);
void parR(int position, float value);
void parL(int position, std::string_view value);
void mes(int type, int code, std::string_view text);
// Type recorded at the current level (option 0) or by the routine that
// returned last (option 1); 0 when the hooks are not installed.
int rty(int option);
}  // namespace report

}  // namespace pctdiff
