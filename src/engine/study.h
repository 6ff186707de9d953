#pragma once

#include <array>
#include <string>
#include <vector>

namespace pctdiff {

// How the status codes were read: by --event-value (and --censored-values),
// or without them as R's Surv reads a numeric or logical status: 0/1, 1/2
// (largest code 2: 1 censored, 2 event) or TRUE/FALSE.
enum class StatusReading { kGiven, kZeroOne, kOneTwo, kLogical };

// The status codes of the rows used, as the file writes them (a code of the
// same value as an earlier one, "2.0" after "2", is not listed again), in
// order of first appearance: those read as an event, and as censored.
struct StatusCodes {
  StatusReading reading = StatusReading::kGiven;
  std::vector<std::string> event;
  std::vector<std::string> censored;
};

// One group of the study as read: its label and its usable rows and events.
struct GroupCount {
  std::string label;
  int rows = 0;
  int events = 0;
};

// A covariate as --covariates names it, and the columns of the data matrix
// it fills, from covariateNames[firstColumn] on. A number fills one column,
// named as the covariate. A factor (a column of text, or one named by
// --factors) with the levels L1 < L2 < ... < Lk fills k - 1 columns of 0/1
// indicators named "NAME=L2", ..., "NAME=Lk": 1 where a row has that level.
// L1, the reference level, has no column. Levels are the texts found in the
// rows used, sorted in byte order; a factor whose values are all numbers
// sorts them by value. `levels` is empty for a number.
struct StudyCovariate {
  std::string name;
  std::vector<std::string> levels;
  int firstColumn = 0;

  bool isFactor() const { return !levels.empty(); }
  // The number of data-matrix columns: 1, or k - 1 for a factor.
  int columns() const { return isFactor() ? static_cast<int>(levels.size()) - 1 : 1; }
};

// A study in the layout the engine takes, from any of its producers (the
// reader of delimited files, the R package).
//
// `data` is the rowsUsed by NEF + 3 data matrix (leading dimension
// rowsUsed, column-major): time, status (1 = event, 0 = censored), group
// value (1 or 2), the NEF covariate columns. Group 1's rows come first,
// each group's rows in file order. `covariateNames` names the NEF columns
// (a number's name, or "NAME=LEVEL" for a factor's indicator), `covariates`
// the covariates as chosen, and `means` holds each column's mean over the
// rows used (for an indicator, the share of rows at its level).
//
// rowsRead = rowsUsed + rowsLeftOut + rowsOtherGroups: rowsLeftOut rows have
// a missing value in a used column, rowsOtherGroups rows (without one) have
// a label that --groups did not choose.
struct StudyTable {
  std::string file;
  std::vector<std::string> covariateNames;
  std::vector<StudyCovariate> covariates;
  // The time column as a reader names it: its header name, or "column N"
  // for a file without a header.
  std::string timeName;
  std::array<GroupCount, 2> groups;
  int rowsRead = 0;
  int rowsUsed = 0;
  int rowsLeftOut = 0;
  int rowsOtherGroups = 0;
  StatusCodes statusCodes;
  // Warnings of the reading, one line each: a factor of many levels.
  std::vector<std::string> warnings;
  std::vector<double> data;
  std::vector<double> means;
  // The line of the file on which each row of `data` starts, in the order
  // of `data`, for messages about a value; and whether the file has a
  // header, so that a message names a column as "column \"age\"" or
  // "column 4".
  std::vector<int> lines;
  bool header = true;
  // Case weights (a --weights column, R's weights =): one per row of
  // `data`, each finite and > 0, or empty when the rows are unweighted.
  // `weightsName` names the column; rowsZeroWeight rows of weight 0 were
  // left out (they count among rowsLeftOut). With weights, `means` are the
  // weighted means.
  std::vector<double> weights;
  std::string weightsName;
  int rowsZeroWeight = 0;
  // Clusters (a --cluster column, R's cluster()): the 0-based cluster of
  // each row of `data`, numbered in order of first appearance, or empty;
  // `clusterName` names the column and `clusterCount` counts them.
  std::vector<int> clusters;
  std::string clusterName;
  int clusterCount = 0;

  int nef() const { return static_cast<int>(covariateNames.size()); }
};

}  // namespace pctdiff
