#pragma once

// The headers every test program includes, compiled once per program.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

// <signal.h>, which GoogleTest includes, defines NSIG (the number of
// signals); no test uses it, and it would replace the argument of that name
// in the number-format routines' declarations.
#undef NSIG
