#include "engine/exact_intervals.h"

#include <algorithm>
#include <limits>

#include "engine/limit_search.h"
#include "engine/pair_statistic.h"
#include "numeric/column_major.h"

namespace pctdiff {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

PairRange pairRange(const double* tau1, int KE1, const double* tau2, int KE2, int i, int j) {
  return pairRangeWithEnds(tau1, KE1, tau1 + 1, tau2, KE2, tau2 + 1, i, j);
}

PairRange pairRangeWithEnds(const double* tau1,
                            int KE1,
                            const double* end1,
                            const double* tau2,
                            int KE2,
                            const double* end2,
                            int i,
                            int j) {
  const double here = tau1[i - 1] - tau2[j - 1];
  // tau2(j) + delta in group 1's step i: [here, afterFirst).
  const double afterFirst = i < KE1 ? end1[i - 1] - tau2[j - 1] : here;
  const bool firstEmpty = i < KE1 && !(here < afterFirst);
  // tau1(i) - delta in group 2's step j: (beforeSecond, here].
  const double beforeSecond = j < KE2 ? tau1[i - 1] - end2[j - 1] : here;
  const bool secondEmpty = j < KE2 && !(beforeSecond < here);
  PairRange range;
  range.lower = beforeSecond;
  range.lowerClosed = j == KE2 || secondEmpty;
  range.upper = afterFirst;
  range.upperClosed = i == KE1 || firstEmpty;
  range.empty = firstEmpty && secondEmpty;
  return range;
}

PairStatistics::PairStatistics(const AdjustedStudy& study, const QueryCurves& curves, double p)
    : PairStatistics(study, curves, p, ownSymmetric_) {}

PairStatistics::PairStatistics(const AdjustedStudy& study,
                               const QueryCurves& curves,
                               double p,
                               std::vector<double>& symmetric)
    : curves_(curves),
      nef_(study.nef()),
      scale_(std::exp(2.0 * curves.query.LPZ)),
      level_(1.0 - p),
      symmetric_(&symmetric) {
  ColMajor<const double> V(study.cov().data(), std::max(nef_, 1));
  symmetric.clear();
  for (int k = 1; k <= nef_; ++k) {
    for (int l = k; l <= nef_; ++l) symmetric.push_back(0.5 * (V(k, l) + V(l, k)));
  }
}

double PairStatistics::ownStatistic(double S, double VS) const {
  const double e = S - level_;
  return e * e / VS;
}

StepTable PairStatistics::steps(int group, double bound) const {
  StepTable table;
  steps(group, bound, table);
  return table;
}

void PairStatistics::steps(int group, double bound, StepTable& table) const {
  const GroupCurve& curve = group == 1 ? curves_.one : curves_.two;
  const int KE = curve.group->KE;
  ColMajor<const double> G(curve.G.data(), std::max(KE, 1));
  table.step.clear();
  table.S.clear();
  table.VS.clear();
  table.own.clear();
  table.g.clear();
  for (int i = 1; i <= KE; ++i) {
    const double S = curve.S[static_cast<std::size_t>(i)];
    const double VS = curve.VS[static_cast<std::size_t>(i - 1)];
    const double own = ownStatistic(S, VS);
    if (!(own <= bound)) continue;
    table.step.push_back(i);
    table.S.push_back(S);
    table.VS.push_back(VS);
    table.own.push_back(own);
    for (int k = 1; k <= nef_; ++k) table.g.push_back(G(i, k));
  }
}

double PairStatistics::statistic(double S1,
                                 double VS1,
                                 double own1,
                                 const double* g1,
                                 std::size_t stride1,
                                 double S2,
                                 double VS2,
                                 double own2,
                                 const double* g2,
                                 std::size_t stride2) const {
  // G1 V G2' from the upper triangle of V, each term symmetric in the groups.
  double QQ = 0.0;
  const double* entry = symmetric_->data();
  for (int k = 0; k < nef_; ++k) {
    const double g1k = g1[static_cast<std::size_t>(k) * stride1];
    const double g2k = g2[static_cast<std::size_t>(k) * stride2];
    QQ += *entry++ * (g1k * g2k);
    for (int l = k + 1; l < nef_; ++l) {
      const double g1l = g1[static_cast<std::size_t>(l) * stride1];
      const double g2l = g2[static_cast<std::size_t>(l) * stride2];
      QQ += *entry++ * (g1k * g2l + g1l * g2k);
    }
  }
  const double W = pairStatistic(S1, S2, VS1, VS2, QQ, scale_, level_);
  if (!std::isfinite(W) || !std::isfinite(own1) || !std::isfinite(own2)) return kNaN;
  return std::max(W, std::max(own1, own2));
}

double PairStatistics::operator()(const StepTable& one,
                                  std::size_t a,
                                  const StepTable& two,
                                  std::size_t b) const {
  const auto nef = static_cast<std::size_t>(nef_);
  return statistic(one.S[a],
                   one.VS[a],
                   one.own[a],
                   one.g.data() + a * nef,
                   1,
                   two.S[b],
                   two.VS[b],
                   two.own[b],
                   two.g.data() + b * nef,
                   1);
}

double PairStatistics::operator()(int i, int j) const {
  const GroupCurve& one = curves_.one;
  const GroupCurve& two = curves_.two;
  const auto at1 = static_cast<std::size_t>(i);
  const auto at2 = static_cast<std::size_t>(j);
  const double S1 = one.S[at1];
  const double VS1 = one.VS[at1 - 1];
  const double S2 = two.S[at2];
  const double VS2 = two.VS[at2 - 1];
  return statistic(S1,
                   VS1,
                   ownStatistic(S1, VS1),
                   one.G.data() + (at1 - 1),
                   static_cast<std::size_t>(std::max(one.group->KE, 1)),
                   S2,
                   VS2,
                   ownStatistic(S2, VS2),
                   two.G.data() + (at2 - 1),
                   static_cast<std::size_t>(std::max(two.group->KE, 1)));
}

DifferenceLimits differenceLimits(const AdjustedStudy& study,
                                  const QueryCurves& curves,
                                  double p,
                                  const LimitCriticalValues& crit) {
  const AdjustedGroup& group1 = *curves.one.group;
  const AdjustedGroup& group2 = *curves.two.group;
  const double bound = largestCriticalValue(crit);
  if (group1.KE == 0 || group2.KE == 0 || !(bound >= 0.0)) return {};

  const PairStatistics statistic(study, curves, p);
  // T is at least each step's own statistic, so only steps within the
  // larger critical value can be in an accepted pair.
  const StepTable one = statistic.steps(1, bound);
  const StepTable two = statistic.steps(2, bound);
  return searchLimits(
      group1.tau.data(),
      group1.KE,
      group2.tau.data(),
      group2.KE,
      one.step,
      one.own,
      two.step,
      two.own,
      [&](std::size_t a, std::size_t b) { return statistic(one, a, two, b); },
      crit);
}

namespace {

// The smallest finite T of the pairs that cover delta.
double coveringMinimum(const PairStatistics& statistic,
                       const AdjustedGroup& group1,
                       const AdjustedGroup& group2,
                       double delta) {
  double smallest = kInfinity;
  forEachCoveringPair(
      group1.tau.data(), group1.KE, group2.tau.data(), group2.KE, delta, [&](int i, int j) {
        const double T = statistic(i, j);
        if (std::isfinite(T)) smallest = std::min(smallest, T);
      });
  return smallest;
}

}  // namespace

void setLimits(const DifferenceLimits& limits, AdjustedAnswer& answer) {
  answer.ci95 = limits.ci95;
  answer.ci90 = limits.ci90;
  answer.outcome = answer.ci95.found || answer.ci90.found ? QueryOutcome::kAnswered
                                                          : QueryOutcome::kNoDifference;
  answer.inside95 = answer.ci95.holds(answer.difference);
  answer.inside90 = answer.ci90.holds(answer.difference);
}

double smallestStatisticAt(
    const AdjustedStudy& study, const double* z, double p, CurveForm form, double delta) {
  const AdjustedGroup& group1 = study.group(1);
  const AdjustedGroup& group2 = study.group(2);
  if (group1.KE == 0 || group2.KE == 0) return kInfinity;
  const QueryCurves curves = queryCurves(study, z, form);
  return coveringMinimum(PairStatistics(study, curves, p), group1, group2, delta);
}

SidedStatistics sidedStatisticsAt(const AdjustedStudy& study,
                                  const double* z,
                                  double p,
                                  CurveForm form,
                                  double delta,
                                  const StepEnds* ends,
                                  SidedStatisticsSpace* given) {
  SidedStatisticsSpace local;
  SidedStatisticsSpace& space = given != nullptr ? *given : local;
  SidedStatistics made;
  const AdjustedGroup& group1 = study.group(1);
  const AdjustedGroup& group2 = study.group(2);
  if (group1.KE == 0 || group2.KE == 0) return made;
  queryCurves(study, z, form, space.curves);
  const PairStatistics statistic(study, space.curves, p, space.symmetric);
  made.covering = coveringMinimum(statistic, group1, group2, delta);
  made.below = ends != nullptr ? kInfinity : made.covering;
  made.above = made.below;
  StepTable& one = space.one;
  StepTable& two = space.two;
  statistic.steps(1, kInfinity, one);
  statistic.steps(2, kInfinity, two);
  lowerSidedStatistics(
      group1.tau.data(),
      group1.KE,
      group2.tau.data(),
      group2.KE,
      one.step,
      one.own,
      two.step,
      two.own,
      [&](std::size_t a, std::size_t b) { return statistic(one, a, two, b); },
      ends != nullptr ? ends->end1.data() : group1.tau.data() + 1,
      ends != nullptr ? ends->end2.data() : group2.tau.data() + 1,
      delta,
      made,
      space.order1,
      space.order2);
  return made;
}

StepEnds resampleStepEnds(const AdjustedStudy& resample,
                          const AdjustedGroup& study1,
                          const AdjustedGroup& study2) {
  StepEnds made;
  resampleStepEnds(resample, study1, study2, made);
  return made;
}

void resampleStepEnds(const AdjustedStudy& resample,
                      const AdjustedGroup& study1,
                      const AdjustedGroup& study2,
                      StepEnds& ends) {
  for (const int which : {1, 2}) {
    const AdjustedGroup& group = resample.group(which);
    const std::vector<double>& times = (which == 1 ? study1 : study2).tau;
    std::vector<double>& groupEnds = which == 1 ? ends.end1 : ends.end2;
    groupEnds.clear();
    for (int i = 1; i < group.KE; ++i) {
      const double at = group.tau[static_cast<std::size_t>(i - 1)];
      double end = group.tau[static_cast<std::size_t>(i)];
      const auto next = std::upper_bound(times.begin(), times.end(), at);
      if (next != times.end()) end = std::min(end, *next);
      groupEnds.push_back(end);
    }
  }
}

namespace {

// The smallest of 2^k values under point updates.
class MinimumTree {
 public:
  explicit MinimumTree(std::size_t n) {
    while (leaves_ < n) leaves_ *= 2;
    nodes_.assign(2 * leaves_, kInfinity);
  }
  // The walk up stops where a node keeps its value.
  void set(std::size_t at, double value) {
    std::size_t node = leaves_ + at;
    if (nodes_[node] == value) return;
    nodes_[node] = value;
    for (node /= 2; node >= 1; node /= 2) {
      const double smaller = std::min(nodes_[2 * node], nodes_[2 * node + 1]);
      if (nodes_[node] == smaller) break;
      nodes_[node] = smaller;
    }
  }
  double smallest() const { return nodes_[1]; }

