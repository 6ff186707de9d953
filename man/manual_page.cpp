// pctdiff-manual-page TEMPLATE VERSION PAGE: makes the manual page from
// its template, with the version and with the option list of `pctdiff
// analyse` made from the texts its --help shows, so that the two cannot
// drift apart. Run by the build; not installed.

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "batch/analyse_options.h"

namespace {

// Replaces every `mark` in `text` by `value`.
void replaceAll(std::string& text, const std::string& mark, const std::string& value) {
  for (std::size_t at = text.find(mark); at != std::string::npos;
       at = text.find(mark, at + value.size())) {
    text.replace(at, mark.size(), value);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: pctdiff-manual-page TEMPLATE VERSION PAGE\n";
    return 1;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  if (!in) {
    std::cerr << "pctdiff-manual-page: cannot read " << argv[1] << '\n';
    return 1;
  }
  std::string page = text.str();
  replaceAll(page, "@PROJECT_VERSION@", argv[2]);
  std::string options = pctdiff::batch::analyseOptionsRoff();
  options.pop_back();  // the mark's own line end follows
  replaceAll(page, "@ANALYSE_OPTIONS@", options);
  std::ofstream out(argv[3], std::ios::binary);
  out << page;
  out.close();
  if (!out) {
    std::cerr << "pctdiff-manual-page: cannot write " << argv[3] << '\n';
    return 1;
  }
  return 0;
}
