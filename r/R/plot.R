# The pages of `pctdiff analyse --plot` drawn with base graphics on the
# current device: one page per query (both groups' adjusted curves, their
# percentile times, and the test statistic across candidate differences),
# then a summary page per profile (the difference across levels). The
# numbers are the result's own (its queries) and the engine's: the curves
# (adjustedCurve) and the statistic (smallestStatistics) of the fitted
# study that the result holds, computed when a page is drawn. Layout and
# colours follow the drawing of `pctdiff analyse` (src/plot).

plot_colours <- c(group1 = "#1f66b3", group2 = "#d96600", reference = "#737373",
                  band95 = "#8cc78c59", band90 = "#40944073", difference = "#c71414",
                  note = "#a61a1a")

# The statistic's axis ends at this multiple of the 95 % critical value,
# and the statistic is computed exactly up to there.
statistic_axis_cut <- 3
# Beyond the time from which both curves stay flat, and around the
# differences the statistic covers, this fraction of the range is drawn.
margin_shown <- 0.05
# A profile gets a summary page when this many of its levels have a
# difference (as in `pctdiff analyse --plot`).
summary_minimum_levels <- 3

plot.pctdiff <- function(x, which = NULL, ask = NULL, ...) {
  if (any(x$queries$estimand %in% "marginal")) {
    stop(pctdiff_error("plot() draws the curves of covariate profiles only, not of marginal ones",
                       "usage", sys.call()))
  }
  pages <- page_list(x)
  which <- if (is.null(which)) seq_along(pages) else which
  if (!is.numeric(which) || anyNA(which) || any(which < 1 | which > length(pages))) {
    stop(pctdiff_error(paste0("'which' must be page numbers from 1 to ", length(pages)),
                       "usage", sys.call()))
  }
  ask <- if (is.null(ask)) length(which) > 1L && grDevices::dev.interactive() else ask
  for (k in seq_along(which)) {
    # Each page's data when it is drawn; the first before the device is
    # touched, so that a result that cannot be plotted opens none.
    data <- page_data(x, pages[[which[k]]])
    if (k == 1L) {
      if (ask) {
        previous <- grDevices::devAskNewPage(TRUE)
        on.exit(grDevices::devAskNewPage(previous), add = TRUE)
      }
      settings <- graphics::par(no.readonly = TRUE)
      on.exit(graphics::par(settings), add = TRUE)
    }
    if (identical(data$type, "query")) draw_query_page(data) else draw_summary_page(data)
  }
  invisible(x)
}

# The pages of a result in the order `pctdiff analyse --plot` writes them:
# list(type = "query", query = q) for every query, then list(type =
# "summary", profile = name) for every profile with enough levels that
# have a difference.
page_list <- function(x) {
  queries <- x$queries
  pages <- lapply(seq_len(nrow(queries)), function(q) list(type = "query", query = q))
  for (profile in unique(queries$profile)) {
    rows <- queries$profile == profile & !is.na(queries$difference)
    if (sum(rows) >= summary_minimum_levels) {
      pages[[length(pages) + 1L]] <- list(type = "summary", profile = profile)
    }
  }
  pages
}

# All pages' data: what plot() draws, for the tests.
plot_pages <- function(x) {
  lapply(page_list(x), function(page) page_data(x, page))
}

page_data <- function(x, page) {
  if (identical(page$type, "query")) query_page(x, page$query) else summary_page(x, page$profile)
}

# The engine's answer to one of its routines on the result's fitted study.
engine_answer <- function(x, routine, ...) {
  engine_call(routine, list(x$engine, ...), sys.call(-1L))
}

# A number for a reader, five significant digits.
value_text <- function(x) trimws(formatC(signif(x, 5), digits = 5, format = "fg"))

# An interval's limits, an open one as "not closed"; none when the level has
# no interval (`open` is then NA).
interval_text <- function(level, lower, upper, open) {
  limits <- if (is.na(open[1L])) "none" else {
    paste0(if (open[1L]) "(not closed" else paste0("[", value_text(lower)), ", ",
           if (open[2L]) "not closed)" else paste0(value_text(upper), "]"))
  }
  paste0(level, " % interval ", limits)
}

