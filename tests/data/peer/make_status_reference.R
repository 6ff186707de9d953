# Rerun from the repository root: Rscript tests/data/peer/make_status_reference.R
#
# How R reads a status column (tests/batch/study_table_test.cpp): each line of
# status_codes.txt is one column of four codes as a CSV file writes them, the
# columns read as read.csv reads them (type.convert: numbers, or TRUE/FALSE
# and T/F as logicals, else text), then the status of Surv(time, codes):
#   CODES|S1 S2 S3 S4     the statuses, 1 = event, 0 = censored
#   CODES|refused         Surv refuses the column or turns a code into NA
library(survival)

columns <- c("0,1,1,0", "1,2,2,1", "1,1,1,1", "2,2,2,2", "2,1,1,2", "1,2.0,2,1", "01,2,2,1",
             "0,1.0,1,0", "TRUE,FALSE,FALSE,TRUE", "T,F,F,T", "TRUE,F,T,FALSE",
             "0,1,2,1", "0,2,2,0", "1,3,3,1", "0.5,1,1,0.5", "-1,1,1,-1", "dead,alive,alive,dead",
             "TRUE,1,1,FALSE", "true,false,false,true", "True,False,False,True", "yes,no,no,yes")

status_of <- function(text) {
  codes <- utils::type.convert(strsplit(text, ",", fixed = TRUE)[[1]], as.is = TRUE)
  status <- tryCatch(Surv(seq_along(codes), codes)[, "status"],
                     warning = function(w) NULL, error = function(e) NULL)
  if (is.null(status) || anyNA(status)) "refused" else paste(status, collapse = " ")
}

lines <- vapply(columns, function(text) paste0(text, "|", status_of(text)), "")
writeLines(lines, "tests/data/peer/status_codes.txt")