 private:
  std::size_t leaves_ = 1;
  std::vector<double> nodes_;
};

// The next difference of each stream of the sweep, smallest first (equal
// differences by stream).
class EventHeap {
 public:
  struct Entry {
    double x;
    std::size_t stream;
  };

  void push(Entry entry) { entries_.push_back(entry); }
  // Orders the entries pushed so far.
  void order() {
    for (std::size_t k = entries_.size() / 2; k-- > 0;) siftDown(k);
  }
  bool empty() const { return entries_.empty(); }
  const Entry& top() const { return entries_.front(); }
  void replaceTop(Entry entry) {
    entries_.front() = entry;
    siftDown(0);
  }
  void pop() {
    entries_.front() = entries_.back();
    entries_.pop_back();
    if (!entries_.empty()) siftDown(0);
  }

 private:
  static bool before(const Entry& a, const Entry& b) {
    return a.x < b.x || (a.x == b.x && a.stream < b.stream);
  }
  void siftDown(std::size_t k) {
    const std::size_t n = entries_.size();
    const Entry moving = entries_[k];
    for (;;) {
      std::size_t child = 2 * k + 1;
      if (child >= n) break;
      if (child + 1 < n && before(entries_[child + 1], entries_[child])) ++child;
      if (!before(entries_[child], moving)) break;
      entries_[k] = entries_[child];
      k = child;
    }
    entries_[k] = moving;
  }

