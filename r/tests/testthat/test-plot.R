# The plot pages: their data agree with the queries and with the engine's
# limits, and plot() draws each page once on the current device.

plotted_study <- function() {
  pctdiff(Surv(time, status) ~ karno + age + celltype, veteran_study(), "trt",
          p = c(0.25, 0.5, 0.75, 0.99), at = list(mean = NULL, "karno=80" = list(karno = 80)))
}

# The smallest statistic at `delta` as the page's step function gives it.
statistic_at <- function(statistic, delta) {
  if (delta == statistic$end) return(statistic$at_end)
  if (length(statistic$start) == 0L || delta < statistic$start[1] || delta > statistic$end) {
    return(Inf)
  }
  i <- findInterval(delta, statistic$start)
  if (statistic$start[i] == delta) statistic$at_start[i] else statistic$value[i]
}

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
    expect_identical(c(page$time1, page$time2), c(query$time_group1, query$time_group2))
    expect_identical(c(page$group1$label, page$group2$label), res$data$groups$label)
    for (curve in list(page$group1, page$group2)) {
      expect_false(is.unsorted(curve$time, strictly = TRUE), label = label)
      expect_false(is.unsorted(rev(curve$survival)), label = label)
    }
    if (query$status == "ok") {
      statistic <- page$statistic
      expect_identical(statistic$ci95, c(query$lower95, query$upper95), label = label)
      expect_identical(statistic$difference, query$difference, label = label)
      # The limits are where the statistic crosses the critical value: the
      # difference inside is accepted, points just outside the 95 % limits
      # are not.
      if (query$difference_in95) {
        expect_lte(statistic_at(statistic, query$difference), query$crit95)
      }
      outside <- c(query$lower95, query$upper95) + c(-1, 1) * 1e-9 * max(1, abs(query$upper95))
      for (delta in outside) expect_gt(statistic_at(statistic, delta), query$crit95)
    } else {
      expect_null(page$statistic)
      expect_match(page$note, "^Refused: the adjusted curve of group [12]", label = label)
    }
  }
  summary <- pages[[nrow(queries) + 1]]
  answered <- queries[queries$profile == "mean" & !is.na(queries$difference), ]
  expect_identical(summary$points$p, answered$p)
  expect_identical(summary$points$lower95, answered$lower95)
})

test_that("a calibrated query's page has its own critical values, a failed one none", {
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
  expect_null(pages[[2]]$statistic)
  expect_identical(pages[[2]]$note, paste0("No intervals: the bootstrap kept only ",
                                           queries$replicates_kept[2], " of its 40 replicates."))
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
