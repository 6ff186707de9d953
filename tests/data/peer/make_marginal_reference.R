# Rerun from the repository root: Rscript tests/data/peer/make_marginal_reference.R
#
# The peer values of the marginal (standardized) curves, survival at fixed
# times and restricted means on three public studies, each a Cox model with
# the groups as strata, Breslow ties, fitted by coxph:
#   veteran      examples/veteran.csv, event status 2, trt standard/test,
#                covariates karno, age
#   pbc          tests/data/public/pbc.csv, event status 2 (0 and 1
#                censored), trt 1/2 (the rows without trt left out),
#                covariates age, bili, albumin
#   colon-death  tests/data/public/colon-death.csv, status 1 event, rx
#                Lev+5FU against Obs (the Lev rows left out), covariates age,
#                nodes (the rows without nodes left out)
# Group 1 is the first label of the study's "groups", group 2 the second; a
# difference is always group 1 minus group 2, in survival (or RMST) terms.
#
# Writes beside this script:
#   marginal_survival.csv  riskRegression::ate (G-formula, se = TRUE, B = 0)
#     at each time, standardized over every used row (target "all") or over
#     the rows of one group (target = that label, ate's data.index): each
#     group's marginal survival 1 - risk and its se, the difference and its
#     se. The *_se columns are ate's. The *_se_martingale columns are the same
#     influence function built with the martingale score residuals of coxph
#     (residuals(fit, "score"), the ones of its robust variance); ate's own
#     coefficient influence differs from them when event times tie (its
#     compensator jumps 1/S0 once per distinct event time instead of d/S0,
#     found by experiment, see score_residuals_ate below). With no tied event
#     times the two agree; this script checks that its influence function,
#     with ate's residuals, gives ate's se to 1e-10 relative.
#   conditional_survival.csv  summary(survfit(fit, newdata = z), times = ...)
#     for each group at two profiles (the covariate means over the used rows,
#     coxph's fit$means, and one other): survival, std_err (the standard
#     error of the survival itself, as summary.survfit reports it), and the
#     95 % limits on the log scale (conf.type "log", survfit's default),
#     S exp(-+1.96 std_err / S).
#   rmst.csv  the area from 0 to tau under each group's curve: adjusted
#     (survfit's exp(-H) curve of the Breslow cumulative hazard) at the means
#     profile and marginal (the mean over the used rows of the per-row
#     curves), integrated exactly as step functions; unadjusted (no
#     covariates) exp(-H) Nelson-Aalen (ctype 1, area only) and Kaplan-Meier
#     with survfit's restricted mean and its se, summary(fit, rmean = tau).
suppressMessages({
  library(survival)
  library(riskRegression)
})

number <- function(x) sprintf("%.17g", x)

studies <- list(
  list(name = "veteran", file = "examples/veteran.csv", group = "trt",
       groups = c("standard", "test"), event = 2, covariates = c("karno", "age"),
       times = c(30, 100, 200), taus = c(200, 400),
       other = c(karno = 80, age = 60)),
  list(name = "pbc", file = "tests/data/public/pbc.csv", group = "trt",
       groups = c("1", "2"), event = 2, covariates = c("age", "bili", "albumin"),
       times = c(1000, 2000, 3000), taus = c(2000, 4000),
       other = c(age = 50, bili = 1, albumin = 3.5)),
  list(name = "colon-death", file = "tests/data/public/colon-death.csv", group = "rx",
       groups = c("Lev+5FU", "Obs"), event = 1, covariates = c("age", "nodes"),
       times = c(500, 1500, 2500), taus = c(1500, 3000),
       other = c(age = 60, nodes = 4)))

# The study's rows with the group, time and status and, unless `covariates`
# is FALSE (the unadjusted comparison, which uses every such row), the
# covariates.
read_study <- function(s, covariates = TRUE) {
  raw <- read.csv(s$file, colClasses = "character")
  d <- data.frame(time = as.numeric(raw$time), status = as.integer(raw$status == s$event),
                  group = raw[[s$group]])
  if (covariates) {
    for (v in s$covariates) d[[v]] <- as.numeric(ifelse(raw[[v]] == "NA", NA, raw[[v]]))
  }
  d <- d[d$group %in% s$groups & complete.cases(d), ]
  d$group <- factor(d$group, levels = s$groups)
  rownames(d) <- NULL
  d
}

fit_study <- function(s, d) {
  f <- as.formula(paste("Surv(time, status) ~ strata(group) +",
                        paste(s$covariates, collapse = " + ")))
  coxph(f, data = d, ties = "breslow", x = TRUE, y = TRUE,
        control = coxph.control(eps = 1e-14, iter.max = 100, toler.chol = 1e-15))
}