# The p-value of the null difference as the subtitle gives it.
p_value_text <- function(query) {
  if (is.na(query$p_value)) return("")
  relation <- if (!query$p_value_bound) " " else if (query$interval == "calibrated") " \u2264 " else " < "
  paste0("     p-value", relation, value_text(query$p_value), " (difference ",
         value_text(query$null_difference), ")")
}

# The subtitle of a refused query: the curves that do not fall to the level.
refusal_subtitle <- function(status, labels, level) {
  if (status == "not_reached_both") {
    return(paste0("not estimable: the curves of \"", labels[1L], "\" and \"", labels[2L],
                  "\" do not fall to ", value_text(level)))
  }
  paste0("not estimable: the curve of \"", labels[if (status == "not_reached_group1") 1L else 2L],
         "\" does not fall to ", value_text(level))
}

pair_text <- function(x) paste(x$data$groups$label, collapse = " \u2212 ")

# Why a group's curve does not reach the survival level, read from the
# curve the refusal was made on.
refusal_note <- function(group, curve, level) {
  who <- paste0("Refused: the adjusted curve of group ", group, " (", curve$label, ") ")
  target <- paste0("the survival level 1 \u2212 p = ", value_text(level))
  survival <- curve$survival
  if (length(survival) == 0L || is.na(survival[1L]) || is.na(survival[length(survival)])) {
    return(paste0(who, "has no event time that reaches ", target, "."))
  }
  if (survival[1L] < level) {
    return(paste0(who, "falls below ", target, " at its first event time, ",
                  value_text(curve$time[1L]), "."))
  }
  paste0(who, "stays above ", target, " up to its last event time, ",
         value_text(curve$time[length(curve$time)]), ".")
}

query_page <- function(x, q) {
  query <- x$queries[q, ]
  z <- as.double(unlist(query[x$fit$coefficients$name], use.names = FALSE))
  curves <- engine_answer(x, pctdiff_curves, z)
  labels <- x$data$groups$label
  curves$group1$label <- labels[1L]
  curves$group2$label <- labels[2L]
  page <- list(type = "query",
               title = paste0("Profile ", query$profile, ", p = ", value_text(query$p),
                              " (survival level ", value_text(query$survival_level), "): ",
                              pair_text(x)),
               subtitle = "no percentile times", note = "",
               time_label = x$data$time_name, group1 = curves$group1, group2 = curves$group2,
               p = query$p, time1 = query$time_group1, time2 = query$time_group2,
               statistic = NULL)
  refused <- list(not_reached_group1 = 1L, not_reached_group2 = 2L,
                  not_reached_both = 1:2)[[query$status]]
  if (!is.null(refused)) {
    page$subtitle <- refusal_subtitle(query$status, labels, query$survival_level)
    page$note <- if (length(refused) == 1L) {
      refusal_note(refused, curves[[refused]], query$survival_level)
    } else {
      ends <- vapply(curves[c("group1", "group2")], function(curve) {
        n <- length(curve$survival)
        if (n == 0L) return(paste0("\"", curve$label, "\" has no event time"))
        paste0("\"", curve$label, "\" ends at ", value_text(curve$survival[n]),
               " (time ", value_text(curve$time[n]), ")")
      }, "")
      paste0("Refused: neither adjusted curve falls to the survival level 1 \u2212 p = ",
             value_text(query$survival_level), " within its event times: ",
             paste(ends, collapse = ", "), ".")
    }
    return(page)
  }
  open95 <- c(query$lower95_open, query$upper95_open)
  open90 <- c(query$lower90_open, query$upper90_open)
  page$subtitle <- paste0("difference ", value_text(query$difference), "     ",
                          interval_text("95", query$lower95, query$upper95, open95), "     ",
                          interval_text("90", query$lower90, query$upper90, open90),
                          p_value_text(query))
  if (query$status == "bootstrap_failed") {
    page$note <- paste0("No intervals: the bootstrap kept only ", query$replicates_kept,
                        " of its ", query$bootstrap, " replicates.")
    return(page)
  }
  missing <- c("95", "90")[is.na(c(query$lower95_open, query$lower90_open))]
  if (length(missing)) {
    page$note <- paste0("No candidate difference is accepted at ",
                        paste(missing, collapse = " % or "), " %.")
  }
  if (query$status == "many_replicates_left_out") {
    left_out <- paste0("The bootstrap left out ", query$replicates_left_out, " of its ",
                       query$bootstrap, " replicates, more than 25 %.")
    page$note <- if (nzchar(page$note)) paste(page$note, left_out) else left_out
  }
  ceiling <- statistic_axis_cut * query$crit95
  steps <- engine_answer(x, pctdiff_statistic, z, query$p, ceiling)
  # An open limit is drawn where the candidate differences end.
  ends <- c(curves$group1$time[1L] - curves$group2$time[length(curves$group2$time)],
            curves$group1$time[length(curves$group1$time)] - curves$group2$time[1L])
  drawn <- function(lower, upper, open) ifelse(!is.na(open) & open, ends, c(lower, upper))
  page$statistic <- c(steps, list(crit95 = query$crit95, crit90 = query$crit90,
                                  ci95 = drawn(query$lower95, query$upper95, open95),
                                  ci90 = drawn(query$lower90, query$upper90, open90),
                                  difference = query$difference,
                                  cut = if (is.finite(ceiling)) ceiling else NA_real_))
  page
}