  std::vector<Entry> entries_;
};

}  // namespace

StatisticSteps smallestStatistics(
    const AdjustedStudy& study, const double* z, double p, CurveForm form, double ceiling) {
  StatisticSteps result;
  const AdjustedGroup& group1 = study.group(1);
  const AdjustedGroup& group2 = study.group(2);
  const int KE1 = group1.KE;
  const int KE2 = group2.KE;
  if (KE1 == 0 || KE2 == 0 || !(ceiling >= 0.0)) return result;
  const QueryCurves curves = queryCurves(study, z, form);
  const PairStatistics statistic(study, curves, p);
  const StepTable one = statistic.steps(1, ceiling);
  const StepTable two = statistic.steps(2, ceiling);
  if (one.size() == 0 || two.size() == 0) return result;
  const double* tau1 = group1.tau.data();
  const double* tau2 = group2.tau.data();

  // The smallest statistic is the smaller of two minima: over group 2's
  // event times j of the statistic of the pair (i, j) with tau2(j) + delta
  // in group 1's step i, and over group 1's event times i of the pair with
  // tau1(i) - delta in group 2's step j. Each term is a step function of
  // delta that changes only at the differences D(i, j) where its step enters
  // or leaves the paired steps, so one sweep over those differences in
  // ascending order, merged from one sorted stream per event time, keeps
  // each term current in a tree of minima. At each difference the value at
  // the point itself and the value just after it are read.
  std::vector<int> position1(static_cast<std::size_t>(KE1) + 2, -1);
  std::vector<int> position2(static_cast<std::size_t>(KE2) + 2, -1);
  for (std::size_t a = 0; a < one.size(); ++a) {
    position1[static_cast<std::size_t>(one.step[a])] = static_cast<int>(a);
  }
  for (std::size_t b = 0; b < two.size(); ++b) {
    position2[static_cast<std::size_t>(two.step[b])] = static_cast<int>(b);
  }
  const auto pairValue = [&](int i, int j) {
    const int a = position1[static_cast<std::size_t>(i)];
    const int b = position2[static_cast<std::size_t>(j)];
    if (a < 0 || b < 0) return kInfinity;
    const double T = statistic(one, static_cast<std::size_t>(a), two, static_cast<std::size_t>(b));
    return accepts(T, ceiling) ? T : kInfinity;
  };
  // The steps at which a term changes: the paired steps and the steps after
  // them.
  const auto changes = [](const StepTable& table, int KE) {
    std::vector<int> steps;
    for (const int step : table.step) {
      if (steps.empty() || steps.back() < step) steps.push_back(step);
      if (step < KE) steps.push_back(step + 1);
    }
    return steps;
  };
  const std::vector<int> changes1 = changes(one, KE1);  // met in ascending order
  const std::vector<int> changes2 = changes(two, KE2);  // met in descending order

  // Stream s < n2 is group 2's event time two.step[s], which meets group
  // 1's steps changes1 in ascending order; stream n2 + a is group 1's event
  // time one.step[a], which meets group 2's steps changes2 in descending
  // order. Both orders ascend in D. `next` is the stream's next step to
  // meet; a stream of group 1 keeps the statistic of the step it has moved
  // to, which is the point value of its next step when that is adjacent.
  const std::size_t n2 = two.size();
  const std::size_t streams = n2 + one.size();
  std::vector<std::size_t> next(streams, 0);
  std::vector<double> moved(streams, kInfinity);
  std::vector<int> movedTo(streams, 0);
  const auto stepOf = [&](std::size_t stream, std::size_t k) {
    return stream < n2 ? changes1[k] : changes2[changes2.size() - 1 - k];
  };
  const auto length = [&](std::size_t stream) {
    return stream < n2 ? changes1.size() : changes2.size();
  };
  const auto differenceAt = [&](std::size_t stream, std::size_t k) {
    if (stream < n2) return tau1[stepOf(stream, k) - 1] - tau2[two.step[stream] - 1];
    return tau1[one.step[stream - n2] - 1] - tau2[stepOf(stream, k) - 1];
  };
  EventHeap heap;
  for (std::size_t stream = 0; stream < streams; ++stream) {
    heap.push({differenceAt(stream, 0), stream});
  }
  heap.order();

  struct Event {
    std::size_t stream;
    double atPoint;
    double after;
  };
  MinimumTree tree(streams);
  std::vector<Event> here;
  double previous = kInfinity;
  while (!heap.empty()) {
    const double x = heap.top().x;
    here.clear();
    while (!heap.empty() && heap.top().x == x) {
      const std::size_t stream = heap.top().stream;
      const std::size_t k = next[stream]++;
      if (next[stream] < length(stream)) {
        heap.replaceTop({differenceAt(stream, next[stream]), stream});
      } else {
        heap.pop();
      }
      const int step = stepOf(stream, k);
      Event event{stream, kInfinity, kInfinity};
      if (stream < n2) {
        // Group 2's time j is paired with step i from D(i, j) on, with the
        // last step at its point only.
        event.atPoint = pairValue(step, two.step[stream]);
        event.after = step < KE1 ? event.atPoint : kInfinity;
      } else {
        // Group 1's time i is paired with step j up to D(i, j), and with the
        // step before it just after.
        const int i = one.step[stream - n2];
        event.atPoint = movedTo[stream] == step ? moved[stream] : pairValue(i, step);
        event.after = step > 1 ? pairValue(i, step - 1) : kInfinity;
        moved[stream] = event.after;
        movedTo[stream] = step - 1;
      }
      here.push_back(event);
    }
    // At x, a stream that meets several steps there takes group 1's
    // largest step i and group 2's largest step j (its first); just after
    // x, its last.
    for (const Event& event : here) {
      if (event.stream < n2) tree.set(event.stream, event.atPoint);
    }
    for (auto event = here.rbegin(); event != here.rend(); ++event) {
      if (event->stream >= n2) tree.set(event->stream, event->atPoint);
    }
    const double valueAt = tree.smallest();
    for (const Event& event : here) tree.set(event.stream, event.after);
    const double valueAfter = tree.smallest();
    // A breakpoint where nothing changes is dropped.
    if (valueAt == previous && valueAfter == previous) continue;
    result.start.push_back(x);
    result.atStart.push_back(valueAt);
    result.value.push_back(valueAfter);
    previous = valueAfter;
  }
  // The last breakpoint kept ends the function: nothing covers beyond it.
  if (!result.start.empty()) {
    result.end = result.start.back();
    result.atEnd = result.atStart.back();
    result.start.pop_back();
    result.atStart.pop_back();
    result.value.pop_back();
  }
  return result;
}

}  // namespace pctdiff
