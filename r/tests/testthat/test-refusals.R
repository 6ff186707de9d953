# Bad inputs: each is refused with a condition of class "pctdiff_error"
# whose message names the culprit, and with the kind of the refusal.

three_groups <- veteran_study()
three_groups$trt[c(5, 9)] <- 3
with_infinity <- veteran_study()
with_infinity$karno[12] <- Inf
with_dates <- veteran_study()
with_dates$when <- as.Date("2024-01-01") + seq_len(nrow(with_dates))
with_na_label <- veteran_study()
with_na_label$cell <- as.character(with_na_label$celltype)
with_na_label$cell[17] <- "NA"
with_dot_level <- veteran_study()
with_dot_level$celltype <- factor(as.character(with_dot_level$celltype),
                                  levels = c(levels(with_dot_level$celltype), "."))
with_dot_level$celltype[5] <- "."
# Labels over several lines before the culprit: rows, not lines, are named.
with_line_ends <- veteran_study()
with_line_ends$cell <- sub("squamous", "squamous\ncell", as.character(with_line_ends$celltype))
with_line_ends$time[20] <- Inf
with_code_zero <- veteran_study()
with_code_zero$status <- with_code_zero$status + 1
with_code_zero$status[c(4, 9)] <- 0

# Each case: the call, the kind, and a piece of the message (fixed text).
refusal_cases <- list(
  list(quote(pctdiff(Surv(time, status) ~ karno, veteran, "trt", p = c(0.25, 0.5),
                     simultaneous = TRUE)),
       "usage", "'simultaneous' needs interval = \"calibrated\": the band's common critical values"),
  list(quote(pctdiff(Surv(time, status) ~ karno, veteran, "trt", interval = "calibrated",
                     simultaneous = TRUE)),
       "usage", "'simultaneous' needs two or more levels in 'p'"),
  list(quote(pctdiff(Surv(time, status) ~ karno, veteran, "trt", simultaneous = NA)),
       "usage", "'simultaneous' must be TRUE or FALSE"),
  list(quote(pctdiff(Surv(time, status) ~ karno + strata(celltype), veteran, "trt")),
       "usage", "strata(celltype) is not supported: the model is already stratified by 'group'"),
  list(quote(pctdiff(Surv(time, status) ~ karno + survival::strata(prior), veteran, "trt")),
       "usage", "survival::strata(prior) is not supported"),
  list(quote(pctdiff(Surv(time, status) ~ tt(karno), veteran, "trt")),
       "usage", "tt(karno) is not supported: time-dependent covariates"),
  list(quote(pctdiff(Surv(time, status) ~ karno * age, veteran, "trt")),
       "usage", "the interaction karno:age is not supported"),
  list(quote(pctdiff(Surv(time, status) ~ karno + log(age), veteran, "trt")),
       "usage", "the transformation log(age) is not supported"),
  list(quote(pctdiff(Surv(time, status) ~ I(karno^2), veteran, "trt")),
       "usage", "the transformation I(karno^2) is not supported"),
  list(quote(pctdiff(Surv(time, status) ~ karno + offset(age), veteran, "trt")),
       "usage", "offset(age) is not supported"),
  list(quote(pctdiff(time ~ karno, veteran, "trt")),
       "usage", "the response time is not a survival response"),
  list(quote(pctdiff(cbind(time, status) ~ karno, veteran, "trt")),
       "usage", "is not a survival response"),
  list(quote(pctdiff(Surv(time, time + 1, status) ~ karno, veteran, "trt")),
       "usage", "is a Surv of type \"counting\"; only right-censored"),
  list(quote(pctdiff(Surv(time, status, type = "left") ~ karno, veteran, "trt")),
       "usage", "is a Surv of type \"left\""),
  list(quote(pctdiff(~ karno, veteran, "trt")),
       "usage", "'formula' must be a formula with a response"),
  list(quote(pctdiff(Surv(time, status) ~ 0, veteran, "trt")),
       "usage", "no covariate on the right side; Surv(time, status) ~ 1 fits none"),
  list(quote(pctdiff(Surv(time, status) ~ -1, veteran, "trt")),
       "usage", "no covariate on the right side"),
  list(quote(pctdiff(Surv(time, status) ~ 1, veteran, "trt", at = list(a = list(karno = 80)))),
       "usage", "'at' \"karno=80\": there are no covariates ('formula' ~ 1); the profiles are \"mean\" and the marginal ones"),
  list(quote(pctdiff(Surv(time, status) ~ karno + trt, veteran, "trt")),
       "usage", "the group column \"trt\" cannot also be a covariate"),
  list(quote(pctdiff(Surv(time, status) ~ karno + weight, veteran, "trt")),
       "usage", "no column \"weight\" in 'data'"),
  list(quote(pctdiff(Surv(time, status) ~ karno + when, with_dates, "trt")),
       "usage", "the column \"when\" is a Date"),
  list(quote(pctdiff(Surv(time, status) ~ karno, three_groups, "trt")),
       "input", paste("three_groups: column \"trt\" holds 3 labels, \"1\", \"3\" and \"2\";",
                      "'groups' = c(LABEL1, LABEL2) chooses two of them")),
  list(quote(pctdiff(Surv(time, status) ~ karno, veteran[0, ], "trt")),
       "usage", "'data' has no rows"),
  list(quote(pctdiff(Surv(time, status) ~ karno, veteran, "arm")),
       "usage", "'group': no column \"arm\""),
  list(quote(pctdiff(Surv(time, status) ~ karno, with_infinity, "trt")),
       "input", "with_infinity, row 12: column \"karno\": \"Inf\" is not a finite number"),
  list(quote(pctdiff(Surv(time, status) ~ karno, with_code_zero, "trt")),
       "input", paste("with_code_zero: column \"status\": the codes found are \"2\", \"0\" and",
                      "\"1\"; Surv() in 'formula' reads a status coded 0/1 or 1/2",
                      "(censored/event) or TRUE/FALSE (TRUE = event); Surv(time, status == CODE)",
                      "names the event code")),
  list(quote(pctdiff(Surv(time, time) ~ karno, veteran, "trt")),
       "usage", "'formula': the response Surv(time, time) names \"time\" as both its time and its status"),
  list(quote(pctdiff(Surv(time, status) ~ karno, veteran, "status")),
       "usage", paste("'group': the column \"status\" is the status of the response",
                      "Surv(time, status); the groups are a column of their own")),
  list(quote(pctdiff(Surv(time, status) ~ karno, veteran, "trt", groups = c(1, 3))),
       "input", "veteran: 'groups': the label \"3\" does not occur in column \"trt\""),
  list(quote(pctdiff(Surv(time, status) ~ karno, veteran, "trt", groups = c(2, 2))),
       "usage", "'groups': two different labels are needed, as c(LABEL1, LABEL2)"),
  list(quote(pctdiff(Surv(time, status) ~ karno, veteran, "trt", at = list(a = list(age = 60)))),
       "usage", "'at' \"age=60\": no covariate \"age\" (the covariates are karno)"),
  list(quote(pctdiff(Surv(time, status) ~ karno, veteran, "trt", at = list(a = list(60)))),
       "usage", "'at': the profile a must be NULL, one string, or a named list"),
  list(quote(pctdiff(Surv(time, status) ~ karno, veteran, "trt", interval = "bootstrap")),
       "usage", "'interval' must be \"test\" or \"calibrated\""),
  list(quote(pctdiff(Surv(time, status) ~ karno, veteran, "trt", curve = "exponential")),
       "usage", "'curve' must be \"exp\" or \"product\""),
  list(quote(pctdiff(Surv(time, status) ~ karno, veteran, "trt", bootstrap = 19)),
       "usage", "'bootstrap': 19 is not a whole number from 20 to 1000000"),
  list(quote(pctdiff(Surv(time, status) ~ karno, veteran, "trt", bootstrap = 100.5)),
       "usage", "'bootstrap': 100.5 is not a whole number from 20 to 1000000"),
  list(quote(pctdiff(Surv(time, status) ~ karno, veteran, "trt", seed = -1)),
       "usage", "'seed': -1 is not a whole number from 0 to 9007199254740992"),
  list(quote(pctdiff(Surv(time, status) ~ karno, veteran, "trt", seed = "7")),
       "usage", "'seed' must be one number"),
  list(quote(pctdiff(Surv(time, status) ~ karno, veteran, "trt", threads = 0)),
       "usage", "'threads': 0 is not a whole number from 1 to 1024"),
  list(quote(pctdiff(Surv(time, status) ~ karno + cell, with_na_label, "trt")),
       "input", "with_na_label, row 17: column \"cell\": the label \"NA\" would be read as a missing value"),
  list(quote(pctdiff(Surv(time, status) ~ karno + celltype, with_dot_level, "trt")),
       "input", "with_dot_level, row 5: column \"celltype\": the label \".\" would be read as a missing value"),
  list(quote(pctdiff(Surv(time, status) ~ karno + cell, with_line_ends, "trt")),
       "input", "with_line_ends, row 20: column \"time\": \"Inf\" is not a finite number"),
  list(quote(pctdiff(Surv(time, status) ~ karno + celltype, veteran, "trt",
                     at = list(a = list(celltype = "huge")))),
       "usage", "'at' \"celltype=huge\": \"huge\" is not a level of \"celltype\""),
  list(quote(pctdiff(Surv(time, status) ~ karno, veteran, "trt", p = NA)),
       "usage", "'p' must be one or more numbers without missing values")
)
for (p in list(0, 1, -0.25, 1.5)) {
  refusal_cases[[length(refusal_cases) + 1]] <- list(
    bquote(pctdiff(Surv(time, status) ~ karno, veteran, "trt", p = c(0.5, .(p)))),
    "usage", paste0("'p': \"", p, "\" is not a level between 0 and 1 (0 < p < 1)"))
}

test_that("each bad input is refused with a message that names it", {
  for (case in refusal_cases) {
    call <- case[[1]]
    condition <- tryCatch(eval(call), pctdiff_error = function(e) e)
    expect_s3_class(condition, c("pctdiff_error", "error", "condition"), exact = TRUE)
    expect_identical(condition$kind, case[[2]], label = deparse1(call))
    expect_true(grepl(case[[3]], conditionMessage(condition), fixed = TRUE),
                label = paste(deparse1(call), "gives", conditionMessage(condition)))
  }
})
