// pctdiff-analyse: the batch front end that `pctdiff analyse` runs. Its
// first argument is the command word ("analyse" or "analyze", or the
// program's own name when it is run directly).

#include <iostream>

#include "batch/analyse_command.h"

int main(int argc, char** argv) {
  return pctdiff::batch::runAnalyseCommand(argc, argv, std::cout, std::cerr);
}
