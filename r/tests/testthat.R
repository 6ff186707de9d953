library(testthat)
library(pctdiff)

test_check("pctdiff")
