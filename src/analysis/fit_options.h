#pragma once

// FitOptions, the options of the program's fit, belong to the fit's own
// call (phfit/covariate_fit.h); the analysis layer hands them through.
#include "phfit/covariate_fit.h"
