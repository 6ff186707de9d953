#pragma once

#include <string>

#include "dialogue/data_file.h"

namespace pctdiff {

// The group of an observation is given twice: by its position (rows 1 ..
// NOBS1 are group 1, the rest group 2), which decides the survival curves,
// and by its group value (column 3), which is the fit's stratum. The two
// agree only when no group value occurs in both groups; a group may hold
// several values (a finer stratification) as long as none is shared.

// firstSharedGroupValue(NOBS1, NOBS2, NCOL, DATA, LDDATA): the first
// observation of group 2 whose group value also occurs in group 1, or 0 when
// the groups share no value.
//
//   NOBS1   Input. The number of observations of group 1, NOBS1 >= 0.
//   NOBS2   Input. The number of observations of group 2, NOBS2 >= 0.
//   NCOL    Input. The number of columns of DATA, NCOL >= 3.
//   DATA    Input. The N by NCOL data matrix, N = NOBS1 + NOBS2, column-major
//           with leading dimension LDDATA, in the data file's layout: time,
//           status, group value, covariates. Rows 1 .. NOBS1 are group 1 and
//           rows NOBS1 + 1 .. N group 2. Only column 3 is read; its values
//           are compared exactly, so they must be finite (NaN matches
//           nothing).
//   LDDATA  Input. The leading dimension of DATA, LDDATA >= max(N, 1).
//
// The result is the 1-based row of DATA, so it lies in NOBS1 + 1 .. N or is
// 0. The cost is of order N log N.
int firstSharedGroupValue(int nobs1, int nobs2, int ncol, const float* data, int lddata);

// The reason to refuse the data when observation OBSERVATION of group 2
// carries the group value VALUE of group 1, whose rows are observations 1 ..
// NOBS1: it names the observation and the value and says that group 1's rows
// come first and that each group needs a value of its own. Front ends put
// their own name of the file in front of it.
std::string sharedGroupValueReason(int observation, int nobs1, float value);

// Throws InputError naming the data file at PATH when a group value of the
// loaded STUDY occurs in both of its groups (the observation is the one
// firstSharedGroupValue finds in the data matrix the study was built from).
// Call it after the data are read and before the fit.
void requireOwnGroupValues(const std::string& path, const Study& study);

}  // namespace pctdiff