summary_page <- function(x, profile) {
  queries <- x$queries[x$queries$profile == profile, ]
  drawn <- !is.na(queries$difference)
  points <- queries[drawn, c("p", "difference", "lower95", "upper95", "lower90", "upper90")]
  points <- points[order(points$p), ]
  left_out <- sort(queries$p[!drawn])
  list(type = "summary",
       title = paste0("Profile ", profile, ": difference of the percentile times, ", pair_text(x)),
       subtitle = "at each level p, with its 95 % and 90 % intervals",
       note = if (length(left_out)) {
         paste0("Not drawn (not estimable: a curve does not fall to 1 \u2212 p): p = ",
                paste(vapply(left_out, value_text, ""), collapse = ", "))
       } else "",
       time_label = x$data$time_name,
       group1 = x$data$groups$label[1L], group2 = x$data$groups$label[2L],
       points = as.list(points))
}

# The page's words for the current device: the PDF and PostScript devices
# have no minus sign, chi or superscript two in their default encoding.
device_text <- function(text) {
  if (!names(grDevices::dev.cur()) %in% c("pdf", "postscript")) return(text)
  text <- gsub("\u2212", "-", text)
  gsub("\u03c7\u00b2", "chi-squared", text)
}

page_heading <- function(page) {
  graphics::mtext(device_text(page$title), side = 3, line = 3.2, font = 2, cex = 1.1)
  graphics::mtext(device_text(page$subtitle), side = 3, line = 2.1, cex = 0.85)
  if (nzchar(page$note)) {
    graphics::mtext(device_text(page$note), side = 3, line = 1.1, cex = 0.8,
                    col = plot_colours[["note"]])
  }
}

# A legend in one row above the panel, or in `rows` rows.
panel_legend <- function(entries, colours, lty, fill = NULL, rows = 1L) {
  graphics::legend("bottom", inset = c(0, 1), legend = device_text(entries), col = colours,
                   lty = lty, lwd = 2, fill = fill, border = NA,
                   ncol = ceiling(length(entries) / rows), bty = "n", cex = 0.75, xpd = TRUE,
                   x.intersp = 0.5, text.width = NA)
}

# A step curve: 1 before its first time, survival[i] from time[i] on.
curve_steps <- function(curve) {
  list(x = c(min(0, curve$time[1L]), curve$time), y = c(1, curve$survival))
}

# The time from which the curve keeps its last value.
flat_from <- function(curve) {
  n <- length(curve$survival)
  first <- n
  while (first > 1L && curve$survival[first - 1L] == curve$survival[n]) first <- first - 1L
  curve$time[first]
}

