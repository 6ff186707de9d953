# The plot pages: the same pages as `pctdiff analyse --plot`, from the same
# page data; their data agree with the queries, and plot() draws each page
# once on the current device or writes them to a file.

plotted_study <- function() {
  pctdiff(Surv(time, status) ~ karno + age + celltype, veteran_study(), "trt",
          p = c(0.25, 0.5, 0.75, 0.99), at = list(mean = NULL, "karno=80" = list(karno = 80)))
}

# The smallest statistic on the open piece that holds `delta`.
statistic_at <- function(statistic, delta) {
  if (length(statistic$start) == 0L || delta < statistic$start[1] || delta > statistic$end) {
    return(Inf)
  }
  statistic$value[findInterval(delta, statistic$start)]
}

quoted <- function(labels) paste0("\"", labels, "\"")

test_that("a query page holds its query's numbers, a summary its profile's", {
  res <- plotted_study()
  queries <- as.data.frame(res)
  pages <- pctdiff:::plot_pages(res)
  types <- vapply(pages, `[[`, "", "type")
  expect_identical(types, c(rep("query", nrow(queries)), "summary", "summary"))
  expect_true(any(queries$status != "ok"))
  for (q in seq_len(nrow(queries))) {
    page <- pages[[q]]
    query <- queries[q, ]
    label <- paste("query", q)
    expect_identical(c(page$group1$percentile, page$group2$percentile),
                     c(query$time_group1, query$time_group2))
    # The titles quote the labels, as the command line's pages do.
    expect_identical(c(page$group1$label, page$group2$label), quoted(res$data$groups$label))
    expect_match(page$title, paste0(quoted(res$data$groups$label), collapse = " \u2212 "),
                 fixed = TRUE)
    for (curve in list(page$group1, page$group2)) {
      expect_false(is.unsorted(curve$time, strictly = TRUE), label = label)
      expect_false(is.unsorted(rev(curve$survival)), label = label)
    }
    if (query$status == "ok") {
      statistic <- page$statistic
      expect_identical(statistic$ci95, c(query$lower95, query$upper95), label = label)
      expect_identical(statistic$difference, query$difference, label = label)
      # The limits are where the statistic crosses the critical value:
      # points just outside the 95 % limits are not accepted.
      outside <- c(query$lower95, query$upper95) + c(-1, 1) * 1e-9 * max(1, abs(query$upper95))
      for (delta in outside) expect_gt(statistic_at(statistic, delta), query$crit95)
    } else {
      expect_null(page$statistic)
      expect_match(page$note, "^Refused: the adjusted curve of group [12]", label = label)
    }
  }
  summary <- pages[[nrow(queries) + 1]]
  answered <- queries[queries$profile == "mean" & !is.na(queries$difference), ]
  expect_identical(summary$points$p[!is.na(summary$points$difference)], answered$p)
  expect_identical(summary$points$lower95[!is.na(summary$points$difference)], answered$lower95)
})

test_that("display names, the time label and the panels are plot()'s to choose", {
  res <- plotted_study()
  pages <- pctdiff:::plot_pages(res, which = c(1, 9), group_names = c("2" = "Test drug"),
                                time_label = "days", panels = "curves")
  expect_length(pages, 2L)
  expect_identical(c(pages[[1]]$group1$label, pages[[1]]$group2$label),
                   c("\"1\"", "Test drug"))
  expect_match(pages[[1]]$title, "\"1\" \u2212 Test drug", fixed = TRUE)
  expect_identical(pages[[1]]$time_label, "days")
  expect_null(pages[[1]]$statistic)
  expect_identical(pages[[2]]$type, "summary")
  expect_identical(pages[[2]]$group2, "Test drug")
  expect_error(pctdiff:::plot_pages(res, group_names = c("3" = "Other")),
               "'group_names': \"3\" is not a group of the study", class = "pctdiff_error")
  expect_error(plot(res, ylim = c(1, 0)), "'ylim': \"1,0\": the lower end must be below",
               class = "pctdiff_error")
  expect_error(plot(res, size = c(1, 3), file = tempfile(fileext = ".pdf")),
               "'size': \"1x3\": each side is from 2 to 50 inches", class = "pctdiff_error")
})

test_that("a calibrated query's page has its own critical values, a failed one the test's", {
  res <- suppressWarnings(pctdiff(Surv(time, status) ~ karno + celltype + prior, coded_study(),
                                  "trt", p = c(0.5, 0.966),
                                  at = list(s = list(celltype = "squamous")),
                                  interval = "calibrated", bootstrap = 40, seed = 977,
                                  threads = 2))
  queries <- as.data.frame(res)
  expect_identical(queries$status, c("ok", "bootstrap_failed"))
  pages <- pctdiff:::plot_pages(res)
  expect_identical(c(pages[[1]]$statistic$crit95, pages[[1]]$statistic$crit90),
                   c(queries$crit95[1], queries$crit90[1]))
  expect_equal(pages[[2]]$statistic$crit95, stats::qchisq(0.95, 1), tolerance = 1e-6)
})

test_that("plot draws every page, or the pages asked for, on the current device", {
  res <- plotted_study()
  for (which in list(NULL, c(2, 9))) {
    folder <- tempfile()
    dir.create(folder)
    grDevices::png(file.path(folder, "page-%02d.png"), width = 600, height = 500)
    plot(res, which = which)
    grDevices::dev.off()
    expect_length(list.files(folder), if (is.null(which)) 10L else length(which))
  }
  expect_error(plot(res, which = 11), "'which' must be page numbers from 1 to 10",
               class = "pctdiff_error")
})

test_that("plot(res, file =) writes the file that analyse --plot writes", {
  res <- plotted_study()
  file <- tempfile(fileext = ".pdf")
  expect_identical(plot(res, file = file, size = c(3.5, 3), panels = "curves"), file)
  pdf <- readBin(file, "raw", file.info(file)$size)
  text <- rawToChar(pdf[pdf != as.raw(0)])
  expect_true(grepl("/MediaBox [ 0 0 252 216 ]", text, fixed = TRUE, useBytes = TRUE))
  expect_length(gregexpr("/Type /Page[^s]", text, useBytes = TRUE)[[1]], 10L)
  unlink(file)
})

test_that("a result read back from a file keeps its numbers and refuses to plot", {
  res <- pctdiff(Surv(time, status) ~ karno, veteran_study(), "trt")
  file <- tempfile(fileext = ".rds")
  saveRDS(res, file)
  back <- readRDS(file)
  expect_identical(as.data.frame(back), as.data.frame(res))
  devices <- grDevices::dev.list()
  expect_error(plot(back), "run pctdiff\\(\\) again to plot it", class = "pctdiff_error")
  expect_identical(grDevices::dev.list(), devices)
})
