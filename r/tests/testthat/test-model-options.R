# ties =, weights = and cluster() against survival's coxph and survfit with
# the same meanings: the coefficients, their (robust) standard errors and
# the conditional survival at fixed times.

model_study <- function() {
  set.seed(32)
  n <- 160
  x <- round(rnorm(n), 2)
  arm <- ifelse(runif(n) < plogis(0.5 * x), "a", "b")
  event <- rexp(n, 0.1 * exp(0.5 * x))
  censor <- runif(n, 2, 25)
  data.frame(time = pmax(1, round(pmin(event, censor))), status = as.integer(event <= censor),
             arm = arm, x = x, w = round(runif(n, 0.5, 3), 2), id = rep(1:40, each = 4))
}

test_that("ties, weights and cluster() give coxph's and survfit's numbers", {
  study <- model_study()
  control <- survival::coxph.control(eps = 1e-14, iter.max = 100, toler.chol = 1e-15)
  for (ties in c("breslow", "efron")) {
    res <- pctdiff(Surv(time, status) ~ x + cluster(id), study, "arm", ties = ties, weights = w,
                   survival_at = c(4, 9))
    peer <- survival::coxph(Surv(time, status) ~ x + strata(arm), study, ties = ties,
                            weights = w, cluster = id, control = control)
    expect_lte(abs(unname(coef(res)) - unname(coef(peer))) / sqrt(peer$var[1, 1]), 1e-10)
    expect_equal(unname(sqrt(diag(vcov(res)))), unname(sqrt(diag(peer$var))), tolerance = 1e-11)
    expect_identical(res$method$ties, ties)
    expect_identical(res$method$variance, "clustered")
    means <- sum(study$x * study$w) / sum(study$w)
    curves <- summary(survival::survfit(peer, newdata = data.frame(x = means)), times = c(4, 9))
    at <- res$survival_at
    expect_equal(c(at$survival_group1, at$survival_group2), curves$surv, tolerance = 1e-12)
    expect_equal(c(at$se_group1, at$se_group2), curves$std.err, tolerance = 1e-11)
  }
  # Weights alone: the robust variance, as coxph(robust = TRUE).
  res <- pctdiff(Surv(time, status) ~ x, study, "arm", weights = study$w)
  peer <- survival::coxph(Surv(time, status) ~ x + strata(arm), study, ties = "breslow",
                          weights = w, robust = TRUE, control = control)
  expect_equal(unname(sqrt(diag(vcov(res)))), unname(sqrt(diag(peer$var))), tolerance = 1e-11)
  expect_identical(res$method$variance, "robust")
})

test_that("bad weights and clusters are refused by name", {
  study <- model_study()
  refused <- function(expr) tryCatch({
    force(expr)
    ""
  }, pctdiff_error = function(e) conditionMessage(e))
  study$neg <- study$w
  study$neg[3] <- -1
  expect_match(refused(pctdiff(Surv(time, status) ~ x, study, "arm", weights = neg)),
               "row 3: column \"neg\": the weight \"-1\" is negative", fixed = TRUE)
  expect_match(refused(pctdiff(Surv(time, status) ~ x, study, "arm", weights = 1:2)),
               "'weights' has 2 values and 'data' 160 rows", fixed = TRUE)
  expect_match(refused(pctdiff(Surv(time, status) ~ x, study, "arm", ties = "exact")),
               "'ties'", fixed = TRUE)
  expect_match(refused(pctdiff(Surv(time, status) ~ x, study, "arm", weights = w,
                               at = "marginal")),
               "'at': a marginal profile is not answered yet with case weights ('weights')",
               fixed = TRUE)
  study$gap <- study$id
  study$gap[5] <- NA
  expect_match(refused(pctdiff(Surv(time, status) ~ x + cluster(gap), study, "arm")),
               "row 5: column \"gap\": the cluster identifier is missing", fixed = TRUE)
})
