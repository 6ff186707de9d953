#pragma once

#include <boost/math/policies/policy.hpp>

namespace pctdiff {

// Boost.Math's distributions without exceptions: a value outside a
// function's domain gives NaN (or the infinity at an end point), and a
// root search that runs out of iterations sets errno to EDOM and returns
// its last estimate, which the caller may report.
namespace bmp = boost::math::policies;
using QuietMathPolicy = bmp::policy<bmp::domain_error<bmp::ignore_error>,
                                    bmp::pole_error<bmp::ignore_error>,
                                    bmp::overflow_error<bmp::ignore_error>,
                                    bmp::underflow_error<bmp::ignore_error>,
                                    bmp::denorm_error<bmp::ignore_error>,
                                    bmp::rounding_error<bmp::ignore_error>,
                                    bmp::evaluation_error<bmp::errno_on_error>,
                                    bmp::indeterminate_result_error<bmp::ignore_error>>;

}  // namespace pctdiff
