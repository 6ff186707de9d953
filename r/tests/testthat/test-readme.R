# The R examples of the project's README.md, run as they stand and compared
# with the output the README prints under them, line for line. The README is
# read when the test runs (scripts/test.sh names it in PCTDIFF_README), so
# that an edited example is checked as it now reads; the test is skipped when
# PCTDIFF_README is not set.

readme_lines <- function() {
  path <- Sys.getenv("PCTDIFF_README")
  if (!nzchar(path)) skip("PCTDIFF_README does not name the project's README.md")
  if (!file.exists(path)) stop("PCTDIFF_README names ", path, ", which does not exist")
  readLines(path, encoding = "UTF-8")
}

# Each fenced ```r block with the indented block that follows it (before the
# next fence): the code, the printed lines without their four blanks, and
# the README line of the code. Blanks at the ends of lines are not compared
# (R's deparse leaves one after a comma where it breaks a call; the README
# keeps none).
readme_r_examples <- function(lines) {
  examples <- list()
  fences <- which(lines == "```r")
  for (start in fences) {
    end <- start + which(lines[(start + 1):length(lines)] == "```")[1]
    code <- lines[(start + 1):(end - 1)]
    i <- end + 1
    while (i <= length(lines) && !startsWith(lines[i], "    ") && !startsWith(lines[i], "```")) {
      i <- i + 1
    }
    printed <- character()
    if (i <= length(lines) && startsWith(lines[i], "    ")) {
      j <- i
      while (j <= length(lines) && (startsWith(lines[j], "    ") || !nzchar(trimws(lines[j])))) {
        j <- j + 1
      }
      printed <- sub("^    ", "", lines[i:(j - 1)])
      while (length(printed) > 0 && !nzchar(trimws(printed[length(printed)]))) {
        printed <- printed[-length(printed)]
      }
    }
    examples[[length(examples) + 1]] <- list(line = start, code = code, printed = printed)
  }
  examples
}

test_that("every R example of the README prints what the README shows", {
  examples <- readme_r_examples(readme_lines())
  expect_gte(length(examples), 3)
  # One environment for all of them: later examples use the results of
  # earlier ones, as a reader who runs them in turn has them.
  env <- new.env(parent = globalenv())
  for (example in examples) {
    output <- utils::capture.output(
      source(exprs = parse(text = example$code), local = env, echo = FALSE, print.eval = TRUE))
    expect_identical(sub(" +$", "", output), sub(" +$", "", example$printed),
                     label = paste0("the output of the example at README.md:", example$line))
  }
})
