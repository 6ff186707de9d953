# The plot pages: their data agree with the queries, and plot() draws each
# page once on the current device.

plotted_study <- function() {
  pctdiff(Surv(time, status) ~ karno + age, veteran_study(), "trt", p = c(0.25, 0.5, 0.75, 0.99),
          at = list(mean = NULL, "karno=80" = list(karno = 80)))
}

# An interval of a page as the queries hold it: NA when the level accepts no
# difference.
limits <- function(interval) if (is.null(interval)) c(NA_real_, NA_real_) else interval

test_that("a query page holds its query's times and intervals, a summary its profile's", {
  res <- plotted_study()
  queries <- as.data.frame(res)
  pages <- res$pages
  types <- vapply(pages, `[[`, "", "type")
  expect_identical(types, c(rep("query", nrow(queries)), "summary", "summary"))
  for (q in seq_len(nrow(queries))) {
    page <- pages[[q]]
    query <- queries[q, ]
    expect_identical(c(page$time1, page$time2), c(query$time_group1, query$time_group2))
    expect_identical(page$group1$label, res$data$groups$label[1])
    if (query$status == "ok") {
      expect_identical(limits(page$statistic$ci95), c(query$lower95, query$upper95))
      expect_identical(limits(page$statistic$ci90), c(query$lower90, query$upper90))
      expect_identical(page$statistic$difference, query$difference)
    } else {
      expect_null(page$statistic)
      expect_true(nzchar(page$note))
    }
  }
  summary <- pages[[nrow(queries) + 1]]
  answered <- queries[queries$profile == "mean" & !is.na(queries$difference), ]
  expect_identical(summary$points$p, answered$p)
  expect_identical(summary$points$lower95, answered$lower95)
})

test_that("plot draws every page, or the pages asked for, on the current device", {
  res <- plotted_study()
  for (which in list(seq_along(res$pages), c(2, 9))) {
    folder <- tempfile()
    dir.create(folder)
    grDevices::png(file.path(folder, "page-%02d.png"), width = 600, height = 500)
    plot(res, which = which)
    grDevices::dev.off()
    expect_length(list.files(folder), length(which))
  }
})
