#include "numeric/error_hooks.h"

namespace pctdiff {

namespace {
ErrorHooks installed;
}

void installErrorHooks(const ErrorHooks& hooks) {
  installed = hooks;
}

namespace report {
void push(std::string_view name) {
  if (installed.push) installed.push(name);
}
void pop(std::string_view name) {
  if (installed.pop) installed.pop(name);
}
void parI(int position, int value) {
  if (installed.parI) installed.parI(position, value);
}
void parR(int position, float value) {
  if (installed.parR) installed.parR(position, value);
}
void parL(int position, std::string_view value) {
  if (installed.parL) installed.parL(position, value);
}
void mes(int type, int code, std::string_view text) {
  if (installed.mes) installed.mes(type, code, text);
}
int rty(int option) {
  return installed.rty ? installed.rty(option) : 0;
}
}  // namespace report

}  // namespace pctdiff
