#!/usr/bin/env python3
# The chi-squared(1) points of the decimal levels 0.95 and 0.90 to 32
# significant digits, and the double nearest each (its hexadecimal form),
# from a 300-bit computation: the square of the normal quantile
# sqrt(2) erfinv(P). The digits are those of kChiSquaredPoint95 and
# kChiSquaredPoint90 (src/engine/critical_values.h).
import mpmath

mpmath.mp.prec = 300
for level in ("0.95", "0.90"):
    point = (mpmath.sqrt(2) * mpmath.erfinv(mpmath.mpf(level))) ** 2
    print(level, mpmath.nstr(point, 32), float(point).hex())