# Score residuals as ate's coefficient influence uses them: the event part
# delta_i (x_i - E(T_i)) as usual, the compensator r_i (x_i - E(t_j)) / S0(t_j)
# once per distinct event time t_j <= T_i of i's stratum.
score_residuals_ate <- function(d, covariates, beta) {
  X <- as.matrix(d[, covariates])
  r <- exp(drop(X %*% beta))
  u <- matrix(0, nrow(d), ncol(X))
  for (g in levels(d$group)) {
    s <- d$group == g
    for (tj in sort(unique(d$time[s & d$status == 1]))) {
      at_risk <- s & d$time >= tj
      s0 <- sum(r[at_risk])
      e <- colSums(X[at_risk, , drop = FALSE] * r[at_risk]) / s0
      events <- s & d$time == tj & d$status == 1
      u[events, ] <- u[events, ] + sweep(X[events, , drop = FALSE], 2, e)
      u[at_risk, ] <- u[at_risk, ] - (r[at_risk] / s0) * sweep(X[at_risk, , drop = FALSE], 2, e)
    }
  }
  u
}

# Each group's marginal survival at t over the target rows, and its influence
# function: the target's sampling, the group's Breslow baseline hazard
# (martingale increments d/S0) and the coefficients' influence (rows of b).
marginal_influence <- function(d, covariates, beta, b, t, target) {
  X <- as.matrix(d[, covariates])
  xc <- sweep(X, 2, colMeans(X))
  r <- exp(drop(xc %*% beta))
  n <- nrow(d)
  in_target <- seq_len(n) %in% target
  out <- list()
  for (g in levels(d$group)) {
    s <- d$group == g
    times <- sort(unique(d$time[s & d$status == 1]))
    h <- 0
    e_cum <- numeric(ncol(X))
    m <- numeric(n)
    for (tj in times[times <= t]) {
      at_risk <- s & d$time >= tj
      s0 <- sum(r[at_risk])
      events <- s & d$time == tj & d$status == 1
      dh <- sum(events) / s0
      m <- m + (events - at_risk * r * dh) / s0
      h <- h + dh
      e_cum <- e_cum + dh * colSums(xc[at_risk, , drop = FALSE] * r[at_risk]) / s0
    }
    surv <- exp(-h * r)
    mean_surv <- mean(surv[in_target])
    m0 <- mean((surv * r)[in_target])
    m1 <- colMeans((surv * r * xc)[in_target, , drop = FALSE])
    phi <- in_target * (surv - mean_surv) / length(target) - m0 * m +
      drop(b %*% (m0 * e_cum - h * m1))
    out[[g]] <- list(surv = mean_surv, phi = phi)
  }
  out
}

# Area from 0 to tau under a right-continuous step function starting at 1.
step_area <- function(time, surv, tau) {
  keep <- time <= tau
  knots <- c(0, time[keep], tau)
  values <- c(1, surv[keep])
  sum(diff(knots) * values)
}

header <- function(what) {
  c(sprintf("# %s; R %s, survival %s, riskRegression %s; made by make_marginal_reference.R",
            what, getRversion(), packageVersion("survival"), packageVersion("riskRegression")),
    "# Cox model: Surv(time, status) ~ strata(group) + covariates, ties = \"breslow\"; difference = group1 - group2",
    vapply(studies, function(s) {
      sprintf("# study %s: %s, group column %s, group1 %s, group2 %s, event status %s, covariates %s",
              s$name, s$file, s$group, s$groups[1], s$groups[2], s$event,
              paste(s$covariates, collapse = " "))
    }, ""))
}

marginal_rows <- "study,target,time,group1_survival,group1_se,group2_survival,group2_se,difference,difference_se,group1_se_martingale,group2_se_martingale,difference_se_martingale"
conditional_rows <- "study,profile,covariates,group,time,survival,std_err,lower95,upper95"
rmst_rows <- "study,curve,profile,group,tau,rmst,se"

