# Rerun from the repository root: Rscript tests/data/peer/make_model_options_reference.R
#
# The peer values of the model options of `pctdiff analyse` (--ties, --weights,
# --cluster; tests/batch/model_options_peer_test.cpp): R's coxph stratified by
# group with Efron's or Breslow's ties, case weights (the robust variance, as
# coxph(robust = TRUE)) and clusters (cluster = id), and survfit's conditional
# survival at fixed times with its standard error, at the covariates' means over
# the rows (weighted with weights), the `mean` profile of `pctdiff analyse`
# (coxph's fit$means would put a 0/1 column at 0).
#
# Writes beside this script:
#   model_options_tied.csv, model_options_untied.csv  two generated studies
#     (times rounded to whole units, so that many are tied, and not rounded),
#     with inverse probability weights `ipw` from a logistic model for the
#     group and a cluster column `family` of two to four rows each
#   model_options_pbc.csv  tests/data/public/pbc.csv's trial rows with `ipw`
#     from a logistic model of the arm on age and albumin
#   model_options.csv  one row per value: study, ties, weights, cluster, kind
#     (coef, se, naive_se, mean, surv, surv_se), name (a covariate, or
#     GROUP@TIME), value
library(survival)

peer <- "tests/data/peer"
number <- function(x) sprintf("%.17g", x)
control <- coxph.control(eps = 1e-14, iter.max = 100, toler.chol = 1e-15)

logisticWeights <- function(group, data, formula) {
  # Inverse probability of the group each row is in, from the logistic model.
  model <- glm(formula, data = data, family = binomial)
  p <- fitted(model)
  ifelse(group == levels(factor(group))[2], 1 / p, 1 / (1 - p))
}

generated <- function(n, tied, seed) {
  set.seed(seed)
  x1 <- round(rnorm(n), 3)
  x2 <- rbinom(n, 1, 0.4)
  # The group depends on the covariates: a confounded comparison.
  group <- ifelse(runif(n) < plogis(0.6 * x1 - 0.5 * x2), "a", "b")
  rate <- 0.1 * exp(0.5 * x1 - 0.4 * x2 + ifelse(group == "a", 0.3, 0))
  event <- rexp(n, rate)
  censor <- runif(n, 2, 25)
  time <- pmin(event, censor)
  time <- if (tied) pmax(1, round(time)) else round(time, 6)
  d <- data.frame(time = time, status = as.integer(event <= censor), group = group,
                  x1 = x1, x2 = x2, family = rep(seq_len(n), sample(2:4, n, TRUE))[seq_len(n)])
  d$ipw <- round(logisticWeights(d$group, d, group == "b" ~ x1 + x2), 6)
  d
}

studies <- list()
studies$tied <- generated(240, TRUE, 3201)
studies$untied <- generated(240, FALSE, 3202)
write.csv(studies$tied, file.path(peer, "model_options_tied.csv"), row.names = FALSE, quote = FALSE)
write.csv(studies$untied, file.path(peer, "model_options_untied.csv"), row.names = FALSE,
          quote = FALSE)
pbc <- read.csv("tests/data/public/pbc.csv")
pbc <- pbc[!is.na(pbc$trt), c("id", "time", "status", "trt", "age", "bili", "albumin")]
pbc$ipw <- round(logisticWeights(pbc$trt, pbc, trt == 2 ~ age + albumin), 6)
write.csv(pbc, file.path(peer, "model_options_pbc.csv"), row.names = FALSE, quote = FALSE)
retinopathy <- read.csv("tests/data/public/retinopathy.csv")

# Each study: its data, the event, group and covariate columns, the weight and
# cluster columns, and the times of the survival answers.
setups <- list(
  tied = list(d = studies$tied, event = 1, group = "group", x = c("x1", "x2"),
              w = "ipw", cl = "family", times = c(3, 8, 15)),
  untied = list(d = studies$untied, event = 1, group = "group", x = c("x1", "x2"),
                w = "ipw", cl = "family", times = c(3, 8, 15)),
  pbc = list(d = pbc, event = 2, group = "trt", x = c("age", "bili", "albumin"),
             w = "ipw", cl = NULL, times = c(1000, 2500)),
  retinopathy = list(d = retinopathy, event = 1, group = "trt", x = c("risk", "age"),
                     w = NULL, cl = "id", times = c(12, 40), tcol = "futime"))

settings <- list(
  list(ties = "efron", w = FALSE, cl = FALSE),
  list(ties = "breslow", w = TRUE, cl = FALSE),
  list(ties = "efron", w = TRUE, cl = FALSE),
  list(ties = "breslow", w = FALSE, cl = TRUE),
  list(ties = "efron", w = TRUE, cl = TRUE))

out <- c(sprintf("# coxph and survfit values; R %s, survival %s; made by make_model_options_reference.R",
                 getRversion(), packageVersion("survival")),
         "study,ties,weights,cluster,kind,name,value")
for (name in names(setups)) {
  s <- setups[[name]]
  d <- s$d
  timeColumn <- if (is.null(s[["tcol"]])) "time" else s[["tcol"]]
  d$.time <- d[[timeColumn]]
  d$.event <- as.integer(d$status == s$event)
  d$.group <- factor(d[[s$group]])
  for (setting in settings) {
    if (setting$w && is.null(s$w)) next
    if (setting$cl && is.null(s$cl)) next
    formula <- as.formula(paste("Surv(.time, .event) ~", paste(s$x, collapse = " + "),
                                "+ strata(.group)"))
    args <- list(formula, data = d, ties = setting$ties, control = control)
    if (setting$w) args$weights <- d[[s$w]]
    if (setting$cl) args$cluster <- d[[s$cl]]
    if (setting$w && !setting$cl) args$robust <- TRUE
    fit <- do.call(coxph, args)
    w <- if (setting$w) d[[s$w]] else rep(1, nrow(d))
    used <- complete.cases(d[, c(".time", ".event", s$x)])
    means <- colSums(as.matrix(d[used, s$x]) * w[used]) / sum(w[used])
    row <- function(kind, what, value) {
      sprintf("%s,%s,%s,%s,%s,%s,%s", name, setting$ties, if (setting$w) s$w else "",
              if (setting$cl) s$cl else "", kind, what, number(value))
    }
    out <- c(out, row("coef", s$x, coef(fit)), row("se", s$x, sqrt(diag(fit$var))),
             row("naive_se", s$x, sqrt(diag(if (is.null(fit$naive.var)) fit$var else fit$naive.var))),
             row("mean", s$x, means))
    newdata <- as.data.frame(t(means))
    sf <- summary(survfit(fit, newdata = newdata), times = s$times, extend = TRUE)
    labels <- sub("^\\.group=", "", as.character(sf$strata))
    out <- c(out, row("surv", paste0(labels, "@", sf$time), sf$surv),
             row("surv_se", paste0(labels, "@", sf$time), sf$std.err))
  }
}
writeLines(out, file.path(peer, "model_options.csv"))
