# The pages of `pctdiff analyse --plot` drawn with base graphics on the
# current device, from the page data the engine handed over with the result:
# the curves, statistics, limits and words are drawn as they are. Layout,
# colours and axis ranges follow the engine's own drawing (src/plot).

plot_colours <- c(group1 = "#1f66b3", group2 = "#d96600", reference = "#737373",
                  band95 = "#8cc78c59", band90 = "#40944073", difference = "#c71414",
                  note = "#a61a1a")

# The statistic's axis ends at this multiple of the 95 % critical value.
statistic_axis_cut <- 3
# Beyond the time from which both curves stay flat, this fraction of the
# shown range is drawn.
flat_tail_shown <- 0.05

plot.pctdiff <- function(x, which = seq_along(x$pages),
                         ask = length(which) > 1L && dev.interactive(), ...) {
  pages <- x$pages[which]
  if (ask) {
    previous <- grDevices::devAskNewPage(TRUE)
    on.exit(grDevices::devAskNewPage(previous), add = TRUE)
  }
  settings <- graphics::par(no.readonly = TRUE)
  on.exit(graphics::par(settings), add = TRUE)
  for (page in pages) {
    if (identical(page$type, "query")) draw_query_page(page) else draw_summary_page(page)
  }
  invisible(x)
}

# The page's words for the current device: the PDF and PostScript devices
# have no minus sign, chi or superscript two in their default encoding.
device_text <- function(text) {
  if (!names(grDevices::dev.cur()) %in% c("pdf", "postscript")) return(text)
  text <- gsub("\u2212", "-", text)
  gsub("\u03c7\u00b2", "chi-squared", text)
}

# A number for a reader, five significant digits.
value_text <- function(x) trimws(formatC(signif(x, 5), digits = 5, format = "fg"))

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
    hi <- hi + flat_tail_shown * (hi - lo)
  }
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
    steps <- curve_steps(curves[[g]])
    graphics::lines(steps$x, steps$y, type = "s", col = colours[g], lwd = 2)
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

draw_statistic <- function(page, statistic) {
  graphics::par(mar = c(4, 4.5, 2.6, 1))
  cut <- statistic_axis_cut * statistic$crit95
  value <- statistic$value
  value[!is.finite(value)] <- NA
  graphics::plot.new()
  graphics::plot.window(xlim = c(statistic$grid_low, statistic$grid_high), ylim = c(0, cut),
                        xaxs = "i", yaxs = "i")
  for (band in c("95", "90")) {
    limits <- statistic[[paste0("ci", band)]]
    if (!is.null(limits)) {
      graphics::rect(limits[1L], 0, limits[2L], cut, border = NA,
                     col = plot_colours[[paste0("band", band)]])
    }
  }
  graphics::abline(h = c(statistic$crit95, statistic$crit90), lty = 2,
                   col = plot_colours[["reference"]])
  for (level in c("95", "90")) {
    critical <- statistic[[paste0("crit", level)]]
    graphics::text(statistic$grid_high, critical, paste0(level, " %: ", value_text(critical)),
                   adj = c(1.05, if (level == "95") -0.4 else 1.4), cex = 0.75,
                   col = plot_colours[["reference"]])
  }
  graphics::lines(statistic$delta, pmin(value, 2 * cut), lwd = 1.5)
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
                 "accepted at 90 %", "\u03c7\u00b2(1) critical values", "point difference"),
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