for (s in studies) {
  d <- read_study(s)
  fit <- fit_study(s, d)
  beta <- coef(fit)
  b_ate <- score_residuals_ate(d, s$covariates, beta) %*% fit$var
  b_martingale <- residuals(fit, type = "score") %*% fit$var
  stopifnot(max(abs(iidCox(fit, return.object = FALSE)$IFbeta - b_ate)) < 1e-12)

  marginal_all <- list()
  targets <- list(all = seq_len(nrow(d)))
  for (g in s$groups) targets[[g]] <- which(d$group == g)
  for (target in names(targets)) {
    rows <- targets[[target]]
    for (t in s$times) {
      a <- if (target == "all") {
        ate(fit, data = d, treatment = "group", times = t, se = TRUE, B = 0, verbose = FALSE)
      } else {
        ate(fit, data = d[rows, ], data.index = rows, treatment = "group", times = t, se = TRUE,
            B = 0, verbose = FALSE)
      }
      risk <- as.data.frame(a$meanRisk)
      risk <- risk[match(s$groups, as.character(risk$treatment)), ]
      diff <- as.data.frame(a$diffRisk)
      stopifnot(nrow(diff) == 1, as.character(diff$A) == s$groups[1],
                as.character(diff$B) == s$groups[2])
      own <- marginal_influence(d, s$covariates, beta, b_ate, t, rows)
      own_se <- c(sqrt(sum(own[[1]]$phi^2)), sqrt(sum(own[[2]]$phi^2)),
                  sqrt(sum((own[[1]]$phi - own[[2]]$phi)^2)))
      ate_se <- c(risk$se, diff$se)
      stopifnot(max(abs(own_se / ate_se - 1)) < 1e-10,
                max(abs(c(own[[1]]$surv, own[[2]]$surv) - (1 - risk$estimate))) < 1e-12)
      if (target == "all") {
        for (k in 1:2) marginal_all[[s$groups[k]]] <- c(marginal_all[[s$groups[k]]], own[[k]]$surv)
      }
      mg <- marginal_influence(d, s$covariates, beta, b_martingale, t, rows)
      mg_se <- c(sqrt(sum(mg[[1]]$phi^2)), sqrt(sum(mg[[2]]$phi^2)),
                 sqrt(sum((mg[[1]]$phi - mg[[2]]$phi)^2)))
      # ate's diffRisk is risk(group2) - risk(group1) = S1 - S2.
      marginal_rows <- c(marginal_rows, paste(
        s$name, target, number(t), number(1 - risk$estimate[1]), number(risk$se[1]),
        number(1 - risk$estimate[2]), number(risk$se[2]), number(diff$estimate), number(diff$se),
        number(mg_se[1]), number(mg_se[2]), number(mg_se[3]), sep = ","))
    }
  }

  means <- fit$means
  profiles <- list(mean = as.data.frame(as.list(means)),
                   other = as.data.frame(as.list(s$other[s$covariates])))
  for (profile in names(profiles)) {
    z <- profiles[[profile]]
    described <- paste(sprintf("%s=%s", names(z), vapply(z, number, "")), collapse = ";")
    sm <- summary(survfit(fit, newdata = z), times = s$times)
    label <- sub("^group=", "", as.character(sm$strata))
    stopifnot(sm$conf.type == "log", length(label) == 2 * length(s$times),
              max(abs(sm$lower - sm$surv * exp(-qnorm(0.975) * sm$std.err / sm$surv))) < 1e-12)
    conditional_rows <- c(conditional_rows, paste(
      s$name, profile, described, label, number(sm$time), number(sm$surv), number(sm$std.err),
      number(sm$lower), number(sm$upper), sep = ","))
  }

  adjusted <- list(mean = survfit(fit, newdata = profiles$mean, se.fit = FALSE),
                   marginal = survfit(fit, newdata = d[, s$covariates], se.fit = FALSE))
  for (profile in names(adjusted)) {
    sf <- adjusted[[profile]]
    label <- sub("^group=", "", rep(names(sf$strata), sf$strata))
    surv <- as.matrix(sf$surv)
    for (g in s$groups) {
      curve <- rowMeans(surv[label == g, , drop = FALSE])
      if (profile == "marginal") {
        at <- vapply(s$times, function(t) c(1, curve)[sum(sf$time[label == g] <= t) + 1], 0)
        stopifnot(max(abs(at - marginal_all[[g]])) < 1e-12)
      }
      for (tau in s$taus) {
        rmst_rows <- c(rmst_rows, paste(s$name, "adjusted_exp", profile, g, number(tau),
                                        number(step_area(sf$time[label == g], curve, tau)), "",
                                        sep = ","))
      }
    }
  }
  all_rows <- read_study(s, covariates = FALSE)
  unadjusted <- list(unadjusted_exp = survfit(Surv(time, status) ~ group, data = all_rows,
                                              ctype = 1, stype = 2),
                     unadjusted_product = survfit(Surv(time, status) ~ group, data = all_rows))
  for (curve in names(unadjusted)) {
    sf <- unadjusted[[curve]]
    label <- sub("^group=", "", rep(names(sf$strata), sf$strata))
    for (tau in s$taus) {
      table <- summary(sf, rmean = tau)$table
      for (g in s$groups) {
        area <- step_area(sf$time[label == g], sf$surv[label == g], tau)
        se <- ""
        if (curve == "unadjusted_product") {
          rmean <- table[paste0("group=", g), "rmean"]
          stopifnot(abs(rmean - area) < 1e-9 * tau)
          se <- number(table[paste0("group=", g), "se(rmean)"])
        }
        rmst_rows <- c(rmst_rows, paste(s$name, curve, "none", g, number(tau), number(area), se,
                                        sep = ","))
      }
    }
  }
}

writeLines(c(header("Marginal survival, riskRegression::ate G-formula, se = TRUE, B = 0"),
             marginal_rows), "tests/data/peer/marginal_survival.csv")
writeLines(c(header("Conditional survival, summary(survfit(fit, newdata = z), times = ...)"),
             conditional_rows), "tests/data/peer/conditional_survival.csv")
writeLines(c(header("Restricted mean survival to tau (rmst: area; se: survfit's se(rmean))"),
             rmst_rows), "tests/data/peer/rmst.csv")