draw_query_page <- function(page) {
  statistic <- page$statistic
  if (is.null(statistic)) graphics::layout(1) else graphics::layout(matrix(1:2), heights = c(3, 2))
  graphics::par(mar = c(4, 4.5, 5.2, 1), mgp = c(2.5, 0.7, 0))
  curves <- list(page$group1, page$group2)
  shown <- Filter(function(curve) length(curve$time) > 0L, curves)
  lo <- min(0, vapply(shown, function(curve) curve$time[1L], 0))
  hi <- max(0, vapply(shown, flat_from, 0), page$time1, page$time2, na.rm = TRUE)
  end <- max(0, vapply(shown, function(curve) curve$time[length(curve$time)], 0))
  time_label <- page$time_label
  if (hi < end) {
    time_label <- paste0(time_label, "   (from ", value_text(hi),
                         " on, both curves keep their last values up to ", value_text(end), ")")
    hi <- hi + margin_shown * (hi - lo)
  }
  if (hi <= lo) hi <- lo + 1
  graphics::plot.new()
  graphics::plot.window(xlim = c(lo, hi), ylim = c(0, 1), xaxs = "i", yaxs = "i")
  graphics::axis(1)
  graphics::axis(2, las = 1)
  graphics::box()
  graphics::title(xlab = device_text(time_label), ylab = "adjusted survival probability")
  page_heading(page)
  level <- 1 - page$p
  graphics::abline(h = level, lty = 2, col = plot_colours[["reference"]])
  times <- c(page$time1, page$time2)
  colours <- plot_colours[c("group1", "group2")]
  for (g in 1:2) {
    if (length(curves[[g]]$time)) {
      steps <- curve_steps(curves[[g]])
      graphics::lines(steps$x, steps$y, type = "s", col = colours[g], lwd = 2)
    }
    if (!is.na(times[g])) {
      graphics::segments(times[g], 0, times[g], level, col = colours[g], lty = 2, lwd = 1.5)
      graphics::points(times[g], level, pch = 19, col = colours[g])
      graphics::text(times[g], 0.04 + 0.06 * (g - 1), value_text(times[g]), pos = 4,
                     col = colours[g], font = 2, cex = 0.8)
    }
  }
  legends <- vapply(1:2, function(g) {
    label <- curves[[g]]$label
    if (is.na(times[g])) label else paste0(label, ": time at 1 \u2212 p is ", value_text(times[g]))
  }, "")
  panel_legend(c(legends, paste0("survival level 1 \u2212 p = ", value_text(level))),
               c(colours, plot_colours[["reference"]]), c(1, 1, 2))
  if (!is.null(statistic)) draw_statistic(page, statistic)
}

# The statistic's step function as a line: value[i] from start[i] to the
# next start (the last piece to `end`), broken where it is infinite.
statistic_line <- function(statistic) {
  if (length(statistic$start) == 0L) return(list(x = statistic$end, y = statistic$at_end))
  x <- c(statistic$start, statistic$end)
  y <- c(statistic$value, statistic$at_end)
  list(x = x, y = ifelse(is.finite(y), y, NA_real_))
}

