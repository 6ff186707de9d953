/*
 * Holds the wording of the command's options as one static table and derives other forms from it.
 * The lookup by name and the roff page both read that table, so an edit to an entry reaches both
 * without further changes. For the page, each entry's name, value and help pass through one
 * escaping helper before being joined into macro lines. Nothing here parses arguments: the texts
 * are data. The shared table is built once and never modified, so no order of calls is needed.
 */
#include "batch/analyse_options.h"

#include <algorithm>
#include <cassert>

namespace pctdiff::batch {

// Returns a reference to a table that lives until the program ends, so callers may keep it and the
// views inside it. Each view points into a string literal and owns nothing; an entry built from a
// temporary string would be left dangling. Defaults and limits quoted in the help, such as 20 to
// 1000000 replicates, are plain prose not computed from any constant, so the text has to be edited
// by hand when such a number changes.
const std::vector<OptionText>& analyseOptionTexts() {
  // Built on the first call, which the language makes safe when several threads arrive together,
  // and which also lets initialisers of other statics use the table. The fields are positional:
  // name, value, help; a flag needs the empty second string, or its help would be taken for its
  // value. Adjacent literals join with nothing between them, so each piece of a sentence carries
  // its own trailing space.
  static const std::vector<OptionText> options = {
      {"DATA",
       "",
       "The study: a delimited text file, one row per subject, with a header line unless "
       "--no-header; - reads standard input (plain or gzip), and a path ending in .gz is read "
       "through zlib."},
      {"--time", "COL", "The column of the survival or censoring times."},
      {"--status",
       "COL",
       "The column of the status codes: the event code (--event-value) and the censored code."},
      {"--group",
       "COL",
       "The column of the group labels: two labels, or more when --groups chooses two."},
      {"--covariates",
       "COL[,COL...]",
       "The covariates, comma-separated, in this order. A column of text is a factor: one 0/1 "
       "column COL=LEVEL for each level but the reference, the first level in byte order "
       "unless --reference chooses another. "
       "none: no covariates, an unadjusted comparison; each group's curve is its own, "
       "exp(-H(t)) with H its Nelson-Aalen cumulative hazard, or with --curve product its "
       "Kaplan-Meier curve."},
      {"--factors",
       "COL[,COL...]",
       "Covariates read as factors although their values are numbers (codes); their levels "
       "are sorted by value."},
      {"--reference",
       "COL=LEVEL",
       "The reference level of the factor COL, repeatable: the level without an indicator "
       "column, whose rows the coefficients of the others are compared with (default: the "
       "first level, in byte order, or by value for --factors)."},
      {"--event-value",
       "V",
       "The status code of an event. Without it the codes are read as R's Surv reads them: "
       "0/1 or 1/2 (censored/event), or TRUE/FALSE (TRUE = event); other codes are an error."},
      {"--censored-values",
       "V[,V...]",
       "The status codes that mean censored; any other code is an error (default: the one "
       "code other than the event code, which is 1 when --event-value is not given)."},
      {"--groups",
       "LABEL1,LABEL2",
       "The labels of group 1 and group 2; the difference is group 1 - group 2, and the rows "
       "of other labels are left out and counted (default: the only two labels, in order of "
       "first appearance)."},
      {"--no-header", "", "The file has no header line; each COL is then a 1-based column number."},
      {"--delimiter",
       "D",
       "The field delimiter: comma, semicolon, tab or space (runs of blanks); default: "
       "detected from the first line."},
      {"--decimal-comma",
       "",
       "The file's numbers have a decimal comma (13,1 for 13.1); the delimiter is then not a "
       "comma. Numbers on the command line keep the point. Without it a number with a decimal "
       "comma is an error."},
      {"--ties",
       "TIES",
       "How tied event times enter the fit and the curves: breslow, Breslow's approximation "
       "(the default), or efron, Efron's (R's coxph default), with survfit's tie-corrected "
       "baseline hazard and variance. Efron's is not taken by --as-dialogue or, for now, by the "
       "marginal profiles."},
      {"--weights",
       "COL",
       "The column of case weights, numbers >= 0 (inverse probability weights, survey or "
       "matching weights): the fit, the baseline hazard, the curves and the covariate means "
       "are weighted, and every standard error uses the robust (sandwich) variance of the "
       "coefficients, as R's coxph(weights = w). A row of weight 0 is left out and counted; a "
       "negative, missing, infinite or text weight is an error. Not with --as-dialogue or, for "
       "now, the marginal profiles."},
      {"--cluster",
       "COL",
       "The column of cluster identifiers (patients with several rows, centres, families): "
       "every standard error uses the clustered robust variance of the coefficients, as "
       "coxph(..., cluster = id), and the calibrated intervals' bootstrap resamples clusters "
       "within the groups. A missing identifier is an error. Not with --as-dialogue or, for now, "
       "the marginal profiles."},
      {"--p",
       "P[,P...]",
       "The levels 0 < p < 1, comma-separated; FROM:TO:STEP for a range, such as "
       "0.1:0.9:0.05 (default 0.5)."},
      {"--at",
       "PROFILE",
       "A covariate profile, repeatable: mean (the default) or NAME=VALUE,..., a number for a "
       "numeric covariate and a level for a factor; covariates not named are at their means. "
       "marginal: each group's curve averaged over the covariates of every row of the study "
       "(of the --target rows when given), the marginal (standardized) curve; "
       "marginal:LABEL: averaged over the rows of group LABEL."},
      {"--target",
       "FILE",
       "The rows that --at marginal averages over instead of the study's: a file read as DATA "
       "is (--no-header, --delimiter, --decimal-comma), with a column for each covariate; a "
       "factor's values are levels of the study's factor, and rows with a missing value are "
       "left out and counted."},
      {"--survival-at",
       "T[,T...]",
       "Each group's survival at these times under each profile, with its standard error and "
       "95% interval (log scale), and the difference with its standard error, 95% Wald "
       "interval and p-value; each time from 0 to the last follow-up time of either group."},
      {"--rmst",
       "TAU[,TAU...]",
       "Each group's restricted mean survival time to these horizons under each profile (the "
       "area under its curve from 0 to TAU) with its standard error, and the difference with "
       "its standard error, 95% and 90% Wald intervals and p-value; each TAU from 0 to the "
       "last follow-up time of either group."},
      {"--null",
       "D",
       "The difference of the percentile times (group 1 minus group 2) that each percentile "
       "query's p-value tests, by the same test as its intervals (default 0)."},
      {"--curve",
       "FORM",
       "The form of the adjusted survival curve under z, with the Breslow baseline H0 at the "
       "covariate means xbar: exp, exp(-H0(t) exp(b'(z - xbar))) (the default), or product, the "
       "product of (1 - h0)^exp(b'(z - xbar)) over the event times."},
      {"--interval",
       "METHOD",
       "How the intervals' critical values are found: test, the chi-squared(1) points (the "
       "default), or calibrated, by a bootstrap within the groups (--bootstrap, --seed, "
       "--threads)."},
      {"--bootstrap",
       "B",
       "The replicates of the calibrated intervals' bootstrap, 20 to 1000000 (default 1000)."},
      {"--seed",
       "S",
       "The seed of the bootstrap's random streams, 0 to 2^64 - 1 (default 20261222); the "
       "results are the same for any number of threads."},
      {"--threads", "N", "The threads of the bootstrap, 1 to 1024 (default: one per processor)."},
      {"--quiet",
       "",
       "No progress on standard error; without it a run longer than 2 s says what it is doing "
       "(reading, fitting, bootstrap k of B)."},
      {"--simultaneous",
       "",
       "With --interval calibrated and two or more levels: also a band over each profile's "
       "levels that holds for all of them at once, its common critical values the bootstrap's "
       "quantiles of each replicate's largest statistic over the levels."},
      {"--as-dialogue",
       "",
       "Answer with the dialogue's engine instead: single precision, curves at covariates 0, "
       "group 2's event times paired with group 1's steps on a grid of 0.1 time units; at most "
       "2000 rows and 12 covariates."},
      {"--format", "FORMAT", "The output format: text, csv or json (default text)."},
      {"--output",
       "FILE",
       "Write the results to FILE instead of standard output. A regular file is replaced once "
       "the results are complete and keeps its permissions; a symbolic link's target is "
       "replaced; a FIFO, a device or one of the program's own descriptors (/dev/stdout, "
       "/dev/fd/N) is written through. FILE may not be the data file."},
      {"--survival-csv",
       "FILE",
       "Write the --survival-at answers as CSV to FILE, replaced as --output replaces FILE, "
       "instead of into the text report (always in the JSON)."},
      {"--rmst-csv", "FILE", "Write the --rmst answers as CSV to FILE likewise."},
      {"--curves",
       "FILE",
       "Write each profile's two curves as CSV to FILE, replaced as --output replaces FILE: one "
       "row per step (event time) with the columns profile, estimand, group, time, survival, "
       "lower95, upper95 (the pointwise 95% band, log scale), n_risk, n_event, n_censor (the "
       "censored rows up to the next step)."},
      {"--plot",
       "PATH",
       "Draw each query's curves and test statistic (the curves alone for a marginal "
       "profile), each profile's difference across levels, and each --rmst horizon's area "
       "between the curves, into PATH (.png, .svg or .pdf; several PNG or SVG pages are "
       "numbered name-1.png, name-2.png, ...), replaced as --output replaces FILE."},
      {"--plot-bands",
       "BANDS",
       "The curves' confidence bands on the plots: pointwise, the pointwise 95 % band (the "
       "default), or none."},
      {"--plot-size",
       "WxH",
       "The plot's page size in inches, such as 3.5x3 for one journal column (default "
       "10.42x7.81); the text is scaled to stay at 7 pt or more at any size."},
      {"--plot-dpi", "DPI", "The resolution of PNG pages in pixels per inch (default 96)."},
      {"--group-names",
       "LABEL=NAME[,LABEL=NAME]",
       "Display names of the groups on the plots (titles, legends, axes and the at-risk "
       "table), by their labels in the data, such as 1=Treated,0=Control; a group without "
       "one is shown as its label in quotes."},
      {"--time-label",
       "TEXT",
       "The label of the plots' time axis (default: the time column's name)."},
      {"--plot-censor-marks",
       "MARKS",
       "The curves' censoring marks: ticks (the default; a mark closer than 8 canvas units to "
       "the last one drawn on its curve at the same height is left out, so that thousands of "
       "marks do not merge into a bar) or none."},
      {"--plot-ylim",
       "LOW,HIGH",
       "The range of the survival axis, such as 0,1 (default: from a tick at or below the "
       "lowest curve, band or level drawn, up to 1)."},
      {"--plot-panels",
       "PANELS",
       "What a percentile query's page draws: all, the curves and the test statistic across "
       "differences (the default), or curves, the curves alone."},
      {"--version", "", "Print the version of pctdiff and exit."},
  };
  return options;
}

// Scans the table from the front and compares whole names, so the argument must include the
// leading hyphens: "--time" is found, "time" is not, and neither is an abbreviation. The result
// refers to the static table and stays valid after the call.
const OptionText& analyseOption(std::string_view name) {
  const std::vector<OptionText>& options = analyseOptionTexts();
  const auto found = std::find_if(
      options.begin(), options.end(), [name](const OptionText& o) { return o.name == name; });
  // The only check that the name was found. It vanishes when NDEBUG is defined, and the end
  // iterator must not be dereferenced below, so names typed by a user have to be matched before
  // they get here.
  assert(found != options.end());
  return *found;
}

// The view covers one literal with no line breaks in it; fitting it to a width is left to whoever
// prints it.
std::string_view analyseDescription() {
  return "Fits a Cox model stratified by group to a two-group study in a delimited text file "
         "and answers percentile queries: each group's p-th percentile survival time, their "
         "difference (group 1 - group 2) and its 95% and 90% confidence intervals.";
}

namespace {

// `text` escaped for roff, with the hyphens of words that start with "--"
// (option names) as minus signs.
std::string roffText(std::string_view text) {
  std::string escaped;
  // True while the scan is inside an option name. It has to persist across characters because a
  // name such as --no-header has a further hyphen that is not part of a "--" pair.
  bool inOption = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Two hyphens in a row open a name; a single one does not, so the minus in "group 1 - group 2"
    // stays as it is. For "--no-header" the flag is set at the first hyphen and still holds at the
    // second and third, giving \-\-no\-header. At the last character substr simply returns one
    // character, so the comparison is false and nothing is read past the end.
    if (c == '-' && text.substr(i, 2) == "--") inOption = true;
    // These characters close a name. Without this, the hyphens of ordinary words after an option
    // would change too: the help of --plot mentions --rmst and later name-1.png, whose hyphen
    // stays plain because the space after --rmst cleared the flag. In "(--bootstrap, --seed,
    // --threads)" each name is closed and the next opened afresh. Help text that puts another
    // character straight after an option name needs it added here.
    if (c == ' ' || c == ',' || c == ')' || c == ';') inOption = false;
    // Escaped during the same pass that adds escapes, reading from the input and writing to a
    // separate string, so the backslashes added for hyphens are not escaped a second time.
    if (c == '\\') {
      escaped += "\\e";
    } else if (c == '-' && inOption) {
      escaped += "\\-";
    } else {
      escaped += c;
    }
  }
  // roff takes a line starting with a dot or an apostrophe as a request and would drop it from the
  // page. Only the first character is tested, which is enough while the table's texts contain no
  // newline; a text with several lines would need the guard after each break.
  if (!escaped.empty() && (escaped.front() == '.' || escaped.front() == '\'')) {
    escaped.insert(0, "\\&");
  }
  return escaped;
}

}  // namespace

// Walks the table in its own order, so moving an entry there moves it on the page. Each entry
// yields three lines: the tag request, the font macro with the option, and the help.
std::string analyseOptionsRoff() {
  std::string page;
  for (const OptionText& option : analyseOptionTexts()) {
    // DATA is an operand without hyphens. It is recognised by name, not position, so the loop does
    // not depend on it being first.
    if (option.name == "DATA") continue;
    page += ".TP\n";
    // .BI alternates bold and italic over its arguments and sets them with no space between, so
    // the space has to sit inside the quotes: --time with COL becomes .BI \-\-time " COL". The
    // quotes also keep a value with spaces in one argument; a double quote inside a value would
    // end it early, and no value in the table has one. A flag has nothing to set in italics and
    // takes the plain .B form.
    page += option.value.empty()
                ? ".B " + roffText(option.name)
                : ".BI " + roffText(option.name) + " \" " + roffText(option.value) + "\"";
    // The newline ends the macro line; without it the help would become more arguments of .B or
    // .BI. The help is one long source line that roff fills to the page width.
    page += "\n" + roffText(option.help) + "\n";
  }
  return page;
}

}  // namespace pctdiff::batch
