/*
 * Reads option texts into plot settings and checks them, returning a message on failure and
 * nothing on success. Each reader fills a local value and assigns the caller's object only after
 * its last check, so a refused text leaves the earlier setting untouched. Size and resolution live
 * in one PageFormat, and each of their readers has the whole format checked, so the one read
 * second is judged together with what the first stored. Group names take two passes:
 * groupNamesTextProblem needs only the text, while groupNamesProblem takes the resulting pairs
 * once the study's labels are known.
 */
#include "batch/plot_options.h"

#include <algorithm>
#include <cctype>

#include "batch/option_numbers.h"
#include "plot/axis_ticks.h"
#include "text/message_text.h"

namespace pctdiff::batch {

namespace {

using text::quoted;

std::string trimmed(const std::string& text) {
  // std::isspace is undefined for a negative char, so the parameter is unsigned char to keep bytes
  // above 127 in range.
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  const auto first = std::find_if_not(text.begin(), text.end(), blank);
  const auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
  // In a text of nothing but blanks the forward search ends at end() and the backward one at
  // begin(). The comparison catches that reversed range and gives an empty string.
  return first < last ? std::string(first, last) : std::string();
}

// Reads one number of a text made of several; the message names the part.
std::optional<std::string> partProblem(const std::string& whole,
                                       const std::string& part,
                                       const char* what,
                                       double& value) {
  if (const std::optional<std::string> problem = realNumberProblem(trimmed(part), value)) {
    return quoted(whole) + ": the " + what + " " + quoted(trimmed(part)) + " " + *problem;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> plotSizeProblem(const std::string& text, plot::PageFormat& format) {
  const std::size_t by = text.find_first_of("xX");
  // Exactly one separator may occur: "3.5" has none and "3x4x5" has two, and both are refused here
  // before any number is read.
  if (by == std::string::npos || text.find_first_of("xX", by + 1) != std::string::npos) {
    return quoted(text) + " is not a size WxH in inches, such as 3.5x3";
  }
  // The copy starts from the caller's format, so the resolution already chosen is kept and takes
  // part in the page check below.
  plot::PageFormat sized = format;
  if (auto problem = partProblem(text, text.substr(0, by), "width", sized.widthInches)) {
    return problem;
  }
  if (auto problem = partProblem(text, text.substr(by + 1), "height", sized.heightInches)) {
    return problem;
  }
  for (const double side : {sized.widthInches, sized.heightInches}) {
    // The test is negated so that a NaN, which fails both comparisons, would be refused too. Both
    // bounds themselves are accepted.
    if (!(side >= plot::kLeastPageInches && side <= plot::kMostPageInches)) {
      return quoted(text) + ": each side is from " + plot::valueText(plot::kLeastPageInches) +
             " to " + plot::valueText(plot::kMostPageInches) + " inches";
    }
  }
  if (const std::optional<std::string> problem = plot::pageFormatError(sized)) {
    return quoted(text) + ": " + *problem;
  }
  format = sized;
  return std::nullopt;
}

std::optional<std::string> plotDpiProblem(const std::string& text, plot::PageFormat& format) {
  plot::PageFormat sized = format;
  if (const std::optional<std::string> problem = realNumberProblem(text, sized.dpi)) {
    return quoted(text) + " " + *problem;
  }
  if (const std::optional<std::string> problem = plot::pageFormatError(sized)) {
    return quoted(text) + ": " + *problem;
  }
  format = sized;
  return std::nullopt;
}

std::optional<std::string> groupNamesTextProblem(
    const std::string& text, std::vector<std::pair<std::string, std::string>>& names) {
  std::vector<std::pair<std::string, std::string>> read;
  std::size_t start = 0;
  // The loop also takes the item after the last comma. An empty text or a trailing comma, as in
  // "1=Drug,", therefore yields an empty item, which is refused for having no "=".
  for (;;) {
    const std::size_t comma = text.find(',', start);
    const std::string item =
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // Only the first "=" splits the item, so a name may contain more of them: "1=a=b" names group
    // "1" as "a=b".
    const std::size_t equals = item.find('=');
    if (equals == std::string::npos) {
      return quoted(item) + " is not LABEL=NAME (a group's label in the data, then its name)";
    }
    const std::string label = item.substr(0, equals);
    const std::string name = item.substr(equals + 1);
    if (label.empty()) return quoted(item) + " names no group label before \"=\"";
    if (trimmed(name).empty()) return quoted(item) + " gives no name after \"=\"";
    if (std::any_of(
            read.begin(), read.end(), [&](const auto& given) { return given.first == label; })) {
      return "the group " + quoted(label) + " is named twice";
    }
    // Trimming only served the test for a blank name. Label and name are stored as typed, so a
    // blank in front of a label stays part of it when groupNamesProblem compares it with the
    // study's labels.
    read.emplace_back(label, name);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  names = std::move(read);
  return std::nullopt;
}

std::optional<std::string> groupNamesProblem(
    const std::vector<std::pair<std::string, std::string>>& names,
    const std::string& label1,
    const std::string& label2) {
  for (const auto& [label, name] : names) {
    if (label != label1 && label != label2) {
      return quoted(label) + " is not a group of the study (its groups are " + quoted(label1) +
             " and " + quoted(label2) + ")";
    }
  }
  // Gives what the pages print, by the same rule as shownGroup: the display name as it is, or else
  // the label quoted. Comparing these texts refuses "1=Drug,0=Drug" for the groups "1" and "0".
  const auto shown = [&](const std::string& label) {
    for (const auto& [from, name] : names) {
      if (from == label) return name;
    }
    return quoted(label);
  };
  if (shown(label1) == shown(label2)) {
    return "both groups would be shown as " + quoted(shown(label1));
  }
  return std::nullopt;
}

std::optional<std::string> survivalAxisProblem(const std::string& text, plot::Interval& axis) {
  const std::size_t comma = text.find(',');
  if (comma == std::string::npos || text.find(',', comma + 1) != std::string::npos) {
    return quoted(text) + " is not LOW,HIGH, such as 0,1";
  }
  plot::Interval range;
  if (auto problem = partProblem(text, text.substr(0, comma), "lower end", range.lower)) {
    return problem;
  }
  if (auto problem = partProblem(text, text.substr(comma + 1), "upper end", range.upper)) {
    return problem;
  }
  // Equal ends are refused as well, since "1,1" would leave the axis no length.
  if (!(range.lower < range.upper)) {
    return quoted(text) + ": the lower end must be below the upper end";
  }
  // The limits belong to the allowed range: "-0.5,1.5" passes, "-0.6,1" does not.
  if (range.lower < kLowestSurvivalAxis || range.upper > kHighestSurvivalAxis) {
    return quoted(text) + ": the axis lies within " + plot::valueText(kLowestSurvivalAxis) +
           " to " + plot::valueText(kHighestSurvivalAxis) + " (survival is from 0 to 1)";
  }
  axis = range;
  return std::nullopt;
}

}  // namespace pctdiff::batch
