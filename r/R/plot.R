# The pages of `pctdiff analyse --plot` for a result: the same pages, made
# from the same page data and drawn by the same drawing, compiled into the
# package (src/bridge.cpp hands them over). With `file` they are written
# as `--plot FILE` writes them (PDF, PNG or SVG by the extension); without
# it each page is drawn at the current device's size in pixels and shown
# on the device as an image, so that the screen shows what the file holds.

plot.pctdiff <- function(x, which = NULL, ask = NULL, file = NULL, size = NULL, dpi = NULL,
                         group_names = NULL, time_label = NULL,
                         censor_marks = c("ticks", "none"), ylim = NULL,
                         panels = c("all", "curves"), bands = c("pointwise", "none"), ...) {
  call <- sys.call()
  look <- list(bands = match.arg(bands), size = size, dpi = dpi, group_names = group_names,
               time_label = time_label, censor_marks = match.arg(censor_marks), ylim = ylim,
               panels = match.arg(panels), which = which)
  if (!is.null(time_label) && !is_single(time_label, is.character)) {
    stop(pctdiff_error("'time_label' must be one string", "usage", call))
  }
  if (!is.null(file)) {
    if (!is_single(file, is.character)) stop(pctdiff_error("'file' must be one path", "usage", call))
    files <- engine_call(pctdiff_plot, list(x$engine, c(look, mode = "file", file = file)), call)
    return(invisible(files))
  }
  # The look is checked before the device is touched, so that a result
  # that cannot be plotted opens none.
  engine_call(pctdiff_plot, list(x$engine, c(look, mode = "check")), call)
  pixels <- grDevices::dev.size("px")
  images <- engine_call(pctdiff_plot,
                        list(x$engine, c(look, mode = "images",
                                         device_in = list(grDevices::dev.size("in")),
                                         width_px = max(1L, as.integer(round(pixels[1L]))),
                                         height_px = max(1L, as.integer(round(pixels[2L]))))),
                        call)
  ask <- if (is.null(ask)) length(images) > 1L && grDevices::dev.interactive() else ask
  if (ask) {
    previous <- grDevices::devAskNewPage(TRUE)
    on.exit(grDevices::devAskNewPage(previous), add = TRUE)
  }
  settings <- graphics::par(no.readonly = TRUE)
  on.exit(graphics::par(settings), add = TRUE)
  for (image in images) {
    graphics::par(mar = c(0, 0, 0, 0))
    graphics::plot.new()
    graphics::plot.window(c(0, 1), c(0, 1), xaxs = "i", yaxs = "i")
    graphics::rasterImage(image, 0, 0, 1, 1, interpolate = FALSE)
  }
  invisible(x)
}

# Each page's data, what the drawing is handed (lists of type "query",
# "summary" or "rmst"), for the tests; `...` as plot() takes it.
plot_pages <- function(x, which = NULL, group_names = NULL, time_label = NULL,
                       censor_marks = "ticks", ylim = NULL, panels = "all", bands = "pointwise",
                       size = NULL) {
  look <- list(bands = bands, size = size, dpi = NULL, group_names = group_names,
               time_label = time_label, censor_marks = censor_marks, ylim = ylim,
               panels = panels, which = which, mode = "data")
  engine_call(pctdiff_plot, list(x$engine, look), sys.call())
}
