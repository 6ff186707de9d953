#pragma once

namespace pctdiff {

// How a query ended. The order of the values carries no meaning; ask the
// answer what it defines.
enum class QueryOutcome {
  kRefusedGroup1,  // group 1's curve under z does not reach 1 - p (group 2's does)
  kRefusedGroup2,  // group 2's curve does not reach it (group 1's does)
  kRefusedBoth,    // neither group's curve reaches it
  kGridTooLarge,   // the range of differences needs more grid points than a 32-bit count
  kNoDifference,   // no difference accepted at 95% or at 90%
  kAnswered,
};

// Whether an outcome refuses the query (a curve does not reach the level).
bool refusedOutcome(QueryOutcome outcome);

// Whether an outcome defines both percentile times and their difference
// (every outcome but a refusal), and whether the intervals were searched
// (so that found95 / found90 say whether each level accepted a difference).
bool timesDefined(QueryOutcome outcome);

// The refusal of a query whose groups' times are (not) defined, at least
// one of them not.
QueryOutcome refusalOf(bool timeDefined1, bool timeDefined2);
bool intervalsSearched(QueryOutcome outcome);

}  // namespace pctdiff