draw_statistic <- function(page, statistic) {
  graphics::par(mar = c(4, 4.5, 2.6, 1))
  line <- statistic_line(statistic)
  finite <- line$y[!is.na(line$y)]
  cut <- statistic$cut
  if (is.na(cut)) cut <- if (length(finite)) 1.05 * max(finite, 1) else 1
  shown <- range(line$x[!is.na(line$y)], statistic$ci95, statistic$ci90, statistic$difference,
                 na.rm = TRUE)
  width <- if (shown[2L] > shown[1L]) shown[2L] - shown[1L] else max(1, abs(shown[1L]))
  xlim <- shown + c(-1, 1) * margin_shown * width
  graphics::plot.new()
  graphics::plot.window(xlim = xlim, ylim = c(0, cut), xaxs = "i", yaxs = "i")
  for (band in c("95", "90")) {
    limits <- statistic[[paste0("ci", band)]]
    if (!anyNA(limits)) {
      graphics::rect(limits[1L], 0, limits[2L], cut, border = NA,
                     col = plot_colours[[paste0("band", band)]])
    }
  }
  graphics::abline(h = c(statistic$crit95, statistic$crit90), lty = 2,
                   col = plot_colours[["reference"]])
  for (level in c("95", "90")) {
    critical <- statistic[[paste0("crit", level)]]
    graphics::text(xlim[2L], critical, paste0(level, " %: ", value_text(critical)),
                   adj = c(1.05, if (level == "95") -0.4 else 1.4), cex = 0.75,
                   col = plot_colours[["reference"]])
  }
  graphics::lines(line$x, pmin(line$y, 2 * cut), type = "s", lwd = 1.5)
  if (length(line$x) == 1L) graphics::points(line$x, line$y, pch = 19, cex = 0.6)
  graphics::abline(v = statistic$difference, col = plot_colours[["difference"]], lwd = 1.5)
  graphics::text(statistic$difference, 0.9 * cut, value_text(statistic$difference), pos = 4,
                 col = plot_colours[["difference"]], font = 2, cex = 0.8)
  graphics::axis(1)
  graphics::axis(2, las = 1)
  graphics::box()
  graphics::title(xlab = device_text(difference_label(page$group1$label, page$group2$label,
                                                      page$time_label)),
                  ylab = paste0("smallest statistic W (axis cut at ", value_text(cut), ")"))
  panel_legend(c("smallest statistic W at a candidate difference", "accepted at 95 %",
                 "accepted at 90 %", "critical values", "point difference"),
               c("black", NA, NA, plot_colours[["reference"]], plot_colours[["difference"]]),
               c(1, NA, NA, 2, 1),
               fill = c(NA, plot_colours[["band95"]], plot_colours[["band90"]], NA, NA), rows = 2L)
}

difference_label <- function(group1, group2, time_label) {
  text <- paste0("difference ", group1, " \u2212 ", group2)
  if (nzchar(time_label)) paste0(text, " (", time_label, ")") else text
}

# Runs of consecutive positions where `defined` holds.
defined_runs <- function(defined) {
  runs <- rle(defined)
  ends <- cumsum(runs$lengths)
  starts <- ends - runs$lengths + 1L
  Map(seq, starts[runs$values], ends[runs$values])
}

draw_summary_page <- function(page) {
  graphics::layout(1)
  graphics::par(mar = c(4, 4.5, 5.2, 1), mgp = c(2.5, 0.7, 0))
  points <- page$points
  limits <- c(0, points$difference, points$lower95, points$upper95, points$lower90,
              points$upper90)
  graphics::plot.new()
  graphics::plot.window(xlim = c(0, 1), ylim = range(limits, na.rm = TRUE), xaxs = "i")
  for (band in c("95", "90")) {
    lower <- points[[paste0("lower", band)]]
    upper <- points[[paste0("upper", band)]]
    for (run in defined_runs(!is.na(lower) & !is.na(upper))) {
      graphics::polygon(c(points$p[run], rev(points$p[run])), c(lower[run], rev(upper[run])),
                        col = plot_colours[[paste0("band", band)]], border = NA)
    }
  }
  graphics::abline(h = 0, col = plot_colours[["reference"]], lwd = 1.5)
  graphics::lines(points$p, points$difference, type = "o", pch = 19, lwd = 2,
                  col = plot_colours[["difference"]])
  graphics::axis(1)
  graphics::axis(2, las = 1)
  graphics::box()
  graphics::title(
    xlab = device_text("p: percentile level (each group's adjusted survival falls to 1 \u2212 p)"),
    ylab = device_text(difference_label(page$group1, page$group2, page$time_label)))
  page_heading(page)
  panel_legend(c("difference of the percentile times", "95 % interval", "90 % interval",
                 "no difference"),
               c(plot_colours[["difference"]], NA, NA, plot_colours[["reference"]]),
               c(1, NA, NA, 1),
               fill = c(NA, plot_colours[["band95"]], plot_colours[["band90"]], NA))
}
