#include "plot/drawn_page.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace pctdiff::plot {

namespace {

bool finite(double value) {
  return std::isfinite(value);
}

// The length of the well-formed UTF-8 sequence at text[at], or 0 when the
// bytes there are not one (a stray continuation byte, a sequence cut
// short, an overlong form, a surrogate or a code point beyond U+10FFFF).
std::size_t sequenceLength(const std::string& text, std::size_t at) {
  // Where char is signed, bytes from 0x80 up would be negative and fail the range tests below,
  // hence the cast.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;  // the range of the second byte
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // Only the second byte has a narrowed range: E0 80 would begin an overlong form, and ED A0 80
    // would encode the surrogate U+D800.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Must precede the reads below, which assume that the whole sequence lies inside the text.
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = at + 2; i < at + length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

// Whether the well-formed sequence of `length` bytes at text[at] is a
// noncharacter (U+FDD0 to U+FDEF, or the last two code points of a plane,
// U+FFFE and U+FFFF to U+10FFFE and U+10FFFF), which cairo refuses to draw
// although it is valid UTF-8.
bool isNoncharacter(const std::string& text, std::size_t at, std::size_t length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  char32_t code = 0;
  if (length == 3) {
    code = (static_cast<char32_t>(byte(at) & 0x0Fu) << 12) |
           (static_cast<char32_t>(byte(at + 1) & 0x3Fu) << 6) | (byte(at + 2) & 0x3Fu);
  } else if (length == 4) {
    code = (static_cast<char32_t>(byte(at) & 0x07u) << 18) |
           (static_cast<char32_t>(byte(at + 1) & 0x3Fu) << 12) |
           (static_cast<char32_t>(byte(at + 2) & 0x3Fu) << 6) | (byte(at + 3) & 0x3Fu);
  } else {
    return false;
  }
  return (code >= 0xFDD0 && code <= 0xFDEF) || (code & 0xFFFEu) == 0xFFFEu;
}

// Cairo writes UTF-8 only: each byte that does not belong to a well-formed
// sequence (labels from a file in another encoding) becomes U+FFFD, and so
// does each noncharacter.
void clean(std::string& text) {
  std::string readable;
  readable.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = sequenceLength(text, at);
    if (length == 0) {
      readable += "\uFFFD";
      ++at;
    } else if (isNoncharacter(text, at, length)) {
      readable += "\uFFFD";
      at += length;
    } else {
      readable.append(text, at, length);
      at += length;
    }
  }
  text = std::move(readable);
}

void clean(std::optional<double>& value) {
  if (value && !finite(*value)) value.reset();
}

void clean(std::optional<Interval>& interval) {
  if (interval && !(finite(interval->lower) && finite(interval->upper))) interval.reset();
}

void clean(StepCurve& curve) {
  clean(curve.label);
  // Taken before the resizes below, which would change the sizes compared here.
  const bool banded =
      curve.lower.size() == curve.survival.size() && curve.upper.size() == curve.survival.size();
  std::size_t count = std::min(curve.time.size(), curve.survival.size());
  for (std::size_t i = 0; i < count; ++i) {
    // Lowering count to i also ends the loop.
    if (!finite(curve.time[i]) || !finite(curve.survival[i])) count = i;
  }
  curve.time.resize(count);
  curve.survival.resize(count);
  // Limits that are not finite stay in place: drawBand leaves a gap at them, but draws no band
  // unless there is one limit per time.
  curve.lower.resize(banded ? count : 0);
  curve.upper.resize(banded ? count : 0);
  std::erase_if(curve.censorTimes, [](double time) { return !finite(time); });
  clean(curve.percentile);
  if (curve.chord) {
    const Chord& chord = *curve.chord;
    if (!(finite(chord.fromTime) && finite(chord.fromSurvival) && finite(chord.toTime) &&
          finite(chord.toSurvival))) {
      curve.chord.reset();
    }
  }
}

// Keeps the at-risk times that are finite numbers and the counts at them;
// a group with fewer counts than times has a table for those it has.
void cleanAtRisk(QueryPage& page) {
  std::vector<double> times;
  std::vector<int> counts1;
  std::vector<int> counts2;
  for (std::size_t i = 0; i < page.atRiskTimes.size(); ++i) {
    if (!finite(page.atRiskTimes[i])) continue;
    times.push_back(page.atRiskTimes[i]);
    // Skipping time and count together keeps them paired: times 0, NaN, 10 with counts 50, 40, 30
    // become 0, 10 with 50, 30.
    if (i < page.group1.atRisk.size()) counts1.push_back(page.group1.atRisk[i]);
    if (i < page.group2.atRisk.size()) counts2.push_back(page.group2.atRisk[i]);
  }
  page.atRiskTimes = std::move(times);
  page.group1.atRisk = std::move(counts1);
  page.group2.atRisk = std::move(counts2);
}

void clean(StatisticProfile& statistic) {
  std::vector<double> start;
  std::vector<double> value;
  const std::size_t count = std::min(statistic.start.size(), statistic.value.size());
  start.reserve(count);
  value.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (!finite(statistic.start[i])) continue;
    start.push_back(statistic.start[i]);
    // The piece stays as a gap because a piece ends where the next one starts; dropping it would
    // stretch its predecessor across it.
    value.push_back(std::isnan(statistic.value[i]) ? std::numeric_limits<double>::infinity()
                                                   : statistic.value[i]);
  }
  statistic.start = std::move(start);
  statistic.value = std::move(value);
  if (!finite(statistic.end) ||
      (!statistic.start.empty() && statistic.end < statistic.start.back()))
    statistic.end = statistic.start.empty() ? 0.0 : statistic.start.back();
  // Relies on the end repaired just above; one bad limit replaces both.
  if (!finite(statistic.low) || !finite(statistic.high)) {
    statistic.low = statistic.start.empty() ? 0.0 : statistic.start.front();
    statistic.high = statistic.end;
  }
  clean(statistic.ci95);
  clean(statistic.ci90);
}

void clean(CurvesPage& page) {
  for (std::string* text : {&page.title, &page.subtitle, &page.note, &page.timeLabel}) clean(*text);
  clean(page.group1);
  clean(page.group2);
}

QueryPage cleaned(QueryPage page) {
  clean(static_cast<CurvesPage&>(page));
  clean(page.footnote);
  cleanAtRisk(page);
  if (page.statistic) clean(*page.statistic);
  return page;
}

SummaryPage cleaned(SummaryPage page) {
  for (std::string* text :
       {&page.title, &page.subtitle, &page.note, &page.timeLabel, &page.group1, &page.group2}) {
    clean(*text);
  }
  std::erase_if(page.points, [](const SummaryPoint& point) { return !finite(point.p); });
  for (SummaryPoint& point : page.points) {
    clean(point.difference);
    clean(point.ci95);
    clean(point.ci90);
    clean(point.simultaneous95);
    clean(point.simultaneous90);
  }
  return page;
}

RmstPage cleaned(RmstPage page) {
  clean(static_cast<CurvesPage&>(page));
  return page;
}

struct PageCleaner {
  Page operator()(const QueryPage& page) const { return cleaned(page); }
  Page operator()(const SummaryPage& page) const { return cleaned(page); }
  Page operator()(const RmstPage& page) const { return cleaned(page); }
};

}  // namespace

std::string readableUtf8(const std::string& text) {
  std::string readable = text;
  clean(readable);
  return readable;
}

Page drawnPage(const Page& page) {
  return std::visit(PageCleaner{}, page);
}

}  // namespace pctdiff::plot
